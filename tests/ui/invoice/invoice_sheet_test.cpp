/*
 * Checks the content an invoice sheet is filled from, with no widget built: a record and a shop go
 * in, and headings, party rows, lines and totals come out as finished text. Each test fills a
 * record by hand, passes it to the builder for its kind (sale, purchase, due or the tablet form of
 * due) and compares the returned struct. The data rows lean on awkward input, such as unreadable
 * prices, fractional quantities and missing sellers. The tests share no state, so their order does
 * not matter.
 */
#include "ui/invoice/invoice_sheet.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;

using Row = InvoiceSheetContent::Row;
using Total = InvoiceSheetContent::Total;
// Test data columns need types known to Qt's meta-type system. The type given to addColumn must be
// the one QFETCH later names, or the fetch fails.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<tq::AddToCartModel>)
Q_DECLARE_METATYPE(QList<tq::ProductModel>)
Q_DECLARE_METATYPE(QList<tq::InvoiceSheetContent::Row>)

namespace {

// The price is a JSON value because a stored price may be a number or a text: the rows below pass
// both 25 and "150". It is the price of one unit, although the field is called `sub_total`.
AddToCartModel cartLine(const QJsonValue& price, qint64 quantity, const QStringList& serials = {})
{
    AddToCartModel line;
    line.product_name = u"Riz"_s;
    line.sub_total = price;
    line.quantity = quantity;
    line.serialNumber = QJsonArray::fromStringList(serials);
    return line;
}

// Price and quantity stay text, so a row can hold a fraction such as "2.5" or a word that is no
// number at all.
ProductModel purchaseLine(const QString& price, const QString& quantity)
{
    ProductModel line;
    line.productName = u"Huile"_s;
    line.productPurchasePrice = price;
    line.productStock = quantity;
    return line;
}

// The value of the first total with this label. A missing row gives "<absent>" and not an empty
// string, so it cannot pass for a row whose value is empty.
QString valueOf(const InvoiceSheetContent& content, const QString& label)
{
    for (const Total& total : content.totals) {
        if (total.label == label)
            return total.value;
    }
    return u"<absent>"_s;
}

PersonalInformationModel shop()
{
    PersonalInformationModel profile;
    profile.companyName = u"Boutique Awa"_s;
    profile.countryName = u"Mali"_s;
    profile.phoneNumber = u"70112233"_s;
    return profile;
}

} // namespace

class InvoiceSheetTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saleLinesAndTotals_data();
    void saleLinesAndTotals();
    void saleSerialNumbers_data();
    void saleSerialNumbers();
    void sellerFallsBackToAdmin_data();
    void sellerFallsBackToAdmin();
    void partyRowsTakeTheDay();
    void purchaseLinesAndTotals_data();
    void purchaseLinesAndTotals();
    void dueStatements_data();
    void dueStatements();
};

// The sub-total comes from the lines, the paid amount from the record: total less due. In the
// first row 2 x 150 + 25 = 325, and 325 - 100 = 225 paid.
void InvoiceSheetTest::saleLinesAndTotals_data()
{
    QTest::addColumn<QList<AddToCartModel>>("lines");
    QTest::addColumn<QStringList>("lineTotals");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("due");
    QTest::addColumn<QStringList>("totals"); // Sous-total, Payé, dû

    QTest::newRow("two lines, part paid")
        << QList<AddToCartModel>{cartLine(u"150"_s, 2), cartLine(25, 1)}
        << QStringList{u"XOF 300.0"_s, u"XOF 25.0"_s} << qint64(325) << qint64(100)
        << QStringList{u"XOF 325.0"_s, u"XOF 225.0"_s, u"XOF 100.0"_s};
    QTest::newRow("fully paid") << QList<AddToCartModel>{cartLine(u"150"_s, 2)}
                                << QStringList{u"XOF 300.0"_s} << qint64(300) << qint64(0)
                                << QStringList{u"XOF 300.0"_s, u"XOF 300.0"_s, u"XOF 0.0"_s};
    // In binary floating point 0.1 + 0.2 is slightly more than 0.3, so the exact "0.3" asks for
    // decimal sums. One price is a number and the other a text. The record's own total stays 0,
    // which shows that the sub-total does not come from it.
    QTest::newRow("fractional prices add up without residue")
        << QList<AddToCartModel>{cartLine(0.1, 1), cartLine(u"0.2"_s, 1)}
        << QStringList{u"XOF 0.1"_s, u"XOF 0.2"_s} << qint64(0) << qint64(0)
        << QStringList{u"XOF 0.3"_s, u"XOF 0.0"_s, u"XOF 0.0"_s};
    // "abc" times 2 gives an empty line total, not 0.0, and adds nothing: the sub-total is the 10
    // of the other line. The unreadable line still takes its place on the sheet.
    QTest::newRow("unreadable price: no line total, left out of the sum")
        << QList<AddToCartModel>{cartLine(u"abc"_s, 2), cartLine(u"10"_s, 1)}
        << QStringList{QString(), u"XOF 10.0"_s} << qint64(10) << qint64(0)
        << QStringList{u"XOF 10.0"_s, u"XOF 10.0"_s, u"XOF 0.0"_s};
}

