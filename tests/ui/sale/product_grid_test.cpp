/*
 * Tests how a product is priced at a customer's level, which products the sale grid offers, and
 * how the grid and category widgets react to loading, filtering, taps and failed reads. The
 * pricing functions are run directly from data tables over products built in memory. The widget
 * tests instead seed a running store, sign an owner in through a TestApp, build the widget from
 * the app's context and wait for its state to change, because products and categories arrive
 * asynchronously. Seeding before the widget is built matters: what is added later shows after a
 * refresh of the provider.
 */
#include "ui/sale/product_grid.h"

#include "http/fault_hooks.h"
#include "ui/sale/sale_pricing.h"
#include "ui/ui_test_support.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;
using tq::store::Json;

namespace {

// The wholesale and dealer prices default to the text "null", not to an empty string, because the
// tables below treat an absent price and an empty one as separate cases.
ProductModel product(const QString& code, const QString& category, const QString& sale,
                     const QString& wholesale = u"null"_s, const QString& dealer = u"null"_s)
{
    ProductModel p;
    p.productName = u"Produit "_s + code;
    p.productCode = code;
    p.productCategory = category;
    p.productSalePrice = sale;
    p.productWholeSalePrice = wholesale;
    p.productDealerPrice = dealer;
    return p;
}

// The catalogue the filter tables run over, in store order.
QList<ProductModel> catalogue()
{
    // Each product covers a different edge: xAB1 has "AB" inside its code and a dealer price of 0,
    // ab1 differs from the search by case and has an empty wholesale price, AB2 has a sale price
    // of 0, and C3 has an empty sale price and no wholesale price. Changing a value or the order
    // here changes the codes expected in gridFilter_data.
    return {
        product(u"xAB1"_s, u"Riz"_s, u"1500"_s, u"1400"_s, u"0"_s),
        product(u"ab1"_s, u"Riz"_s, u"900"_s, u""_s, u"850"_s),
        product(u"AB2"_s, u"Huile"_s, u"0"_s, u"2000"_s, u"1900"_s),
        product(u"C3"_s, u"Huile"_s, u""_s, u"null"_s, u"700"_s),
    };
}

// Turns row numbers into product codes so that the tables can name products. The rows index a list
// built by catalogue(), so they must come from a filter run over that same list. Their order is
// kept, which makes the comparison check order as well as content.
QStringList codesOf(const QList<int>& rows)
{
    const QList<ProductModel> products = catalogue();
    QStringList codes;
    for (int row : rows)
        codes.append(products.at(row).productCode);
    return codes;
}

// Writes one record under the owner's uid, with the values as text. The prices are fixed: 1500 at
// retail, 1200 for dealers and an empty wholesale price. Tests rely on this to see the price
// change with the level, and to empty the grid by choosing wholesale.
void seedProduct(RunningStore& store, const Account& owner, const std::string& key,
                 const std::string& code, const std::string& category, const std::string& stock,
                 const std::string& picture = "")
{
    store.seed({owner.uid, "Products", key}, {{"productName", "Produit " + code},
                                              {"productCode", code},
                                              {"productCategory", category},
                                              {"productStock", stock},
                                              {"productSalePrice", "1500"},
                                              {"productWholeSalePrice", ""},
                                              {"productDealerPrice", "1200"},
                                              {"productPicture", picture}});
}

} // namespace

// Qt Test calls the private slots as tests and runs a slot once per row of the slot with the same
// name plus _data. Tests with no such partner run once.
class ProductGridTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. Test mode points the writable standard locations at test
    // directories, so a run does not touch the user's own settings or cached files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void priceAtLevel_data();
    void priceAtLevel();
    void levelOfCustomer_data();
    void levelOfCustomer();
    void gridFilter_data();
    void gridFilter();
    void unitPriceReadsOnlyNumbers_data();
    void unitPriceReadsOnlyNumbers();
    void theGridShowsTheFilteredCards();
    void cardsAreTappedByMouseAndKeyboard();
    void anEmptyGridOffersToAddAProduct();
    void failedReadsShowTheirText();
    void picturesLoadForCardsInSightOnly();
    void theCategoryPanelListsAndChooses();

private:
    // Shared by the widget tests and deleted with the test object. Each test takes its own .ini
    // name in it, so settings saved by one do not reach the next.
    QTemporaryDir m_dir;
};

