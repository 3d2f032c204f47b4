/*
 * Generates whole PDF documents and reads them back to check what a person would see on paper.
 * Most tests squeeze the text of the pages into single-spaced form and look for expected phrases,
 * so a table row is found as its cells side by side. Where position matters, as for prices on the
 * narrow ticket, the words are read with their coordinates instead. The records come from the
 * shared fixtures, and each test changes only the fields it needs. Page counts, page sizes and
 * continuation onto further pages are checked too.
 */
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

// The numbered names let a test find each line again. Only the product list is replaced, so the
// totals stay those of the fixture and do not match the lines.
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
    // The size reads like "226.77 x 566.93 pts", so the width is part 0 and the height part 2,
    // with the "x" between them.
    const QStringList parts = size.split(u' ');
    return parts.size() >= 3 && qAbs(parts[0].toDouble() - 226.77) < 1 &&
           qAbs(parts[2].toDouble() - 566.93) < 1;
}

// The words of `pdf` (but the rules) that stand in the column of the heading `heading` of the
// ticket's table, below it: a column of one share, centred under its heading, ends half way to the
// next heading's centre.
QList<Word> ticketColumn(const QByteArray& pdf, const QString& heading, const QString& next)
{
    // The pointers below point into this list, so it has to stay alive and unchanged until the
    // column is built.
    const QList<Word> all = words(pdf);
    const Word* head = nullptr;
    const Word* after = nullptr;
    const Word* thanks = nullptr; // the first line under the table and its totals
    for (const Word& word : all) {
        // Only the first match is kept, so a later word with the same text cannot move the column.
        if (word.text == heading && head == nullptr)
            head = &word;
        if (word.text == next && after == nullptr)
            after = &word;
        if (word.text == u"Merci"_s && thanks == nullptr)
            thanks = &word;
    }
    // Without all three landmarks the column has no bounds. The empty result then fails the
    // caller's comparison with the price.
    if (head == nullptr || after == nullptr || thanks == nullptr)
        return {};
    // With heading centres at 100 and 140, half is 20, and words centred between 80 and 120 belong
    // to the column.
    const qreal half = (after->centreX() - head->centreX()) / 2;
    QList<Word> column;
    for (const Word& word : all) {
        // A rule is a word made of hyphens alone; one that crosses the column would otherwise be
        // taken for a value.
        const bool rule = word.text.count(u'-') == word.text.size();
        // The y values grow down the page, so a word below the heading starts after the heading's
        // yMax. They also start again on each page, hence the check of the page.
        if (!rule && word.page == head->page && word.yMin > head->yMax &&
            word.yMax < thanks->yMin && qAbs(word.centreX() - head->centreX()) < half)
            column.append(word);
    }
    return column;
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
    void aTicketPrintsTheWholePrice_data();
    void aTicketPrintsTheWholePrice();
    void longNamesWrapWhole_data();
    void longNamesWrapWhole();
    void aValueTooLongForItsBoxEndsWithAnEllipsis();
    void textReadsBackAsTyped();
};

void DocumentPdfTest::initTestCase()
{
    // Qt Test runs this before the other tests, all of which depend on the PDF tools to read their
    // documents back.
    TQ_REQUIRE_PDF_TOOLS();
}

void DocumentPdfTest::saleInvoice()
{
    SaleTransactionModel record = sale();
    record.vat = francs(18);
    // The call is qualified because the variable being declared is already in scope here and hides
    // the function of the same name.
    const QStringList pages = pdfreader::pages(generateSaleDocument2(record, profile()));
    QCOMPARE(pages.size(), 1);
    // Column gaps and line breaks shrink to single spaces, which is why the phrases below are
    // written with one space between cells.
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
    // All pages are searched as one text, so this test does not depend on where a page ends.
    const QString text =
        squeezed(pages(generatePurchaseDocument2(purchase(), profile())).join(u'\f'));
    // Total is the sum before the discount, 700.0, and the box below it holds what is left after
    // taking off 50.0.
    for (const QString& expected :
         {u"Facturer à : Grossiste Ndiaye"_s, u"1 Sucre 3 120 360"_s, u"T.V.A: 0.00"_s,
          u"à payer: 100.0"_s, u"Réduction: 50.0"_s, u"Total: 700.0"_s, u"Montant total: 650.0"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" in: "_s + text));
    // The paid row and the shop's address belong to sale invoices, so neither may show up here.
    QVERIFY(!text.contains(u"Payé:"_s));
    QVERIFY(!text.contains(u"Adresse:"_s));
}

