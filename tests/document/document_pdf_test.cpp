#include "document/invoice_document.h"
#include "document/ticket_document.h"

#include "document_records.h"
#include "pdf_reader.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>

using namespace tq;
using namespace tq::testrecords;
using namespace tq::pdfreader;

namespace {

SaleTransactionModel longSale(int lines)
{
    SaleTransactionModel record = sale();
    QList<AddToCartModel> list;
    for (int i = 1; i <= lines; ++i)
        list.append(cartLine(u"Produit numéro %1"_s.arg(i), u"10"_s, 1));
    record.productList = list;
    return record;
}

// 80 × 200 mm (226.77 × 566.93 pt); the writer rounds to whole points.
bool isTicketPage(const QString& size)
{
    const QStringList parts = size.split(u' ');
    return parts.size() >= 3 && qAbs(parts[0].toDouble() - 226.77) < 1 &&
           qAbs(parts[2].toDouble() - 566.93) < 1;
}

QImage redSquare()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

} // namespace

class DocumentPdfTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void saleInvoice();
    void purchaseInvoice();
    void invoiceFlowsOntoMorePages();
    void logoIsOptional_data();
    void logoIsOptional();
    void dueReceipt();
    void ticket();
    void longTicketContinues();
};

void DocumentPdfTest::initTestCase()
{
    TQ_REQUIRE_PDF_TOOLS();
}

void DocumentPdfTest::saleInvoice()
{
    SaleTransactionModel record = sale();
    record.vat = francs(18);
    const QStringList pages = pdfreader::pages(generateSaleDocument2(record, profile()));
    QCOMPARE(pages.size(), 1);
    const QString text = squeezed(pages.first());
    for (const QString& expected : {u"Boutique Awa"_s,
                                    u"Adresse: Sénégal"_s,
                                    u"Tel: 771234567"_s,
                                    u"FACTURE"_s,
                                    u"Facturé à : Moussa Diop"_s,
                                    u"Vendu par : Admin"_s,
                                    u"Numéro de facture : #12"_s,
                                    u"Date : Mon, Dec 14"_s,
                                    u"SL Article Quantité Prix unitaire Prix total"_s,
                                    u"1 Riz parfumé 2 150 300"_s,
                                    u"2 Huile 1 400 400"_s,
                                    u"Mode de paiement: Espèce (Cash)"_s,
                                    u"Montant en lettres"_s,
                                    u"SIX CENT CINQUANTE"_s,
                                    u"T.V.A: 18.0"_s,
                                    u"Réduction: 50.0"_s,
                                    u"Total: 650.0"_s,
                                    u"Montant total: 650.0"_s,
                                    u"Payé: 550.0"_s,
                                    u"Montant dû: 100.0"_s,
                                    u"Signature du client"_s,
                                    u"Signature autorisée"_s,
                                    u"Propulsé par Osmarin"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" in: "_s + text));
    QVERIFY(info(generateSaleDocument2(record, profile()), u"Page size"_s).endsWith(u"(A4)"_s));
}

void DocumentPdfTest::purchaseInvoice()
{
    const QString text =
        squeezed(pages(generatePurchaseDocument2(purchase(), profile())).join(u'\f'));
    for (const QString& expected :
         {u"Facturer à : Grossiste Ndiaye"_s, u"1 Sucre 3 120 360"_s, u"T.V.A: 0.00"_s,
          u"à payer: 100.0"_s, u"Réduction: 50.0"_s, u"Total: 700.0"_s, u"Montant total: 650.0"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" in: "_s + text));
    QVERIFY(!text.contains(u"Payé:"_s));
    QVERIFY(!text.contains(u"Adresse:"_s));
}

void DocumentPdfTest::invoiceFlowsOntoMorePages()
{
    const QByteArray pdf = generateSaleDocument2(longSale(60), profile());
    const QStringList pages = pdfreader::pages(pdf);
    QVERIFY2(pages.size() >= 2, qPrintable(info(pdf, u"Pages"_s)));
    QCOMPARE(info(pdf, u"Pages"_s), QString::number(pages.size()));
    for (const QString& page : pages) {
        const QString text = squeezed(page);
        QVERIFY(text.contains(u"FACTURE"_s));
        QVERIFY(text.contains(u"Propulsé par Osmarin"_s));
        if (text.contains(u"Produit numéro"_s))
            QVERIFY(text.contains(u"SL Article Quantité"_s));
    }
    QVERIFY(squeezed(pages[1]).contains(u"SL Article Quantité"_s));
    // The numbering carries on across pages, and every line is printed once.
    const QString all = squeezed(pages.join(u' '));
    for (int i = 1; i <= 60; ++i)
        QCOMPARE(all.count(u" %1 Produit numéro %1 "_s.arg(i)), 1);
    QVERIFY(squeezed(pages.last()).contains(u"Montant total: 650.0"_s));
}