void InvoiceSheetTest::saleLinesAndTotals()
{
    QFETCH(QList<AddToCartModel>, lines);
    QFETCH(QStringList, lineTotals);
    QFETCH(qint64, total);
    QFETCH(qint64, due);
    QFETCH(QStringList, totals);

    SaleTransactionModel sale;
    sale.productList = lines;
    sale.totalAmount = Money::fromWhole(total);
    sale.dueAmount = Money::fromWhole(due);
    // 1850 hundredths are 18.50, written with one decimal as "XOF 18.5". The tax has its own row
    // and is not added on top: the amount to pay stays the record's total.
    sale.vat = Money::fromHundredths(1850);
    const InvoiceSheetContent content = saleSheetContent(sale, shop());

    QCOMPARE(content.headings,
             (QStringList{u"Produit"_s, u"Quantité"_s, u"Prix unitaire"_s, u"Prix total"_s}));
    QCOMPARE(content.lines.size(), lineTotals.size());
    // The two sizes were compared just above, so the indexes stay in range. Cell 3 is the line
    // total and cell 1 the quantity, in the order of the headings.
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(content.lines[i].cells.value(3), lineTotals[i]);
    QCOMPARE(content.lines[0].cells.value(1), QString::number(lines[0].quantity));
    QCOMPARE(valueOf(content, u"Sous-total"_s), totals[0]);
    QCOMPARE(valueOf(content, u"Payé"_s), totals[1]);
    QCOMPARE(valueOf(content, u"dû"_s), totals[2]);
    QCOMPARE(valueOf(content, u"TVA totale"_s), u"XOF 18.5"_s);
    QCOMPARE(content.totals.size(), 7);
    // The fifth of seven totals is compared as a whole, so its place, label, value and flag are
    // all fixed.
    QCOMPARE(content.totals[4],
             (Total{u"Total à payer"_s, u"XOF "_s + QString::number(total) + u".0"_s, true}));
}

// Without serial numbers the text is empty, with no "En série: []" left on the line.
void InvoiceSheetTest::saleSerialNumbers_data()
{
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("shown");

    QTest::newRow("none") << QStringList{} << QString();
    QTest::newRow("two") << QStringList{u"A1"_s, u"B2"_s} << u"En série: [A1, B2]"_s;
}

void InvoiceSheetTest::saleSerialNumbers()
{
    QFETCH(QStringList, serials);
    QFETCH(QString, shown);

    SaleTransactionModel sale;
    sale.productList = QList<AddToCartModel>{cartLine(u"150"_s, 1, serials)};
    QCOMPARE(saleSheetContent(sale, shop()).lines.value(0).serials, shown);
}

// An absent seller, an empty one and the literal text "null" all count as no seller and print as
// "Admin"; other text is printed as it stands.
void InvoiceSheetTest::sellerFallsBackToAdmin_data()
{
    QTest::addColumn<std::optional<QString>>("seller");
    QTest::addColumn<QString>("shown");

    QTest::newRow("absent") << std::optional<QString>() << u"Vendeur: Admin"_s;
    QTest::newRow("empty") << std::optional<QString>(u""_s) << u"Vendeur: Admin"_s;
    QTest::newRow("null text") << std::optional<QString>(u"null"_s) << u"Vendeur: Admin"_s;
    QTest::newRow("sub-user") << std::optional<QString>(u"Caisse 2"_s) << u"Vendeur: Caisse 2"_s;
}

// Only the sale is given the optional itself. For a purchase and a due an absent seller becomes an
// empty string, so their first two rows test the same thing. In these three sheets the seller is
// the right-hand text of the second party row.
void InvoiceSheetTest::sellerFallsBackToAdmin()
{
    QFETCH(std::optional<QString>, seller);
    QFETCH(QString, shown);

    SaleTransactionModel sale;
    sale.sellerName = seller;
    QCOMPARE(saleSheetContent(sale, shop()).party.value(1).right, shown);
    PurchaseTransactionModel purchase;
    purchase.sellerName = seller.value_or(QString());
    QCOMPARE(purchaseSheetContent(purchase, shop()).party.value(1).right, shown);
    DueTransactionModel due;
    due.sellerName = seller.value_or(QString());
    QCOMPARE(dueSheetContent(due, shop()).party.value(1).right, shown);
}