void DocumentPdfTest::invoiceFlowsOntoMorePages()
{
    // Sixty lines are more than one A4 page can hold.
    const QByteArray pdf = generateSaleDocument2(longSale(60), profile());
    const QStringList pages = pdfreader::pages(pdf);
    QVERIFY2(pages.size() >= 2, qPrintable(info(pdf, u"Pages"_s)));
    QCOMPARE(info(pdf, u"Pages"_s), QString::number(pages.size()));
    // The title and the footer are repeated on each page. The column headings are required only
    // where products are printed, since a last page may hold nothing but the totals.
    for (const QString& page : pages) {
        const QString text = squeezed(page);
        QVERIFY(text.contains(u"FACTURE"_s));
        QVERIFY(text.contains(u"Propulsé par Osmarin"_s));
        if (text.contains(u"Produit numéro"_s))
            QVERIFY(text.contains(u"SL Article Quantité"_s));
    }
    // The check in the loop is skipped on a page without products, so this one makes sure that the
    // table really goes on to the second page.
    QVERIFY(squeezed(pages[1]).contains(u"SL Article Quantité"_s));
    // The numbering carries on across pages, and every line is printed once.
    const QString all = squeezed(pages.join(u' '));
    for (int i = 1; i <= 60; ++i)
        QCOMPARE(all.count(u" %1 Produit numéro %1 "_s.arg(i)), 1);
    // This is the fixture's total; the sixty lines at 10 each would come to 600.
    QVERIFY(squeezed(pages.last()).contains(u"Montant total: 650.0"_s));
}

void DocumentPdfTest::logoIsOptional_data()
{
    QTest::addColumn<QImage>("logo");
    QTest::newRow("no logo") << QImage();
    // The null image of the row above stands for a shop without a logo, and this one for a shop
    // that has one.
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
    // With the fixture's discount of 50 the ticket shows "Total 300.0" and then "TOTAL 250.0". The
    // search is case-sensitive, so the two rows are told apart.
    record.totalAmount = francs(250);
    record.productList = QList<AddToCartModel>{cartLine(u"Riz"_s, u"150"_s, 2)};
    const QByteArray pdf = saleTicketPdf(record, profile());
    QVERIFY(isTicketPage(info(pdf, u"Page size"_s)));
    QCOMPARE(info(pdf, u"Pages"_s), u"1"_s);
    // The lines are kept unsqueezed for the separator check further down, which needs the original
    // line breaks.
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
    // On the ticket the price comes before the quantity, so 3 at 120 reads "120 3 360.0".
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
    // Finding the last product shows that no lines were dropped at the page break, and the thanks
    // must come after it, on the last page.
    QVERIFY(all.contains(u"Produit numéro 40"_s));
    QVERIFY(squeezed(pages.last()).contains(u"Merci pour votre confiance!"_s));
}

void DocumentPdfTest::aTicketPrintsTheWholePrice_data()
{
    QTest::addColumn<QString>("price");
    // The number of pieces the price is read back in: 1 when smaller type keeps it on one line, 2
    // when it has to break.
    QTest::addColumn<int>("words");
    QTest::newRow("1,250,000 shrinks to fit") << u"1250000"_s << 1;
    QTest::newRow("12,500,000 shrinks further") << u"12500000"_s << 1;
    QTest::newRow("too long at the floor: wraps") << u"125000000000000"_s << 2;
}

void DocumentPdfTest::aTicketPrintsTheWholePrice()
{
    QFETCH(QString, price);
    // This name hides pdfreader::words() in the whole function, so the call further down has to be
    // qualified.
    QFETCH(int, words);
    SaleTransactionModel record = sale();
    // With a quantity of 1 the total reads "1250000.0", which contains the price. A plain text
    // search could therefore be satisfied by the wrong column, so the price is picked out by its
    // position.
    record.productList = QList<AddToCartModel>{cartLine(u"Groupe"_s, price, 1)};
    const QByteArray pdf = saleTicketPdf(record, profile());
    const QList<Word> column = ticketColumn(pdf, u"Prix"_s, u"Qte"_s);
    // The pieces are joined without a space, so a price broken over two lines must give back the
    // same digits in the same order.
    QStringList shown;
    for (const Word& word : column)
        shown.append(word.text);
    // The price, whole, and nothing of it outside its cell.
    QCOMPARE(shown.join(QString()), price);
    QCOMPARE(shown.size(), words);
    // Within its cell: a share wide, centred under "Prix".
    const QList<Word> all = pdfreader::words(pdf);
    const auto centreOf = [&all](const QString& text) {
        for (const Word& word : all) {
            if (word.text == text)
                return word.centreX();
        }
        // A place far off the page, so that bounds built from a missing heading cannot contain a
        // printed word.
        return qreal(-1000);
    };
    const qreal centre = centreOf(u"Prix"_s);
    // Half the distance to the next heading is half the width of a cell, as neighbouring columns
    // are equally wide.
    const qreal half = (centreOf(u"Qte"_s) - centre) / 2;
    for (const Word& word : column) {
        // The whole word has to fit, not just its centre, with half a point of slack on each side.
        QVERIFY2(word.xMin >= centre - half - 0.5 && word.xMax <= centre + half + 0.5,
                 qPrintable(u"%1: %2 to %3, the cell %4 to %5"_s.arg(word.text)
                                .arg(word.xMin)
                                .arg(word.xMax)
                                .arg(centre - half)
                                .arg(centre + half)));
    }
}

