/*
 * Checks the texts that go on invoices, tickets and due receipts before any page is drawn. Each
 * test takes a record from the shared fixtures, changes the fields it is about, passes it with the
 * shop's profile to a content function and compares the resulting rows and labels exactly. The
 * line and seller tests are driven by tables and feed the same record to both the invoice and the
 * ticket, since the two format the same values differently. The remaining tests look at totals,
 * dates and amounts in words.
 */
#include "document/document_content.h"

#include "document_records.h"

#include <QTest>

using namespace tq;
using namespace tq::testrecords;

using InvoiceLine = InvoiceContent::Line;
using TicketLine = TicketContent::Line;
using Rows = QList<LabelValue>;

class DocumentContentTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saleLines_data();
    void saleLines();
    void purchaseLines_data();
    void purchaseLines();
    void seller_data();
    void seller();
    void saleInvoiceTotals();
    void purchaseInvoiceTotals();
    void ticketTotalsAddUp();
    void dueReceipt();
};

void DocumentContentTest::saleLines_data()
{
    // A JSON value, because a stored price may be text or a number, and both have to print alike.
    QTest::addColumn<QJsonValue>("unitPrice");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<InvoiceLine>("invoiceLine");
    QTest::addColumn<TicketLine>("ticketLine");

    // The invoice puts the quantity before the price and the ticket puts it after. Their totals
    // differ too: 2 at 150 gives "300" on the invoice and "300.0" on the ticket.
    QTest::newRow("whole price as text")
        << QJsonValue(u"150"_s) << qint64(2)
        << InvoiceLine{u"1"_s, u"Article"_s, u"2"_s, u"150"_s, u"300"_s}
        << TicketLine{u"Article"_s, u"150"_s, u"2"_s, u"300.0"_s};
    QTest::newRow("price as a number")
        << QJsonValue(400) << qint64(1)
        << InvoiceLine{u"1"_s, u"Article"_s, u"1"_s, u"400"_s, u"400"_s}
        << TicketLine{u"Article"_s, u"400"_s, u"1"_s, u"400.0"_s};
    QTest::newRow("fractional price keeps its decimals")
        << QJsonValue(u"12.5"_s) << qint64(3)
        << InvoiceLine{u"1"_s, u"Article"_s, u"3"_s, u"12.5"_s, u"37.5"_s}
        << TicketLine{u"Article"_s, u"12.5"_s, u"3"_s, u"37.5"_s};
    // A price that cannot be read leaves the total empty instead of showing a misleading zero.
    QTest::newRow("unreadable price printed as stored, no total")
        << QJsonValue(u"douze"_s) << qint64(3)
        << InvoiceLine{u"1"_s, u"Article"_s, u"3"_s, u"douze"_s, QString()}
        << TicketLine{u"Article"_s, u"douze"_s, u"3"_s, QString()};
}

void DocumentContentTest::saleLines()
{
    QFETCH(QJsonValue, unitPrice);
    QFETCH(qint64, quantity);
    QFETCH(InvoiceLine, invoiceLine);
    QFETCH(TicketLine, ticketLine);

    SaleTransactionModel record = sale();
    // A single product replaces the fixture's list, so the expected line number is "1" in each
    // row.
    record.productList = QList<AddToCartModel>{cartLine(u"Article"_s, unitPrice, quantity)};
    QCOMPARE(saleInvoiceContent(record, profile()).lines, QList<InvoiceLine>{invoiceLine});
    QCOMPARE(saleTicketContent(record, profile()).lines, QList<TicketLine>{ticketLine});
}

void DocumentContentTest::purchaseLines_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("invoiceTotal");
    QTest::addColumn<QString>("ticketTotal");

    QTest::newRow("whole") << u"120"_s << u"3"_s << u"360"_s << u"360.0"_s;
    // 120 times 2.5 is 300; a quantity cut to a whole number would give 240.
    QTest::newRow("fractional quantity counted") << u"120"_s << u"2.5"_s << u"300"_s << u"300.0"_s;
    QTest::newRow("fractional price") << u"12.25"_s << u"2"_s << u"24.5"_s << u"24.5"_s;
    // The comma counts as a decimal point for the total, 7.5 times 2 being 15, yet the price is
    // still printed as "7,5".
    QTest::newRow("typed comma") << u"7,5"_s << u"2"_s << u"15"_s << u"15.0"_s;
    QTest::newRow("unreadable quantity") << u"120"_s << u"trois"_s << QString() << QString();
}

void DocumentContentTest::purchaseLines()
{
    QFETCH(QString, price);
    QFETCH(QString, stock);
    QFETCH(QString, invoiceTotal);
    QFETCH(QString, ticketTotal);

    PurchaseTransactionModel record = purchase();
    record.productList = QList<ProductModel>{purchaseLine(u"Sucre"_s, price, stock)};
    // Price and quantity are expected back just as they were stored; only the total is worked out.
    QCOMPARE(purchaseInvoiceContent(record, profile()).lines,
             (QList<InvoiceLine>{{u"1"_s, u"Sucre"_s, stock, price, invoiceTotal}}));
    QCOMPARE(purchaseTicketContent(record, profile()).lines,
             (QList<TicketLine>{{u"Sucre"_s, price, stock, ticketTotal}}));
}