// Four rows of a left and a right text, with the customer on the left and the invoice on the
// right. The time of day is dropped, and the due date repeats the purchase day.
void InvoiceSheetTest::partyRowsTakeTheDay()
{
    SaleTransactionModel sale;
    sale.customerName = u"Awa"_s;
    sale.customerType = u"Grossiste"_s;
    sale.customerPhone = u"70112233"_s;
    sale.invoiceNumber = u"12"_s;
    sale.purchaseDate = u"2024-03-05 14:22:31.512"_s;
    const InvoiceSheetContent content = saleSheetContent(sale, shop());
    QCOMPARE(content.party, (QList<Row>{
                                {u"Facturer à:"_s, u"Facture# 12"_s},
                                {u"Awa"_s, u"Vendeur: Admin"_s},
                                {u"Grossiste"_s, u"Date:2024-03-05"_s},
                                {u"Téléphone:70112233"_s, u"Date d'échéance:2024-03-05"_s},
                            }));
    QCOMPARE(content.title, u"FACTURE"_s);
    QCOMPARE(content.companyName, u"Boutique Awa"_s);
    QCOMPARE(content.phoneNumber, u"70112233"_s);

    // A purchase heads the party with "Facture à:" where a sale has "Facturer à:". Both are fixed
    // texts, so sharing one label between the two sheets would break this check.
    PurchaseTransactionModel purchase;
    purchase.purchaseDate = sale.purchaseDate;
    QCOMPARE(purchaseSheetContent(purchase, shop()).party.value(0).left, u"Facture à:"_s);
}

// The lines are worked out from text. 3 x 120 + 2 x 50 = 460, and 2.5 x 120 = 300, so a fraction
// is not cut to a whole number. An unreadable quantity counts as 0 and gives a line total of 0.0;
// an unreadable price leaves the line total empty. Both are still shown as stored.
void InvoiceSheetTest::purchaseLinesAndTotals_data()
{
    QTest::addColumn<QList<ProductModel>>("lines");
    QTest::addColumn<QStringList>("firstLine");
    QTest::addColumn<QString>("subTotal");

    QTest::newRow("one line as stored")
        << QList<ProductModel>{purchaseLine(u"120"_s, u"3"_s)}
        << QStringList{u"Huile"_s, u"3"_s, u"XOF 120.0"_s, u"XOF 360.0"_s} << u"XOF 360.0"_s;
    QTest::newRow("two lines") << QList<ProductModel>{purchaseLine(u"120"_s, u"3"_s),
                                                      purchaseLine(u"50"_s, u"2"_s)}
                               << QStringList{u"Huile"_s, u"3"_s, u"XOF 120.0"_s, u"XOF 360.0"_s}
                               << u"XOF 460.0"_s;
    QTest::newRow("fractional quantity counts in the sub-total too")
        << QList<ProductModel>{purchaseLine(u"120"_s, u"2.5"_s)}
        << QStringList{u"Huile"_s, u"2.5"_s, u"XOF 120.0"_s, u"XOF 300.0"_s} << u"XOF 300.0"_s;
    QTest::newRow("unreadable quantity counts 0")
        << QList<ProductModel>{purchaseLine(u"120"_s, u"deux"_s)}
        << QStringList{u"Huile"_s, u"deux"_s, u"XOF 120.0"_s, u"XOF 0.0"_s} << u"XOF 0.0"_s;
    QTest::newRow("unreadable price shows as stored")
        << QList<ProductModel>{purchaseLine(u"abc"_s, u"3"_s)}
        << QStringList{u"Huile"_s, u"3"_s, u"XOF abc"_s, QString()} << u"XOF 0.0"_s;
    QTest::newRow("no product list") << QList<ProductModel>{} << QStringList{} << u"XOF 0.0"_s;
}