void ProductGridTest::priceAtLevel_data()
{
    // Split at ":": "null" stands for a price not stored.
    QTest::addColumn<QString>("stored");  // the sale, wholesale and dealer prices
    QTest::addColumn<QString>("offered"); // at retail, wholesale and dealer

    QTest::newRow("each level its own price") << u"1500:1400:1300"_s << u"1500:1400:1300"_s;
    // An empty sale price is passed through as it is, whereas an empty wholesale or dealer price
    // becomes "0" in the rows below.
    QTest::newRow("an empty sale price stays empty") << u":1400:1300"_s << u":1400:1300"_s;
    QTest::newRow("an absent sale price stays as read")
        << u"null:1400:1300"_s << u"null:1400:1300"_s;
    QTest::newRow("an empty wholesale price gives 0") << u"1500::1300"_s << u"1500:0:1300"_s;
    QTest::newRow("an absent wholesale price gives 0") << u"1500:null:1300"_s << u"1500:0:1300"_s;
    QTest::newRow("an empty dealer price gives 0") << u"1500:1400:"_s << u"1500:1400:0"_s;
}

void ProductGridTest::priceAtLevel()
{
    QFETCH(QString, stored);
    QFETCH(QString, offered);
    // split() keeps empty parts, so "1500::1300" gives "1500", "" and "1300". Skipping them would
    // shift the dealer price into the wholesale place and leave prices[2] out of range.
    const QStringList prices = stored.split(u':');
    const ProductModel p = product(u"P1"_s, u"Riz"_s, prices[0], prices[1], prices[2]);
    // The order must match the order of the prices in the "offered" column, since the loop uses
    // one index for both.
    const QStringList levels = {u"Détaillant"_s, u"Grossiste"_s, u"Marchand"_s};
    for (int i = 0; i < levels.size(); ++i) {
        const QString level = levels[i];
        QCOMPARE(salepricing::productPriceChecker(level, p), offered.split(u':').at(i));
        // QCOMPARE treats a null and an empty QString as equal, so null is checked apart. A null
        // answer is kept for a type that is no price level, as levelOfCustomer() checks; an empty
        // sale price must stay distinct from it.
        QVERIFY(!salepricing::productPriceChecker(level, p).isNull());
        QVERIFY(salepricing::isPriceLevel(level));
    }
}

void ProductGridTest::levelOfCustomer_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("isLevel");

    QTest::newRow("retail") << u"Détaillant"_s << u"Détaillant"_s << true;
    QTest::newRow("wholesale") << u"Grossiste"_s << u"Grossiste"_s << true;
    QTest::newRow("dealer") << u"Marchand"_s << u"Marchand"_s << true;
    // effectiveLevel() falls back to retail for a type it does not know, while isPriceLevel()
    // still answers false for the same text.
    QTest::newRow("a supplier is priced as retail") << u"Fournisseur"_s << u"Détaillant"_s << false;
    QTest::newRow("another case is no level") << u"grossiste"_s << u"Détaillant"_s << false;
    QTest::newRow("no type") << u""_s << u"Détaillant"_s << false;
}

void ProductGridTest::levelOfCustomer()
{
    QFETCH(QString, type);
    QFETCH(QString, level);
    QFETCH(bool, isLevel);
    QCOMPARE(salepricing::effectiveLevel(type), level);
    QCOMPARE(salepricing::isPriceLevel(type), isLevel);
    // productPriceChecker() makes no such fallback: an unknown type gives null. The first product
    // has a text for all three prices, so the null can come from the type alone. A caller holding
    // a customer type therefore has to pass it through effectiveLevel() first.
    if (!isLevel)
        QVERIFY(salepricing::productPriceChecker(type, catalogue().first()).isNull());
}