void DocumentContentTest::seller_data()
{
    QTest::addColumn<std::optional<QString>>("sellerName");
    QTest::addColumn<QString>("expected");

    // A missing name, an empty one and the literal text "null" all fall back to Admin.
    QTest::newRow("absent") << std::optional<QString>() << u"Admin"_s;
    QTest::newRow("empty") << std::optional<QString>(QString()) << u"Admin"_s;
    QTest::newRow("null text") << std::optional<QString>(u"null"_s) << u"Admin"_s;
    QTest::newRow("sub-user") << std::optional<QString>(u"Caissière Awa"_s) << u"Caissière Awa"_s;
}

void DocumentContentTest::seller()
{
    QFETCH(std::optional<QString>, sellerName);
    QFETCH(QString, expected);

    SaleTransactionModel record = sale();
    record.sellerName = sellerName;
    // The invoice keeps label and name apart, while the ticket joins them into one string with a
    // label of its own.
    QCOMPARE(saleInvoiceContent(record, profile()).seller, (LabelValue{u"Vendu par"_s, expected}));
    QCOMPARE(saleTicketContent(record, profile()).seller, u"Vendeur: "_s + expected);
}

void DocumentContentTest::saleInvoiceTotals()
{
    SaleTransactionModel record = sale();
    // 4550 hundredths are 45.50, printed as "45.5" with the last zero dropped.
    record.vat = Money::fromHundredths(4550);
    record.serviceCharge = francs(10);
    const InvoiceContent content = saleInvoiceContent(record, profile());
    // The total is still 650.0 with a VAT of 45.5 and a charge of 10 on the record, so these rows
    // are not added up to reach it.
    QCOMPARE(content.totalsAboveBox, (Rows{{u"T.V.A:"_s, u"45.5"_s},
                                           {u"Taxe:"_s, u"10.0"_s},
                                           {u"Réduction:"_s, u"50.0"_s},
                                           {u"Total:"_s, u"650.0"_s}}));
    QCOMPARE(content.totalBox, u"Montant total: 650.0"_s);
    // Paid and due together make up the total: 550 + 100 = 650.
    QCOMPARE(content.totalsBelowBox,
             (Rows{{u"Payé:"_s, u"550.0"_s}, {u"Montant dû:"_s, u"100.0"_s}}));
    QCOMPARE(content.amountInWords, u"SIX CENT CINQUANTE"_s);
    QCOMPARE(content.date.value, u"Mon, Dec 14"_s);
    QCOMPARE(content.address, u"Adresse: Sénégal"_s);

    // A record with no product list at all must give an invoice without lines.
    record.productList.reset();
    QVERIFY(saleInvoiceContent(record, profile()).lines.isEmpty());
}

void DocumentContentTest::purchaseInvoiceTotals()
{
    const InvoiceContent content = purchaseInvoiceContent(purchase(), profile());
    // Here VAT and charge read "0.00", unlike the one decimal of the other amounts. The amount
    // still to pay stands among these rows, which is why nothing is expected below the box.
    QCOMPARE(content.totalsAboveBox, (Rows{{u"T.V.A:"_s, u"0.00"_s},
                                           {u"Taxe:"_s, u"0.00"_s},
                                           {u"à payer:"_s, u"100.0"_s},
                                           {u"Réduction:"_s, u"50.0"_s},
                                           {u"Total:"_s, u"700.0"_s}}));
    QVERIFY(content.totalsBelowBox.isEmpty());
    QVERIFY(content.address.isEmpty());
    QCOMPARE(content.billedTo.label, u"Facturer à"_s);
    QCOMPARE(content.seller.value, u"Admin"_s);
}

void DocumentContentTest::ticketTotalsAddUp()
{
    SaleTransactionModel record = sale();
    record.totalAmount = francs(250);
    record.discountAmount = francs(50);
    const TicketContent content = saleTicketContent(record, profile());
    // The first total is the amount before the discount, 250 + 50 = 300. It comes from these two
    // fields and not from the product lines, which this test leaves as the fixture has them.
    QCOMPARE(
        content.totals.mid(0, 3),
        (Rows{{u"Total"_s, u"300.0"_s}, {u"Remise"_s, u"50.0"_s}, {u"TOTAL"_s, u"250.0"_s, true}}));
    // The ticket prints the stored date unchanged, where the invoice shortens it to "Mon, Dec 14".
    QCOMPARE(content.date, u"2026-12-14 09:30:00.000"_s);
    QCOMPARE(content.customerName, u"Nom  :  Moussa Diop"_s);
}

void DocumentContentTest::dueReceipt()
{
    // The same 500 has to appear both in words and in digits.
    const DueReceiptContent content = dueReceiptContent(due(), profile());
    QCOMPARE(content.amountInWords, u"CINQ CENTS"_s);
    QCOMPARE(content.amount, u"500.0"_s);
    QCOMPARE(content.receiptNumber, u"#12"_s);
    QCOMPARE(content.date, u"Date:2026-12-14"_s);
    QCOMPARE(content.customerPhone, u"N° de contact:770000001"_s);
}

// No GUI application is needed, as the content is plain text and nothing is painted.
QTEST_GUILESS_MAIN(DocumentContentTest)
#include "document_content_test.moc"