void InvoiceSheetTest::purchaseLinesAndTotals()
{
    QFETCH(QList<ProductModel>, lines);
    QFETCH(QStringList, firstLine);
    QFETCH(QString, subTotal);

    PurchaseTransactionModel purchase;
    // With no lines the list is left unset and not set to an empty one, so the builder has to cope
    // with a record that has no product list.
    if (!lines.isEmpty())
        purchase.productList = lines;
    // 460 less a discount of 50 makes 410, which fits the two-line row. The other rows keep the
    // same 410 whatever their lines come to, so the amount to pay must be read from the record and
    // not worked out from the lines.
    purchase.discountAmount = Money::fromWhole(50);
    purchase.totalAmount = Money::fromWhole(410);
    const InvoiceSheetContent content = purchaseSheetContent(purchase, shop());

    // Without a product list value(0) gives an empty line, whose cells equal the empty list that
    // row expects.
    QCOMPARE(content.lines.value(0).cells, firstLine);
    QCOMPARE(content.lines.value(0).serials, QString());
    QCOMPARE(content.rules, false);
    QCOMPARE(content.rowHeight, 25);
    QStringList labels;
    for (const Total& total : content.totals)
        labels.append(total.label);
    // Comparing the whole list fixes the order and the number of the totals, which valueOf() alone
    // would not notice.
    QCOMPARE(labels,
             (QStringList{u"Sous-total"_s, u"TVA totale"_s, u"Remise"_s, u"Frais de livraison"_s,
                          u"Total à payer"_s, u"Payé"_s, u"dû"_s}));
    QCOMPARE(valueOf(content, u"Sous-total"_s), subTotal);
    // One decimal everywhere, as the sale invoice writes its amounts.
    QCOMPARE(valueOf(content, u"TVA totale"_s), u"XOF 0.0"_s);
    QCOMPARE(valueOf(content, u"Frais de livraison"_s), u"XOF 0.0"_s);
    QCOMPARE(valueOf(content, u"Remise"_s), u"XOF 50.0"_s);
    QCOMPARE(valueOf(content, u"Total à payer"_s), u"XOF 410.0"_s);
    QCOMPARE(valueOf(content, u"Payé"_s), u"XOF 410.0"_s);
    QCOMPARE(valueOf(content, u"dû"_s), u"XOF 0.0"_s);
}

// The tablet card has no seller, so the invoice number moves down beside the customer's name and
// the first row's right side is empty. Its headings are worded differently too.
void InvoiceSheetTest::dueStatements_data()
{
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QList<Row>>("party");

    QTest::newRow("sheet") << false << QStringList{u"Facture n°."_s, u"Total des cotisations"_s}
                           << QList<Row>{
                                  {u"facturer:"_s, u"Facture# 57"_s},
                                  {u"Awa"_s, u"Vendeur: Admin"_s},
                                  {u"Détaillant"_s, u"Date:2026-12-14"_s},
                                  {u"Téléphone:70"_s, u"Date d'échéance:2026-12-14"_s},
                              };
    QTest::newRow("tablet card, no seller")
        << true << QStringList{u"N° de facture"_s, u"Total dû"_s}
        << QList<Row>{
               {u"Facturer à:"_s, {}},
               {u"Awa"_s, u"Facture# 57"_s},
               {u"Détaillant"_s, u"Date:2026-12-14"_s},
               {u"Téléphone:70"_s, u"Date d'échéance:2026-12-14"_s},
           };
}

void InvoiceSheetTest::dueStatements()
{
    QFETCH(bool, tablet);
    QFETCH(QStringList, headings);
    QFETCH(QList<Row>, party);

    DueTransactionModel due;
    due.customerName = u"Awa"_s;
    due.customerType = u"Détaillant"_s;
    due.customerPhone = u"70"_s;
    due.invoiceNumber = u"57"_s;
    due.purchaseDate = u"2026-12-14 16:45:03.120"_s;
    due.totalDue = Money::fromWhole(500);
    due.payDueAmount = Money::fromWhole(300);
    due.dueAmountAfterPay = Money::fromWhole(200);
    // Both forms start from one record and return the same type. Only headings and party rows
    // differ between them; the title, the line, the totals and the band width below are expected
    // to be the same for both.
    const InvoiceSheetContent content =
        tablet ? tabletDueSheetContent(due, shop()) : dueSheetContent(due, shop());

    QCOMPARE(content.title, u"Solde dû"_s);
    QCOMPARE(content.headings, headings);
    QCOMPARE(content.party, party);
    QCOMPARE(content.lines.size(), 1);
    // The single line repeats the invoice number and the amount owed, here without the currency
    // that the totals carry. The totals then read 500 owed, 300 paid, 200 left.
    QCOMPARE(content.lines[0].cells, (QStringList{u"57"_s, u"500.0"_s}));
    // One decimal everywhere, as the sale invoice writes its amounts.
    QCOMPARE(content.totals, (QList<Total>{
                                 {u"Total dû"_s, u"XOF 500.0"_s, true},
                                 {u"Montant payé"_s, u"XOF 300.0"_s},
                                 {u"Restant dû"_s, u"XOF 200.0"_s},
                                 {u"Frais de livraison"_s, u"XOF 0.0"_s},
                             }));
    QCOMPARE(content.bandWidth, 230);
}

// Runs with a QCoreApplication and so needs no display. A test that makes a widget does not belong
// here, as it would need QTEST_MAIN.
QTEST_GUILESS_MAIN(InvoiceSheetTest)
#include "invoice_sheet_test.moc"