void ProductGridTest::gridFilter_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QStringList>("codes");

    // This entry stands for "no category chosen". With it the search text applies; with a real
    // category the category decides and the search is left out.
    const QString all = u"Catégories"_s;
    // AB2 goes because its sale price is "0". C3 stays although its sale price is empty, since at
    // retail an empty price is not turned into 0.
    QTest::newRow("retail, no search: all but the one priced 0")
        << u""_s << all << u"Détaillant"_s << QStringList{u"xAB1"_s, u"ab1"_s, u"C3"_s};
    // AB2 is offered here even with a sale price of 0, because the chosen level alone decides: its
    // wholesale price is 2000.
    QTest::newRow("search AB keeps xAB1, drops ab1 (exact case)")
        << u"AB"_s << all << u"Grossiste"_s << QStringList{u"xAB1"_s, u"AB2"_s};
    QTest::newRow("the search matches codes, not names")
        << u"Produit"_s << all << u"Détaillant"_s << QStringList{};
    // No code contains "zzz", yet both Huile products appear, at 1900 and 700 for dealers.
    QTest::newRow("a category ignores the search")
        << u"zzz"_s << u"Huile"_s << u"Marchand"_s << QStringList{u"AB2"_s, u"C3"_s};
    QTest::newRow("a category is matched exactly")
        << u""_s << u"riz"_s << u"Détaillant"_s << QStringList{};
    // The empty price of ab1 and the absent price of C3 both read as 0 at wholesale, so they are
    // hidden by the same rule as a stored 0.
    QTest::newRow("wholesale hides empty and absent prices")
        << u""_s << all << u"Grossiste"_s << QStringList{u"xAB1"_s, u"AB2"_s};
    // Of the two Riz products, xAB1 has a dealer price of "0" and is hidden; ab1 stays at 850. The
    // price rule thus holds in a category too.
    QTest::newRow("dealer hides a price of 0 in a category")
        << u""_s << u"Riz"_s << u"Marchand"_s << QStringList{u"ab1"_s};
}

void ProductGridTest::gridFilter()
{
    QFETCH(QString, search);
    QFETCH(QString, category);
    QFETCH(QString, level);
    QFETCH(QStringList, codes);
    QCOMPARE(codesOf(salepricing::gridRows(catalogue(), search, category, level)), codes);
}

void ProductGridTest::unitPriceReadsOnlyNumbers_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("valid");
    // Prices are compared as whole hundredths, so 12.25 is 1225 and no floating-point comparison
    // is needed. In rows that are not valid the number is a filler and is not read.
    QTest::addColumn<qint64>("hundredths");

    QTest::newRow("whole") << u"Détaillant"_s << u"1500"_s << true << qint64(150000);
    QTest::newRow("two decimals") << u"Détaillant"_s << u"12.25"_s << true << qint64(1225);
    // The third decimal is a zero, so nothing is lost and the text reads as 12.50. Compare 12.345
    // below, which is refused instead of rounded.
    QTest::newRow("trailing zeros beyond two")
        << u"Détaillant"_s << u"12.500"_s << true << qint64(1250);
    QTest::newRow("zero") << u"Détaillant"_s << u"0"_s << true << qint64(0);
    QTest::newRow("blanks around") << u"Détaillant"_s << u" 12 "_s << true << qint64(1200);
    // The blank groups the thousands and the comma marks the decimals: 1500.50, which is 150050
    // hundredths.
    QTest::newRow("group blank, decimal comma")
        << u"Détaillant"_s << u"1 500,5"_s << true << qint64(150050);
    // productPriceChecker() offers "0" for the same empty price, but unitPrice() gives no value.
    // This keeps a missing price apart from one really set to 0, which is valid three rows below.
    QTest::newRow("empty wholesale is no price") << u"Grossiste"_s << u""_s << false << qint64(0);
    QTest::newRow("empty dealer is no price") << u"Marchand"_s << u""_s << false << qint64(0);
    QTest::newRow("blank wholesale is no price") << u"Grossiste"_s << u" "_s << false << qint64(0);
    QTest::newRow("wholesale set to 0") << u"Grossiste"_s << u"0"_s << true << qint64(0);
    QTest::newRow("absent wholesale") << u"Grossiste"_s << u"null"_s << false << qint64(0);
    QTest::newRow("absent dealer") << u"Marchand"_s << u"null"_s << false << qint64(0);
    QTest::newRow("three decimals") << u"Détaillant"_s << u"12.345"_s << false << qint64(0);
    QTest::newRow("empty") << u"Détaillant"_s << u""_s << false << qint64(0);
    QTest::newRow("absent") << u"Détaillant"_s << u"null"_s << false << qint64(0);
    QTest::newRow("negative") << u"Détaillant"_s << u"-5"_s << false << qint64(0);
    QTest::newRow("exponent") << u"Détaillant"_s << u"1e3"_s << false << qint64(0);
    QTest::newRow("not a number") << u"Détaillant"_s << u"NaN"_s << false << qint64(0);
    QTest::newRow("infinite") << u"Détaillant"_s << u"inf"_s << false << qint64(0);
    QTest::newRow("words") << u"Détaillant"_s << u"douze"_s << false << qint64(0);
    // A type that is no level has no price even when 1500 is stored: unitPrice() does not fall
    // back to retail either.
    QTest::newRow("no level") << u"Fournisseur"_s << u"1500"_s << false << qint64(0);
}