void DocumentPdfTest::logoIsOptional_data()
{
    QTest::addColumn<QImage>("logo");
    QTest::newRow("no logo") << QImage();
    QTest::newRow("logo") << redSquare();
}

void DocumentPdfTest::logoIsOptional()
{
    QFETCH(QImage, logo);
    const QByteArray invoice = generateSaleDocument2(sale(), profile(), logo);
    const QByteArray receipt = generateDueDocument(due(), profile(), logo);
    QVERIFY(pages(invoice).first().contains(u"FACTURE"_s));
    QVERIFY(pages(receipt).first().contains(u"Reçu"_s));
    // A picture goes into the PDF only when one was handed in.
    QCOMPARE(invoice.contains("/Subtype /Image"), !logo.isNull());
}

void DocumentPdfTest::dueReceipt()
{
    const QByteArray pdf = generateDueDocument(due(), profile());
    QCOMPARE(info(pdf, u"Pages"_s), u"1"_s);
    const QString text = squeezed(pages(pdf).first());
    for (const QString& expected :
         {u"Boutique Awa"_s, u"Tel: 771234567"_s, u"Reçu de:"_s, u"Moussa Diop"_s,
          u"N° de contact:770000001"_s, u"reçu n°:#12"_s, u"Date:2026-12-14"_s,
          u"Montant en lettres"_s, u"CINQ CENTS"_s, u"Reçu 500.0"_s, u"Propulsé par Osmarin"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" in: "_s + text));
}

void DocumentPdfTest::ticket()
{
    SaleTransactionModel record = sale();
    record.totalAmount = francs(250);
    record.productList = QList<AddToCartModel>{cartLine(u"Riz"_s, u"150"_s, 2)};
    const QByteArray pdf = saleTicketPdf(record, profile());
    QVERIFY(isTicketPage(info(pdf, u"Page size"_s)));
    QCOMPARE(info(pdf, u"Pages"_s), u"1"_s);
    const QStringList lines = pages(pdf).first().split(u'\n');
    const QString text = squeezed(lines.join(u'\n'));
    for (const QString& expected :
         {u"Vendeur: Admin"_s, u"Nom : Moussa Diop"_s, u"Mobile: 770000001"_s,
          u"Article Prix Qte Total"_s, u"Riz 150 2 300.0"_s, u"Total 300.0"_s, u"Remise 50.0"_s,
          u"TOTAL 250.0"_s, u"Montant réçu 550.0"_s, u"Montant dû 100.0"_s,
          u"Merci pour votre confiance!"_s, u"2026-12-14 09:30:00.000"_s,
          u"Attention : les marchandises"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" in: "_s + text));
    // Every separator stands on one line of its own.
    for (const QString& line : lines) {
        if (line.contains(u"---"_s))
            QVERIFY2(line.trimmed().count(u'-') == line.trimmed().size(), qPrintable(line));
    }

    PurchaseTransactionModel bought = purchase();
    const QString purchaseText = squeezed(pages(purchaseTicketPdf(bought, profile())).join(u' '));
    QVERIFY(purchaseText.contains(u"Sucre 120 3 360.0"_s));
    QVERIFY(purchaseText.contains(u"BON D'ENTRE"_s));
}

void DocumentPdfTest::longTicketContinues()
{
    const QByteArray pdf = saleTicketPdf(longSale(40), profile());
    const QStringList pages = pdfreader::pages(pdf);
    QVERIFY(pages.size() >= 2);
    QVERIFY(isTicketPage(info(pdf, u"Page size"_s)));
    const QString all = squeezed(pages.join(u' '));
    QVERIFY(all.contains(u"Produit numéro 40"_s));
    QVERIFY(squeezed(pages.last()).contains(u"Merci pour votre confiance!"_s));
}

QTEST_MAIN(DocumentPdfTest)
#include "document_pdf_test.moc"