void DocumentPdfTest::longNamesWrapWhole_data()
{
    // The number picks the generator in the test: 0 the invoice, 1 the due receipt, 2 the ticket.
    QTest::addColumn<int>("document");
    QTest::newRow("A4 sale invoice") << 0;
    QTest::newRow("due receipt") << 1;
    QTest::newRow("ticket") << 2;
}

void DocumentPdfTest::longNamesWrapWhole()
{
    QFETCH(int, document);
    // Both names are too long for their places but consist of short words, so they can wrap at
    // spaces. Squeezing turns the line breaks back into spaces, and a name that wrapped whole is
    // found in one piece.
    const QString shop = u"Établissements Commerciaux Awa Diop et Fils du Plateau"_s;
    const QString customer = u"Mamadou Lamine Abdoulaye Ndiaye Sarr de Grand Yoff Dakar"_s;
    PersonalInformationModel owner = profile();
    owner.companyName = shop;
    SaleTransactionModel record = sale();
    record.customerName = customer;
    DueTransactionModel paid = due();
    paid.customerName = customer;
    const QByteArray pdf = document == 0   ? generateSaleDocument2(record, owner)
                           : document == 1 ? generateDueDocument(paid, owner)
                                           : saleTicketPdf(record, owner);
    const QString text = squeezed(pages(pdf).join(u' '));
    QVERIFY2(text.contains(shop), qPrintable(text));
    // The customer's full name is looked for on the due receipt alone. For the other two
    // documents, the absence of an ellipsis below is what shows that nothing was cut.
    if (document == 1)
        QVERIFY2(text.contains(customer), qPrintable(text));
    QVERIFY(!text.contains(u"…"_s));
}

void DocumentPdfTest::aValueTooLongForItsBoxEndsWithAnEllipsis()
{
    SaleTransactionModel record = sale();
    record.customerName =
        u"Groupement des Commerçantes du Marché Sandaga et des Marchés Voisins de Dakar "
        "Plateau Médina Gueule Tapée Fass Colobane"_s;
    const QString text = squeezed(pages(generateSaleDocument2(record, profile())).first());
    // "Facturé à" keeps four lines, the last marked as cut.
    QVERIFY2(text.contains(u"Facturé à : Groupement des"_s), qPrintable(text));
    QVERIFY2(text.contains(u"…"_s), qPrintable(text));
    // Colobane is the last word of the name, so its absence confirms that the end was left out and
    // not merely moved to another line.
    QVERIFY(!text.contains(u"Colobane"_s));
}

void DocumentPdfTest::textReadsBackAsTyped()
{
    SaleTransactionModel record = sale();
    // These words contain "ffi" and "fi", the letter groups that a font may draw as one glyph.
    record.customerName = u"Office affiché fiable"_s;
    for (const QByteArray& pdf :
         {saleTicketPdf(record, profile()), generateSaleDocument2(record, profile()),
          generateDueDocument(due(), profile())}) {
        const QString text = pages(pdf).join(u' ');
        // U+FB00 to U+FB06 are the Latin ligature characters, from "ff" to "st". One of them in
        // the text would stop a search for the plain letters from matching.
        for (char16_t ligature = 0xFB00; ligature <= 0xFB06; ++ligature)
            QVERIFY2(!text.contains(QChar(ligature)), qPrintable(text));
    }
    // The ticket's closing thanks has an "fi" of its own, which must come back as two letters.
    QVERIFY(pages(saleTicketPdf(record, profile())).first().contains(u"confiance"_s));
    QVERIFY(squeezed(pages(generateSaleDocument2(record, profile())).first())
                .contains(u"Office affiché fiable"_s));
}

// Laying out text and painting pages needs fonts, and with them a GUI application, unlike the
// tests that only compare strings.
QTEST_MAIN(DocumentPdfTest)
#include "document_pdf_test.moc"