void ProductGridTest::unitPriceReadsOnlyNumbers()
{
    QFETCH(QString, level);
    QFETCH(QString, stored);
    QFETCH(bool, valid);
    QFETCH(qint64, hundredths);
    // The same text fills all three prices, so a row's result depends on the text and the level's
    // rule and not on which price was picked.
    const ProductModel p = product(u"P1"_s, u"Riz"_s, stored, stored, stored);
    const std::optional<Money> price = salepricing::unitPrice(level, p);
    QCOMPARE(price.has_value(), valid);
    if (valid)
        QCOMPARE(price->hundredths(), hundredths);
}

void ProductGridTest::theGridShowsTheFilteredCards()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    seedProduct(store, owner, "-A", "R1", "Riz", "12");
    // The stock of 0 is there for the out-of-stock role checked below. Such a product stays in the
    // grid and in its count.
    seedProduct(store, owner, "-B", "R2", "Riz", "0");
    seedProduct(store, owner, "-C", "H1", "Huile", "3");
    TestApp app(store, m_dir.filePath(u"cards.ini"_s));
    app.signIn(owner);

    ProductGrid grid(app.context);
    // Checks the model's signals and indexes for consistency through every change that follows,
    // including the filters and the reload. It is declared after the grid so that it is destroyed
    // before the model it watches.
    QAbstractItemModelTester tester(grid.model());
    grid.resize(800, 600);
    grid.show();
    // Read before the wait below turns the event loop, while the products are still to come.
    QCOMPARE(grid.shown(), ProductGrid::Shown::Loading);
    QTRY_COMPARE_WITH_TIMEOUT(grid.shown(), ProductGrid::Shown::Products, 10000);
    QCOMPARE(grid.shownCount(), 3);

    const QModelIndex first = grid.model()->index(0);
    QCOMPARE(first.data(ProductGridModel::StoreKeyRole).toString(), u"-A"_s);
    QCOMPARE(first.data(ProductGridModel::PriceRole).toString(), u"1500"_s);
    QCOMPARE(first.data(ProductGridModel::StockRole).toString(), u"12"_s);
    QVERIFY(!first.data(ProductGridModel::OutOfStockRole).toBool());
    QVERIFY(grid.model()->index(1).data(ProductGridModel::OutOfStockRole).toBool());
    // The cell may hold the card and one gap at most, in each direction; a larger cell would show
    // fewer cards than the layout allows for.
    const QSize cell = grid.view()->visualRect(first).size();
    QVERIFY(cell.width() <= ProductGrid::kCardWidth + ProductGrid::kGap);
    QVERIFY(cell.height() <= ProductGrid::kCardHeight + ProductGrid::kGap);

    // "R" matches R1 and R2 but not H1. The level changes in the same call, so the price role must
    // move from 1500 to the dealer price of 1200.
    grid.setFilter(u"R"_s, u"Catégories"_s, u"Marchand"_s);
    QCOMPARE(grid.shownCount(), 2);
    QCOMPARE(grid.model()->index(0).data(ProductGridModel::PriceRole).toString(), u"1200"_s);
    // The search is still "R", which H1 does not contain. It appears because the category
    // overrides the search.
    grid.setFilter(u"R"_s, u"Huile"_s, u"Détaillant"_s);
    QCOMPARE(grid.shownCount(), 1);
    QCOMPARE(grid.model()->index(0).data(ProductGridModel::CodeRole).toString(), u"H1"_s);

    // A reload with a new product shows it under the same filter.
    seedProduct(store, owner, "-D", "H2", "Huile", "1");
    app.providers.productProvider.refresh();
    QTRY_COMPARE_WITH_TIMEOUT(grid.shownCount(), 2, 10000);
}

void ProductGridTest::cardsAreTappedByMouseAndKeyboard()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    seedProduct(store, owner, "-A", "R1", "Riz", "12");
    seedProduct(store, owner, "-B", "R2", "Riz", "4");
    TestApp app(store, m_dir.filePath(u"taps.ini"_s));
    app.signIn(owner);

    ProductGrid grid(app.context);
    grid.resize(800, 600);
    grid.show();
    // Clicks need positions from a window that is really laid out, so the test waits for it to be
    // exposed before asking for any rectangle.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTRY_COMPARE_WITH_TIMEOUT(grid.shown(), ProductGrid::Shown::Products, 10000);
    QSignalSpy taps(&grid, &ProductGrid::productTapped);

    const QRect second = grid.view()->visualRect(grid.model()->index(1));
    // visualRect() gives viewport coordinates, so the click has to go to the viewport and not to
    // the view around it.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(taps.size(), 1);
    // takeFirst() also empties the spy, so the keyboard part below counts from zero.
    QCOMPARE(taps.takeFirst().at(0).toString(), u"-B"_s);

    grid.view()->setFocus();
    // Moving the current card is not a tap. Of the steps from here, Return taps the first card,
    // Right moves to the second and Space taps that one: two signals in all.
    grid.view()->setCurrentIndex(grid.model()->index(0));
    QTest::keyClick(grid.view(), Qt::Key_Return);
    QTest::keyClick(grid.view(), Qt::Key_Right);
    QTest::keyClick(grid.view(), Qt::Key_Space);
    QCOMPARE(taps.size(), 2);
    QCOMPARE(taps.at(0).at(0).toString(), u"-A"_s);
    QCOMPARE(taps.at(1).at(0).toString(), u"-B"_s);
}

void ProductGridTest::anEmptyGridOffersToAddAProduct()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    seedProduct(store, owner, "-A", "R1", "Riz", "12");
    TestApp app(store, m_dir.filePath(u"empty.ini"_s));
    app.signIn(owner);

    ProductGrid grid(app.context);
    grid.show();
    QTRY_COMPARE_WITH_TIMEOUT(grid.shown(), ProductGrid::Shown::Products, 10000);
    // Its wholesale price is empty: the product is not offered at that level.
    grid.setFilter(u""_s, u"Catégories"_s, u"Grossiste"_s);
    // Checked without waiting: a filter change works on products already loaded and takes effect
    // before setFilter() returns.
    QCOMPARE(grid.shown(), ProductGrid::Shown::Empty);
    QCOMPARE(grid.shownCount(), 0);
    QSignalSpy asked(&grid, &ProductGrid::addProductRequested);
    QTest::mouseClick(grid.addProductButton(), Qt::LeftButton);
    QCOMPARE(asked.size(), 1);

    // The empty state is not final: going back to a level with a price brings the card back
    // without another read.
    grid.setFilter(u""_s, u"Catégories"_s, u"Détaillant"_s);
    QCOMPARE(grid.shown(), ProductGrid::Shown::Products);
}

void ProductGridTest::failedReadsShowTheirText()
{
    // Held by shared pointer because the test keeps arming faults while the running store uses the
    // same object.
    const auto faults = std::make_shared<store::FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUpOwner("owner@example.com");
    TestApp app(store, m_dir.filePath(u"failed.ini"_s));
    app.signIn(owner);
    // Armed after the sign-in, so that its requests cannot use the faults up, and before the
    // widgets exist, so that their first reads meet them.
    faults->refuseNextRead(503, "Products", "indisponible");
    faults->refuseNextRead(503, "Categories", "indisponible");

    ProductGrid grid(app.context);
    CategoryPanel panel(app.context);
    QTRY_COMPARE_WITH_TIMEOUT(grid.shown(), ProductGrid::Shown::Failed, 10000);
    QVERIFY(!grid.failureText().isEmpty());
    // The message shown to the user must not carry the auth parameter of a request.
    QVERIFY(!grid.failureText().contains(u"auth="_s));
    QTRY_VERIFY_WITH_TIMEOUT(!panel.failureText().isEmpty(), 10000);

    app.providers.productProvider.refresh();
    // The refusal held for one read, so the refresh succeeds. No product was seeded, hence Empty
    // and not Products.
    QTRY_COMPARE_WITH_TIMEOUT(grid.shown(), ProductGrid::Shown::Empty, 10000);
}

void ProductGridTest::picturesLoadForCardsInSightOnly()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    // Addresses nobody answers: each comes back as the placeholder, kept by address.
    for (int i = 0; i < 60; ++i)
        seedProduct(store, owner, u"-P%1"_s.arg(100 + i).toStdString(),
                    u"C%1"_s.arg(i).toStdString(), "Riz", "5",
                    u"http://127.0.0.1:9/p%1.png"_s.arg(i).toStdString());
    TestApp app(store, m_dir.filePath(u"pictures.ini"_s));
    app.signIn(owner);
    // Bounds each attempt to 2 seconds, well inside the 10 seconds the checks below wait.
    app.pictures.setTimeoutMs(2000);

    ProductGrid grid(app.context);
    // Kept small so that the last of the 60 cards lies outside the visible part. A window large
    // enough for all of them would make the check on p59 fail.
    grid.resize(600, 450);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTRY_COMPARE_WITH_TIMEOUT(grid.shown(), ProductGrid::Shown::Products, 10000);
    // picture() is null for an address that has not been loaded, so a value here means the first
    // card's load has finished, if only with the placeholder.
    QTRY_VERIFY_WITH_TIMEOUT(!grid.picture(u"http://127.0.0.1:9/p0.png"_s, false).isNull(), 10000);
    // That something does not happen cannot be polled for. The pause gives an unwanted load of the
    // last picture time to show up before the check.
    QTest::qWait(200);
    QVERIFY(grid.picture(u"http://127.0.0.1:9/p59.png"_s, false).isNull());

    grid.view()->scrollToBottom();
    QTRY_VERIFY_WITH_TIMEOUT(!grid.picture(u"http://127.0.0.1:9/p59.png"_s, false).isNull(), 10000);
}

void ProductGridTest::theCategoryPanelListsAndChooses()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    // Riz has the lower key and Huile the lower name, so the list checked below tells key order
    // from alphabetical order.
    for (const auto& [key, name] : {std::pair{"-K1", "Riz"}, {"-K2", "Huile"}})
        store.seed({owner.uid, "Categories", key}, {{"categoryName", name},
                                                    {"variationSize", false},
                                                    {"variationColor", false},
                                                    {"variationCapacity", false},
                                                    {"variationType", false},
                                                    {"variationWeight", false},
                                                    {"variationWarranty", false}});
    TestApp app(store, m_dir.filePath(u"categories.ini"_s));
    app.signIn(owner);

    CategoryPanel panel(app.context);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(panel.width(), CategoryPanel::kWidth);
    // Two stored categories plus the "Catégories" entry, which the panel puts first and selects at
    // the start.
    QTRY_COMPARE_WITH_TIMEOUT(panel.list()->count(), 3, 10000);
    QStringList entries;
    for (int row = 0; row < panel.list()->count(); ++row)
        entries.append(panel.list()->item(row)->text());
    QCOMPARE(entries, (QStringList{u"Catégories"_s, u"Riz"_s, u"Huile"_s}));
    QCOMPARE(panel.selected(), u"Catégories"_s);
    QCOMPARE(panel.list()->currentRow(), 0);

    QSignalSpy chosen(&panel, &CategoryPanel::categoryChosen);
    const QRect huile = panel.list()->visualItemRect(panel.list()->item(2));
    QTest::mouseClick(panel.list()->viewport(), Qt::LeftButton, {}, huile.center());
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.takeFirst().at(0).toString(), u"Huile"_s);
    QCOMPARE(panel.selected(), u"Huile"_s);

    // The screen resets the category when the code field changes: no signal then.
    panel.setSelected(u"Catégories"_s);
    QCOMPARE(panel.list()->currentRow(), 0);
    // The click's signal was already taken out of the spy, so a count of 0 shows that
    // setSelected() moved the row silently.
    QCOMPARE(chosen.size(), 0);

    panel.list()->setFocus();
    // Down moves from row 0 to Riz without choosing it; Return chooses. One signal for the two
    // keys confirms that.
    QTest::keyClick(panel.list(), Qt::Key_Down);
    QTest::keyClick(panel.list(), Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.takeFirst().at(0).toString(), u"Riz"_s);
}

// Creates a QApplication before running the tests, which the widgets require.
QTEST_MAIN(ProductGridTest)
#include "product_grid_test.moc"
