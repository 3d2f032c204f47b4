/*
 * Runs the product screens against a real store started for the test: the list, the add and edit
 * forms, their pop-ups and the tablet pages. A test seeds records straight into the store, signs
 * the owner in through Shop::open(), then works a screen through its accessors or with real clicks
 * and keys. What was saved is read back from the store itself, not from the screen. Loads and
 * saves are asynchronous, so results are awaited with QTRY macros or finish(). A seed made after
 * open() plays the part of another till working at the same time.
 */
#include "ui/product/add_product.h"
#include "ui/product/choice_pop_up.h"
#include "ui/product/edit_product.h"
#include "ui/product/product_list.h"
#include "ui/product/tablet_product.h"

#include "http/fault_hooks.h"
#include "ui/overlay/fake_clock.h"
#include "ui/product/product_checks.h"
#include "ui/product/product_form_parts.h"
#include "ui/product/serial_number_box.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_picker.h"
#include "ui/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cctype>
#include <functional>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// A complete product record with the fields the tests vary as parameters. Numbers are kept as
// text, as the screens write them. The category "General", the stock "5", the purchase price "100"
// and the empty variations are values that later checks rely on, so a change here reaches many
// tests.
Json product(const std::string& name, const std::string& code, const std::string& brand,
             const std::string& salePrice)
{
    return {{"productName", name},
            {"productCategory", "General"},
            {"brandName", brand},
            {"productCode", code},
            {"productStock", "5"},
            {"productUnit", "Pièces (PC)"},
            {"productSalePrice", salePrice},
            {"productPurchasePrice", "100"},
            {"productDealerPrice", ""},
            {"productWholeSalePrice", ""},
            {"size", ""},
            {"color", ""},
            {"weight", ""},
            {"capacity", ""},
            {"type", ""},
            {"warranty", ""},
            {"serialNumber", Json::array()}};
}

// A stored category asking for the given variations ("size", "color", "warranty"...).
Json category(const std::string& name, std::initializer_list<std::string> variations = {})
{
    Json record = {{"categoryName", name}};
    // Turns each flag into the two spellings needed: "Warranty" gives "warranty" to look up and
    // "variationWarranty" as the field. For {"capacity", "warranty"} those two fields are true and
    // the other four are written as false. A misspelt variation in the argument is ignored
    // silently.
    for (const char* flag : {"Size", "Color", "Capacity", "Type", "Weight", "Warranty"}) {
        std::string lower = flag;
        lower[0] = char(std::tolower(lower[0]));
        record["variation" + std::string(flag)] =
            std::find(variations.begin(), variations.end(), lower) != variations.end();
    }
    return record;
}

QStringList namesShown(const Product& list)
{
    QStringList names;
    const QAbstractItemModel* model = list.model();
    // Joins the first two columns, the row number and the name, so one comparison covers both the
    // numbering and the order: "1 Riz", "2 Coca Cola".
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data().toString() + u' ' +
                     model->index(row, 1).data().toString());
    return names;
}

StoreSettings withFaults(std::shared_ptr<FaultHooks> faults)
{
    StoreSettings settings = testSettings();
    // The caller keeps its own share of the hooks, so a test can arrange a fault after the store
    // has taken its settings.
    settings.faults = std::move(faults);
    return settings;
}

using NamedWidgets = QList<QPair<QString, const QWidget*>>;

// The names of the widgets whose visibility is not what `shouldShow` says of their name.
QStringList wronglyShown(const NamedWidgets& widgets,
                         const std::function<bool(const QString&)>& shouldShow)
{
    // Returning names and not a plain yes or no makes a failed comparison print which widgets are
    // wrong.
    QStringList wrong;
    for (const auto& [name, widget] : widgets) {
        // isVisible() is true only if all the parents are shown too, so the page has to be on
        // screen first. On a page that was never shown, every widget would count as hidden.
        if (widget->isVisible() != shouldShow(name))
            wrong.append(name);
    }
    return wrong;
}

QStringList wronglyShown(const NamedWidgets& widgets, bool visible)
{
    return wronglyShown(widgets, [visible](const QString&) { return visible; });
}

// What the add and the edit forms both show whatever the product.
template <typename Form> NamedWidgets fieldsOfEveryProduct(const Form& form)
{
    // A template, because the add and the edit form are separate types that offer accessors of the
    // same names. Fields of which the two forms have different versions, such as the category, are
    // added by each test.
    return {
        {u"name"_s, form.nameField()},
        {u"purchase price"_s, form.purchasePriceField()},
        {u"sale price"_s, form.salePriceField()},
        {u"dealer price"_s, form.dealerPriceField()},
        {u"wholesale price"_s, form.wholeSalePriceField()},
        {u"manufacturer"_s, form.manufacturerField()},
        {u"serial switch"_s, form.serialSwitch()},
        {u"cancel"_s, form.cancelButton()},
        {u"save"_s, form.saveButton()},
    };
}

// The variation fields of both forms, by the record's names of the variations.
template <typename Form> NamedWidgets variationsOf(const Form& form)
{
    // "warranty" stands twice on purpose: the number and its unit are two widgets under one
    // variation, and both have to appear or stay hidden together.
    return {
        {u"size"_s, form.sizeField()},
        {u"color"_s, form.colorField()},
        {u"weight"_s, form.weightField()},
        {u"capacity"_s, form.capacityField()},
        {u"type"_s, form.typeField()},
        {u"warranty"_s, form.warrantyField()},
        {u"warranty"_s, form.warrantyUnitDropDown()},
    };
}

// Whether a write of `network` (any request but a read) has not had its answer yet.
bool writesInFlight(const QNetworkAccessManager& network)
{
    const QList<QNetworkReply*> replies = network.findChildren<QNetworkReply*>();
    // Finished replies can linger as children of the manager until they are deleted, so only
    // unfinished ones count. Reads are left out because screens may load at any moment.
    return std::any_of(replies.cbegin(), replies.cend(), [](const QNetworkReply* reply) {
        return !reply->isFinished() && reply->operation() != QNetworkAccessManager::GetOperation;
    });
}

// One shop for one test: a store, its owner and the program. The order of the members matters.
// `faults` must exist before `store` is built from it, `owner` needs the running store, and `app`
// comes last so that it is destroyed before the store and the folder it uses.
struct Shop {
    QTemporaryDir dir;
    std::shared_ptr<FaultHooks> faults = std::make_shared<FaultHooks>();
    RunningStore store{withFaults(faults)};
    Account owner = store.signUpOwner("patron@example.com");
    std::unique_ptr<TestApp> app;

    // Kept apart from construction so that a test can seed records and arrange faults first. What
    // is seeded before this call is already there for the first reads.
    void open()
    {
        app = std::make_unique<TestApp>(store, dir.filePath(u"till.ini"_s));
        app->signIn(owner);
    }
    // The program's window on screen, at a shop's screen size, showing the router's page.
    void showWindow(QSize size = {1440, 900})
    {
        app->window.resize(size);
        app->window.show();
    }
    Json get(const std::string& path)
    {
        // Reads the owner's own branch over the store's interface, apart from the program's
        // providers. A path that holds nothing comes back as JSON null, which tests use to show
        // that nothing was written.
        return store.send(owner, "GET", "/" + owner.uid + "/" + path + ".json").json();
    }
};

} // namespace

// Every test function, and so every data row, starts a store of its own. Rows share no records and
// can run alone or in any order.
class ProductScreensTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sends the standard paths to Qt's test locations, so that a run does not touch the settings
    // and files of the person who starts it.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void listShowsAndFilters_data();
    void listShowsAndFilters();
    void addFormChecksInOrder_data();
    void addFormChecksInOrder();
    void addFormStoresTheProduct_data();
    void addFormStoresTheProduct();
    void addFormShowsItsFields_data();
    void addFormShowsItsFields();
    void addFormChoicesShowTheirLoad_data();
    void addFormChoicesShowTheirLoad();
    void addFormShowsGeneralUntilAnotherIsChosen_data();
    void addFormShowsGeneralUntilAnotherIsChosen();
    void popUpsStoreAndChoose_data();
    void popUpsStoreAndChoose();
    void choosingShowsTheName_data();
    void choosingShowsTheName();
    void emptyCategoriesReloadAFewTimes_data();
    void emptyCategoriesReloadAFewTimes();
    void editNameChecks_data();
    void editNameChecks();
    void editWritesOnlyWhatChanged();
    void editFormShowsTheRecord_data();
    void editFormShowsTheRecord();
    void editFormStoresATypedPrice();
    void addSearchEditThenRestart();
    void tabletList_data();
    void tabletList();
    void tabletDialogsOnlyClose_data();
    void tabletDialogsOnlyClose();
    void tabletAddShowsItsFields_data();
    void tabletAddShowsItsFields();
    void tabletVariationBoxesShareOneFlag();
};

void ProductScreensTest::listShowsAndFilters_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("no search: store order")
        << QString() << QStringList{u"1 Riz"_s, u"2 Coca Cola"_s, u"3 Savon"_s};
    // The search is trimmed and ignores case for names. The number belongs to the row shown, not
    // to the product: Coca Cola is 2 in the full list and becomes 1 here.
    QTest::newRow("name in any case, numbered from 1")
        << u" COCA "_s << QStringList{u"1 Coca Cola"_s};
    QTest::newRow("brand") << u"lux"_s << QStringList{u"1 Savon"_s};
    QTest::newRow("price as typed") << u"250"_s << QStringList{u"1 Coca Cola"_s};
    // The code is stored as "R1", so "r1" finds nothing. This is also the row that makes the empty
    // view appear.
    QTest::newRow("code is case-sensitive") << u"r1"_s << QStringList();
}

void ProductScreensTest::listShowsAndFilters()
{
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    Shop shop;
    shop.store.seed({shop.owner.uid, "Products", "p1"}, product("Riz", "R1", "", "500"));
    shop.store.seed({shop.owner.uid, "Products", "p2"}, product("Coca Cola", "C1", "", "250"));
    shop.store.seed({shop.owner.uid, "Products", "p3"}, product("Savon", "S1", "Lux", "300"));
    shop.open();

    Product list(shop.app->context);
    // The search is set only once the products have arrived. Before that there would be no rows to
    // filter and the comparison would fail.
    QTRY_COMPARE(list.shown(), Product::Shown::Products);
    list.setSearchText(search);
    QCOMPARE(namesShown(list), shown);
    // The empty view exists exactly when the filter leaves no row, even though the catalogue
    // itself is not empty.
    QCOMPARE(list.emptyView() != nullptr, shown.isEmpty());
    // The keys come from every product, so a hidden one still counts as taken.
    QCOMPARE(list.productNameList(), (QStringList{u"riz"_s, u"cocacola"_s, u"savon"_s}));
}

void ProductScreensTest::addFormChecksInOrder_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("name blank") << u"name"_s << u"   "_s << u"Le nom du produit est requis."_s;
    QTest::newRow("name null") << u"name"_s << u"null"_s << u"Le nom du produit est requis."_s;
    // The form is given the key "cocacola". The typed "coca  cola" comes down to the same key once
    // blanks and case are dropped.
    QTest::newRow("name taken up to case and blanks")
        << u"name"_s << u"coca  cola"_s << u"Le nom du produit existe déjà."_s;
    QTest::newRow("code empty") << u"code"_s << QString() << u"Le code produit est requis."_s;
    QTest::newRow("code taken") << u"code"_s << u" c1 "_s << u"Nom du produit already exist."_s;
    QTest::newRow("stock empty") << u"stock"_s << QString()
                                 << u"La quantité de produit est requise."_s;
    QTest::newRow("stock with decimals")
        << u"stock"_s << u"2.5"_s << u"Entrez la quantité en nombre."_s;
    QTest::newRow("stock below 0") << u"stock"_s << u"-3"_s << u"Entrez la quantité en nombre."_s;
    QTest::newRow("purchase empty")
        << u"purchase"_s << QString() << u"Le prix d'achat du produit est requis."_s;
    QTest::newRow("purchase NaN") << u"purchase"_s << u"NaN"_s << u"Entrez le prix en nombre."_s;
    QTest::newRow("sale empty") << u"sale"_s << QString()
                                << u"Le prix de vente du produit est requis."_s;
    QTest::newRow("sale huge exponent")
        << u"sale"_s << u"1e400"_s << u"Entrez le prix en nombre."_s;
    QTest::newRow("dealer not a number")
        << u"dealer"_s << u"abc"_s << u"Entrez le prix du marchant."_s;
    QTest::newRow("wholesale three decimals")
        << u"wholesale"_s << u"1.005"_s << u"Entrez le prix en nombre."_s;
    // The wholesale price may stay empty, while the purchase and sale prices may not. When
    // something is typed, the same price format applies to it.
    QTest::newRow("wholesale empty passes") << u"wholesale"_s << QString() << QString();
    QTest::newRow("stock trimmed passes") << u"stock"_s << u" 12 "_s << QString();
}

void ProductScreensTest::addFormChecksInOrder()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Shop shop;
    shop.open();
    // The two lists are the names and codes already taken, given as keys in small letters and
    // without blanks. Handing them in directly spares this test a seeded catalogue.
    AddProduct form(shop.app->context, {u"cocacola"_s}, {u"c1"_s}, SideBarEntry::Product);
    const QHash<QString, FormField*> fields = {
        {u"name"_s, form.nameField()},
        {u"code"_s, form.codeField()},
        {u"stock"_s, form.stockField()},
        {u"purchase"_s, form.purchasePriceField()},
        {u"sale"_s, form.salePriceField()},
        {u"dealer"_s, form.dealerPriceField()},
        {u"wholesale"_s, form.wholeSalePriceField()},
    };
    FormField* checked = fields.value(field);
    // An unknown field name in a data row would give a null pointer from the hash; this stops the
    // test before it is used.
    QVERIFY(checked != nullptr);
    checked->setText(text);
    // check() is called on the field alone, so a message cannot come from the other fields, which
    // are still empty.
    QCOMPARE(checked->check(), message);
}

void ProductScreensTest::addFormStoresTheProduct_data()
{
    QTest::addColumn<std::string>("storedMeanwhile"); // "name", "code" or ""
    QTest::addColumn<QString>("nameError");
    QTest::addColumn<QString>("codeError");

    QTest::newRow("stored") << std::string() << QString() << QString();
    QTest::newRow("name stored meanwhile by another till")
        << std::string("name") << u"Le nom du produit existe déjà."_s << QString();
    QTest::newRow("code stored meanwhile by another till")
        << std::string("code") << QString() << u"Nom du produit already exist."_s;
}

void ProductScreensTest::addFormStoresTheProduct()
{
    QFETCH(std::string, storedMeanwhile);
    QFETCH(QString, nameError);
    QFETCH(QString, codeError);
    Shop shop;
    shop.store.seed({shop.owner.uid, "Categories", "k1"},
                    category("Boissons", {"capacity", "warranty"}));
    shop.open();
    // The lists of taken names and codes are empty, so the form's own checks pass in all three
    // rows. A clash can then be noticed only by the save itself, against what the store holds at
    // that time.
    AddProduct form(shop.app->context, {}, {}, SideBarEntry::Product);
    QCOMPARE(form.categoryDropDown()->value(), u"General"_s);
    // "General" is there at once, but stored categories arrive later. Choosing "Boissons" before
    // it is listed would test nothing.
    QTRY_VERIFY(form.categoryDropDown()->items().contains(u"Boissons"_s));
    form.chooseCategory(u"Boissons"_s);
    // This form is never put on screen, so isVisible() would be false for every field. isHidden()
    // tells whether the field itself was hidden.
    QVERIFY(!form.capacityField()->isHidden());
    QVERIFY(!form.warrantyField()->isHidden());
    QVERIFY(form.sizeField()->isHidden());

    form.nameField()->setText(u" Jus "_s);
    form.codeField()->setText(u"J1"_s);
    form.stockField()->setText(u" 12 "_s);
    form.purchasePriceField()->setText(u"100"_s);
    form.salePriceField()->setText(u"150.5"_s);
    form.capacityField()->setText(u"1 L"_s);
    form.warrantyField()->setText(u"12"_s);
    form.warrantyUnitDropDown()->setValue(u"Année"_s);
    form.serialSwitch()->setChecked(true);
    QVERIFY(form.serialBox()->add(u"SN 1"_s));
    // Turning the switch off again does not discard the numbers already entered: the stored record
    // is expected to hold "SN 1" further down.
    form.serialSwitch()->setChecked(false);
    // The other till's product differs in case only, "JUS" against " Jus " and "j1" against "J1",
    // so the save has to compare keys and not the raw texts.
    if (storedMeanwhile == "name")
        shop.store.seed({shop.owner.uid, "Products", "p0"}, product("JUS", "X9", "", "1"));
    if (storedMeanwhile == "code")
        shop.store.seed({shop.owner.uid, "Products", "p0"}, product("Autre", "j1", "", "1"));

    const bool saved = finish(form.save());
    // Only the row without another till may succeed. In the others the error belongs on the field
    // that clashed, and the other field stays without one.
    QCOMPARE(saved, storedMeanwhile.empty());
    QCOMPARE(form.nameField()->error(), nameError);
    QCOMPARE(form.codeField()->error(), codeError);
    const Json products = shop.get("Products");
    // One product in either outcome: the new one if it was saved, or the other till's if it was
    // refused. A count of 2 would mean that the duplicate got through.
    QCOMPARE(int(products.size()), 1);
    if (!saved) {
        QCOMPARE(shop.app->overlay.kind(), Overlay::Kind::None);
        return;
    }
    QCOMPARE(shop.app->overlay.text(), u"Ajouté avec succès"_s);
    // The new record's key is not known to the test, so it takes the only entry there is.
    const Json& record = products.begin().value();
    QCOMPARE(record["productName"], Json("Jus"));
    QCOMPARE(record["productCategory"], Json("Boissons"));
    // The text fields went in as " Jus " and " 12 " and are stored without the blanks.
    QCOMPARE(record["productStock"], Json("12"));
    QCOMPARE(record["productSalePrice"], Json("150.5"));
    QCOMPARE(record["capacity"], Json("1 L"));
    // The number "12" and the chosen unit "Année" come from two widgets and are stored as one
    // text.
    QCOMPARE(record["warranty"], Json("12 Année"));
    // The unit and the brand were never touched: the unit keeps its preset value, and the brand is
    // stored as an empty text.
    QCOMPARE(record["productUnit"], Json("Pièces (PC)"));
    QCOMPARE(record["brandName"], Json(""));
    QCOMPARE(record["serialNumber"], Json::array({"SN 1"}));
}

void ProductScreensTest::addFormShowsItsFields_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("chosen"); // the category chosen in the drop-down; "" for none
    QTest::addColumn<QStringList>("variations");
    QTest::addColumn<bool>("serials"); // the serial-number switch turned on

    QTest::newRow("nothing chosen: no variation")
        << QSize(1440, 900) << QString() << QStringList() << false;
    QTest::newRow("a category asking for capacity and warranty")
        << QSize(1440, 900) << u"Boissons"_s << QStringList{u"capacity"_s, u"warranty"_s} << false;
    // The case with the most fields is paired with the smaller window, where a layout would first
    // run out of room.
    QTest::newRow("every variation and the serial numbers, on a small screen")
        << QSize(1024, 768) << u"Habits"_s
        << QStringList{u"size"_s, u"color"_s, u"weight"_s, u"capacity"_s, u"type"_s, u"warranty"_s}
        << true;
}

void ProductScreensTest::addFormShowsItsFields()
{
    QFETCH(QSize, window);
    QFETCH(QString, chosen);
    QFETCH(QStringList, variations);
    QFETCH(bool, serials);
    Shop shop;
    shop.store.seed({shop.owner.uid, "Categories", "k1"},
                    category("Boissons", {"capacity", "warranty"}));
    shop.store.seed(
        {shop.owner.uid, "Categories", "k2"},
        category("Habits", {"size", "color", "weight", "capacity", "type", "warranty"}));
    shop.open();
    shop.showWindow(window);
    Product list(shop.app->context);
    QTRY_COMPARE(list.shown(), Product::Shown::Products);
    auto* form = qobject_cast<AddProduct*>(list.openAdd());
    QVERIFY(form != nullptr);
    QVERIFY(form->isVisible());
    // Until its list has come, a slot shows an indicator in place of the drop-down. Without this
    // wait the visibility checks below would fail on timing alone.
    for (const productform::ChoiceSlot* slot :
         {form->categorySlot(), form->brandSlot(), form->unitSlot()})
        QTRY_COMPARE(slot->shown(), productform::ChoiceSlot::Shown::Choice);
    if (!chosen.isEmpty()) {
        DropDown* choice = form->categoryDropDown();
        // Choosing goes through the combo box itself, so the form's reaction to a changed index is
        // tested too. If the name were missing, indexOf() would give -1 and the next comparison
        // would fail.
        choice->comboBox()->setCurrentIndex(int(choice->items().indexOf(chosen)));
        QCOMPARE(choice->value(), chosen);
    }
    if (serials)
        QTest::mouseClick(form->serialSwitch(), Qt::LeftButton);

    NamedWidgets always = fieldsOfEveryProduct(*form);
    // These are the fields where the add form lets the user choose or type, while the edit form
    // has read-only ones.
    always += NamedWidgets{
        {u"category"_s, form->categoryDropDown()},
        {u"brand"_s, form->brandDropDown()},
        {u"code"_s, form->codeField()},
        {u"stock"_s, form->stockField()},
        {u"unit"_s, form->unitDropDown()},
        {u"picture"_s, form->picturePicker()},
    };
    QCOMPARE(wronglyShown(always, true), QStringList());
    // Works in both directions: a variation that is asked for but hidden is reported, and so is
    // one that shows without being asked for.
    QCOMPARE(wronglyShown(variationsOf(*form),
                          [&variations](const QString& name) { return variations.contains(name); }),
             QStringList());
    // The box follows the switch: closed unless this row clicked it.
    QCOMPARE(form->serialBox()->isVisible(), serials);
}

void ProductScreensTest::addFormChoicesShowTheirLoad_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<std::string>("collection");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("failure"); // "" when the read succeeds

    QTest::newRow("categories load")
        << u"category"_s << std::string("Categories") << u"Boissons"_s << QString();
    QTest::newRow("categories refused")
        << u"category"_s << std::string("Categories") << u"Boissons"_s
        << u"Impossible de lire les catégories (erreur 503)."_s;
    QTest::newRow("brands load") << u"brand"_s << std::string("Brands") << u"Lux"_s << QString();
    QTest::newRow("brands refused") << u"brand"_s << std::string("Brands") << u"Lux"_s
                                    << u"Impossible de lire les marques (erreur 503)."_s;
    QTest::newRow("units load") << u"unit"_s << std::string("Units") << u"Tas"_s << QString();
    QTest::newRow("units refused") << u"unit"_s << std::string("Units") << u"Tas"_s
                                   << u"Impossible de lire les unités (erreur 503)."_s;
}

void ProductScreensTest::addFormChoicesShowTheirLoad()
{
    QFETCH(QString, which);
    QFETCH(std::string, collection);
    QFETCH(QString, stored);
    QFETCH(QString, failure);
    Shop shop;
    shop.store.seed({shop.owner.uid, "Categories", "k1"}, category("Boissons"));
    shop.store.seed({shop.owner.uid, "Brands", "b1"}, {{"brandName", "Lux"}});
    shop.store.seed({shop.owner.uid, "Units", "u1"}, {{"unitName", "Tas"}});
    // Arranged before open(), so that it meets the first read of that collection. The other two
    // lists still load, and the number 503 comes back in the message shown.
    if (!failure.isEmpty())
        shop.faults->refuseNextRead(503, collection);
    shop.open();
    shop.showWindow();
    auto* form = new AddProduct(shop.app->context, {}, {}, SideBarEntry::Product);
    shop.app->router.pushPage(form);
    // From here to the checks for the loading state nothing waits, so the store's answer cannot
    // have been handled yet. A wait added in between could make those checks fail now and then.
    QVERIFY(form->isVisible());
    const productform::ChoiceSlot* slot = which == u"category"_s ? form->categorySlot()
                                          : which == u"brand"_s  ? form->brandSlot()
                                                                 : form->unitSlot();
    const DropDown* choice = which == u"category"_s ? form->categoryDropDown()
                             : which == u"brand"_s  ? form->brandDropDown()
                                                    : form->unitDropDown();

    // The list has not come yet: the indicator stands in the drop-down's place.
    QCOMPARE(slot->shown(), productform::ChoiceSlot::Shown::Loading);
    QVERIFY(slot->indicator()->isVisible());
    QVERIFY(!choice->isVisible());
    QVERIFY(!slot->failure()->isVisible());

    if (failure.isEmpty()) {
        // The three states are told apart by shown(), and the visibility checks then confirm that
        // the widgets agree with it.
        QTRY_COMPARE(slot->shown(), productform::ChoiceSlot::Shown::Choice);
        QVERIFY(choice->isVisible());
        QVERIFY(choice->items().contains(stored));
        QVERIFY(!slot->failure()->isVisible());
    } else {
        QTRY_COMPARE(slot->shown(), productform::ChoiceSlot::Shown::Failed);
        QVERIFY(slot->failure()->isVisible());
        QCOMPARE(slot->failure()->text(), failure);
        // The error stands under the label, the drop-down and "+", which all stay.
        QVERIFY(choice->isVisible());
        QVERIFY(choice->label()->isVisible());
        QVERIFY(choice->comboBox()->isVisible());
        // The button has no accessor, so it is found by its object name. Renaming it in the form
        // makes this pointer null, which the next line reports.
        const auto* plus = slot->choice()->findChild<QToolButton*>(u"addChoice"_s);
        QVERIFY(plus && plus->isVisible());
        // Both positions are converted to the slot's coordinates, since the two widgets may have
        // different parents. The top of the error has to be at or below the bottom edge of the
        // drop-down.
        QVERIFY(slot->failure()->mapTo(slot, QPoint(0, 0)).y() >=
                choice->mapTo(slot, QPoint(0, choice->height())).y());
        // And it shows whole: its lines wrap within the slot, none is cut.
        const QLabel* shown = slot->failure();
        QVERIFY(shown->wordWrap());
        QVERIFY(shown->width() <= slot->width());
        // A wrapped label needs more height the narrower it is. heightForWidth() gives the height
        // the text takes at its present width, and anything less would cut off lines.
        QVERIFY(shown->height() >= shown->heightForWidth(shown->width()));
    }
    QVERIFY(!slot->indicator()->isVisible());
}

void ProductScreensTest::addFormShowsGeneralUntilAnotherIsChosen_data()
{
    QTest::addColumn<bool>("generalStored"); // a stored category named "General", asking a size
    QTest::addColumn<QStringList>("items");

    // "General" is offered even when the store has no such category. If it has one, no second
    // entry is added, and "General" takes its place in store order, here after "Boissons".
    QTest::newRow("no stored General: offered first")
        << false << QStringList{u"General"_s, u"Boissons"_s};
    QTest::newRow("a stored General: offered once, in store order")
        << true << QStringList{u"Boissons"_s, u"General"_s};
}

void ProductScreensTest::addFormShowsGeneralUntilAnotherIsChosen()
{
    QFETCH(bool, generalStored);
    QFETCH(QStringList, items);
    Shop shop;
    shop.store.seed({shop.owner.uid, "Categories", "k1"}, category("Boissons", {"capacity"}));
    if (generalStored)
        shop.store.seed({shop.owner.uid, "Categories", "k2"}, category("General", {"size"}));
    shop.open();
    shop.showWindow();
    auto* form = new AddProduct(shop.app->context, {}, {}, SideBarEntry::Product);
    shop.app->router.pushPage(form);
    DropDown* choice = form->categoryDropDown();
    QTRY_COMPARE(form->categorySlot()->shown(), productform::ChoiceSlot::Shown::Choice);
    QCOMPARE(choice->items(), items);
    // With a stored "General" it is the second item, so the form has to pick it by name. Simply
    // showing the first item would display "Boissons".
    QCOMPARE(choice->comboBox()->currentText(), u"General"_s);
    QVERIFY(choice->comboBox()->isVisible());
    // The variations wait for a choice, even those a stored "General" asks for.
    QVERIFY(!form->sizeField()->isVisible());

    // "General" is already displayed, and a combo box reports only a change of index. The detour
    // over "Boissons" turns the return to "General" into a real choice.
    choice->comboBox()->setCurrentIndex(int(items.indexOf(u"Boissons"_s)));
    QVERIFY(form->capacityField()->isVisible());
    choice->comboBox()->setCurrentIndex(int(items.indexOf(u"General"_s)));
    QCOMPARE(choice->value(), u"General"_s);
    QVERIFY(!form->capacityField()->isVisible());
    // Once chosen, a stored "General" is treated like any other category and asks for its size.
    // The built-in one has no variations.
    QCOMPARE(form->sizeField()->isVisible(), generalStored);

    form->nameField()->setText(u"Riz"_s);
    form->codeField()->setText(u"R1"_s);
    form->stockField()->setText(u"3"_s);
    form->purchasePriceField()->setText(u"100"_s);
    form->salePriceField()->setText(u"150"_s);
    QVERIFY(finish(form->save()));
    const Json products = shop.get("Products");
    QCOMPARE(int(products.size()), 1);
    // The category is stored by name in both rows, whether or not a category record of that name
    // exists.
    QCOMPARE(products.begin().value()["productCategory"], Json("General"));
}

void ProductScreensTest::popUpsStoreAndChoose_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // "" when it is stored

    // The enum values travel as int, a type that test columns take without any registration, and
    // are cast back in the test.
    const int unit = int(ChoicePopUp::Kind::Unit);
    const int brand = int(ChoicePopUp::Kind::Brand);
    const int category = int(ChoicePopUp::Kind::Category);
    // No unit is seeded in this test, so the clash can only come from the built-in units. The
    // comparison ignores case, as it does for stored names.
    QTest::newRow("unit: built-in up to case")
        << unit << u"pièces (pc)"_s << u"L'unité existe déjà."_s;
    QTest::newRow("unit: blank") << unit << u"  "_s << u"Le nom de l'unité est requis."_s;
    QTest::newRow("unit: new") << unit << u"Sachets (Sct)"_s << QString();
    QTest::newRow("brand: null") << brand << u"null"_s << u"Le nom de marque est requis."_s;
    QTest::newRow("brand: stored") << brand << u"lux"_s << u"La marque existe déjà."_s;
    QTest::newRow("brand: new") << brand << u"Nido"_s << QString();
    QTest::newRow("category: stored") << category << u"BOISSONS"_s << u"La catégorie existe déjà"_s;
    // The blanks around the name have to be gone from the stored and the chosen name, which is why
    // the test compares with the trimmed text.
    QTest::newRow("category: new with warranty") << category << u" Outils "_s << QString();
}

void ProductScreensTest::popUpsStoreAndChoose()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, message);
    Shop shop;
    shop.store.seed({shop.owner.uid, "Brands", "b1"}, {{"brandName", "Lux"}});
    shop.store.seed({shop.owner.uid, "Categories", "k1"}, category("Boissons"));
    shop.open();
    AddProduct form(shop.app->context, {}, {}, SideBarEntry::Product);
    // The pop-up can only refuse a name it knows to be taken, so the seeded brand and category
    // have to be loaded before it opens.
    QTRY_VERIFY(!form.brandDropDown()->items().isEmpty());
    QTRY_VERIFY(form.categoryDropDown()->items().contains(u"Boissons"_s));
    ChoicePopUp* popUp = nullptr;
    switch (ChoicePopUp::Kind(kind)) {
    case ChoicePopUp::Kind::Unit:
        popUp = form.showUnitPopUp();
        break;
    case ChoicePopUp::Kind::Brand:
        popUp = form.showBrandPopUp();
        break;
    case ChoicePopUp::Kind::Category:
        popUp = form.addCategoryShowPopUp();
        // Box 5 is the one behind the warranty: once the category is stored and chosen, the form
        // has to show its warranty field and keep the size hidden.
        popUp->variationBoxes().at(5)->setChecked(true);
        break;
    }
    popUp->nameField()->setText(name);
    const bool stored = finish(popUp->submit());
    QCOMPARE(stored, message.isEmpty());
    QCOMPARE(popUp->nameField()->error(), message);
    if (!stored) {
        // A refusal keeps the pop-up open with its message on the field, so the name can be
        // corrected without typing it again.
        QVERIFY(popUp->isVisible());
        return;
    }
    QVERIFY(!popUp->isVisible());
    // After a success the pop-up closes and its field is emptied, so that it opens blank the next
    // time.
    QCOMPARE(popUp->nameField()->text(), QString());
    const QString chosen = name.trimmed();
    switch (ChoicePopUp::Kind(kind)) {
    case ChoicePopUp::Kind::Unit:
        // Storing a name also chooses it in the form behind the pop-up. The name has to be among
        // the items as well, or the drop-down would display something it does not offer.
        QCOMPARE(form.unitDropDown()->value(), chosen);
        QVERIFY(form.unitDropDown()->items().contains(chosen));
        break;
    case ChoicePopUp::Kind::Brand:
        QCOMPARE(form.brandDropDown()->value(), chosen);
        QVERIFY(form.brandDropDown()->items().contains(chosen));
        break;
    case ChoicePopUp::Kind::Category:
        QCOMPARE(form.categoryDropDown()->value(), chosen);
        QVERIFY(form.categoryDropDown()->items().contains(chosen));
        QVERIFY(!form.warrantyField()->isHidden());
        QVERIFY(form.sizeField()->isHidden());
        // The ticks are cleared together with the name. Otherwise the next category would start
        // with this one's variations.
        QVERIFY(!popUp->variationBoxes().at(5)->isChecked());
        break;
    }
}

void ProductScreensTest::choosingShowsTheName_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("name");

    QTest::newRow("category") << u"category"_s << u"Boissons"_s;
    QTest::newRow("brand") << u"brand"_s << u"Lux"_s;
    QTest::newRow("unit") << u"unit"_s << u"Sachets (Sct)"_s;
}

void ProductScreensTest::choosingShowsTheName()
{
    QFETCH(QString, which);
    QFETCH(QString, name);
    Shop shop;
    shop.store.seed({shop.owner.uid, "Brands", "b1"}, {{"brandName", "Lux"}});
    shop.store.seed({shop.owner.uid, "Units", "u1"}, {{"unitName", "Sachets (Sct)"}});
    shop.store.seed({shop.owner.uid, "Categories", "k1"}, category("Boissons", {"size"}));
    shop.open();
    AddProduct form(shop.app->context, {}, {}, SideBarEntry::Product);
    DropDown* choice = which == u"category"_s ? form.categoryDropDown()
                       : which == u"brand"_s  ? form.brandDropDown()
                                              : form.unitDropDown();
    QTRY_VERIFY(choice->items().contains(name));
    // Loading the lists and presetting "General" is not a choice, so no toast may have appeared
    // before the user picks something.
    QCOMPARE(shop.app->overlay.toastText(), QString());
    choice->comboBox()->setCurrentIndex(int(choice->items().indexOf(name)));
    QCOMPARE(choice->value(), name);
    // Picking an item shows its name as a toast, the same way for all three drop-downs. For a
    // category, the form also opens the variation fields it asks for.
    QCOMPARE(shop.app->overlay.toastText(), name);
    if (which == u"category"_s)
        QVERIFY(!form.sizeField()->isHidden());
}

void ProductScreensTest::emptyCategoriesReloadAFewTimes_data()
{
    QTest::addColumn<bool>("storedMeanwhile");

    QTest::newRow("none ever stored: it settles on the empty list") << false;
    QTest::newRow("one stored meanwhile by another till: shown") << true;
}

// The categories follow the store: one that another till stores while the form is open shows
// without the form reading them again, and an empty list costs no further reads.
void ProductScreensTest::emptyCategoriesReloadAFewTimes()
{
    QFETCH(bool, storedMeanwhile);
    Shop shop;
    shop.open();
    // The provider belongs to the program's context, not to the form, so its loads can be counted
    // from outside. Listening begins before the form is built, because the constructor starts the
    // first load.
    ProviderBase& provider = shop.app->context.providers.categoryProvider;
    int started = 0;
    bool loading = false;
    connect(&provider, &ProviderBase::changed, this, [&] {
        // `changed` can be emitted several times during one load. Only the step from not loading
        // to loading is counted, so a load counts once.
        if (provider.isLoading() && !loading)
            ++started;
        loading = provider.isLoading();
    });
    // Declared before the form, so it is destroyed after it and its timer stays usable for as long
    // as the form exists.
    FakeClock clock;
    AddProduct form(shop.app->context, {}, {}, SideBarEntry::Product);
    form.setReloadTimer(clock.timer());
    QCOMPARE(started, 1);
    QTRY_VERIFY(!provider.isLoading());
    // Stored only after the first load has ended with an empty list, so the category cannot have
    // come with that load.
    if (storedMeanwhile)
        shop.store.seed({shop.owner.uid, "Categories", "k1"}, category("Outils"));
    // Five seconds pass on the fake clock, one at a time and without real waiting. A reload set
    // off by the timer would show up as loading straight after a step.
    for (int second = 0; second < 5; ++second) {
        clock.advance(1000);
        QVERIFY(!provider.isLoading());
    }
    QTRY_COMPARE(form.categoryDropDown()->items().contains(u"Outils"_s), storedMeanwhile);
    // Still one load, although "Outils" may have appeared meanwhile: the new category came through
    // the provider's updates and not through another read.
    QCOMPARE(started, 1);
}

void ProductScreensTest::editNameChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    QTest::newRow("unchanged") << u"Riz"_s << QString();
    // The product's own name must not count as taken, or saving it unchanged, or with only its
    // case altered, would be impossible.
    QTest::newRow("own name in other case") << u"riz"_s << QString();
    QTest::newRow("another product's name") << u"coca  cola"_s << u"Nom du produit existe déjà."_s;
    QTest::newRow("blank") << u" "_s << u"Le nom du produit est requis."_s;
}

void ProductScreensTest::editNameChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    Shop shop;
    shop.store.seed({shop.owner.uid, "Products", "p1"}, product("Riz", "R1", "", "500"));
    shop.store.seed({shop.owner.uid, "Products", "p2"}, product("Coca Cola", "C1", "", "250"));
    shop.open();
    Product list(shop.app->context);
    QTRY_COMPARE(list.shown(), Product::Shown::Products);
    // Row 0 is "Riz", the first in store order. The form comes from the list, and so gets the
    // list's real names and not a made-up set.
    auto* form = qobject_cast<EditProduct*>(list.openEdit(0));
    QVERIFY(form != nullptr);
    form->nameField()->setText(name);
    QCOMPARE(form->nameField()->check(), message);
}

void ProductScreensTest::editWritesOnlyWhatChanged()
{
    Shop shop;
    Json riz = product("Riz", "R1", "Uncle", "500");
    riz["color"] = "Blanc";
    riz["warranty"] = "12 Mois";
    riz["serialNumber"] = Json::array({"SN1", "SN2"});
    shop.store.seed({shop.owner.uid, "Products", "p1"}, riz);
    shop.open();
    Product list(shop.app->context);
    QTRY_COMPARE(list.shown(), Product::Shown::Products);
    auto* form = qobject_cast<EditProduct*>(list.openEdit(0));
    QVERIFY(form != nullptr);
    // The edit form decides by the record, not by the category: a variation shows if the record
    // holds a text for it. Here the colour is stored and the size is empty.
    QVERIFY(!form->colorField()->isHidden());
    QVERIFY(form->sizeField()->isHidden());
    // The stored "12 Mois" is split over the two widgets. Since neither is touched, the text has
    // to stay as it is when the form is saved.
    QCOMPARE(form->warrantyField()->text(), u"12"_s);
    QCOMPARE(form->warrantyUnitDropDown()->value(), u"Mois"_s);
    QVERIFY(form->serialSwitch()->isChecked());

    form->salePriceField()->setText(u" 600 "_s);
    // The box opened with SN1 and SN2. This removes SN1 and SN3 is added, so the user's change is
    // "minus SN1, plus SN3", and not a new full list.
    form->serialBox()->removeAt(0);
    QVERIFY(form->serialBox()->add(u"SN3"_s));
    // The list shows the record as stored until the store holds the change.
    QCOMPARE(list.model()->productAt(0)->serialNumber, (QStringList{u"SN1"_s, u"SN2"_s}));
    // A sale on another till meanwhile: one unit and its serial number gone.
    shop.store.seed({shop.owner.uid, "Products", "p1", "productStock"}, "4");
    // SN2 is the number sold by the other till. The form still shows it, as it was opened before
    // the sale.
    shop.store.seed({shop.owner.uid, "Products", "p1", "serialNumber"}, Json::array({"SN1"}));

    const ProductEdit change = form->edit();
    // Only the sale price counts as a changed field. The stock shown is out of date by now, and
    // writing it back would undo the other till's sale.
    QCOMPARE(change.fields.size(), 1);
    QCOMPARE(change.fields.at(0).first, u"productSalePrice"_s);
    QVERIFY(finish(form->save()));
    const Json stored = shop.get("Products/p1");
    QCOMPARE(stored["productSalePrice"], Json("600"));
    // The form opened with a stock of 5. The 4 left by the sale has to survive the save.
    QCOMPARE(stored["productStock"], Json("4"));
    QCOMPARE(stored["warranty"], Json("12 Mois"));
    QCOMPARE(stored["color"], Json("Blanc"));
    // The change is applied to what the store holds now: [SN1] minus SN1 plus SN3 gives [SN3].
    // Writing the box as it stands would give [SN2, SN3] and bring back the number already sold.
    QCOMPARE(stored["serialNumber"], Json::array({"SN3"}));
    QCOMPARE(shop.app->overlay.text(), u"Ajouté avec succès"_s);
}

void ProductScreensTest::editFormShowsTheRecord_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QStringList>("variations"); // those the record holds a text for

    QTest::newRow("no variation") << QSize(1440, 900) << QStringList();
    QTest::newRow("a colour alone") << QSize(1440, 900) << QStringList{u"color"_s};
    QTest::newRow("a type and a warranty")
        << QSize(1440, 900) << QStringList{u"type"_s, u"warranty"_s};
    QTest::newRow("every variation, on a small screen")
        << QSize(1024, 768)
        << QStringList{u"size"_s, u"color"_s, u"weight"_s, u"capacity"_s, u"type"_s, u"warranty"_s};
}

void ProductScreensTest::editFormShowsTheRecord()
{
    QFETCH(QSize, window);
    QFETCH(QStringList, variations);
    Shop shop;
    Json riz = product("Riz", "R1", "Uncle", "500");
    const QHash<QString, std::string> texts = {{u"size"_s, "50 kg"},   {u"color"_s, "Blanc"},
                                               {u"weight"_s, "50 kg"}, {u"capacity"_s, "1 sac"},
                                               {u"type"_s, "Parfumé"}, {u"warranty"_s, "12 Mois"}};
    // Only the variations named by the row get a text. The others keep the empty one from
    // product(), which is what hides their fields.
    for (const QString& variation : std::as_const(variations))
        riz[variation.toStdString()] = texts.value(variation);
    shop.store.seed({shop.owner.uid, "Products", "p1"}, riz);
    shop.open();
    shop.showWindow(window);
    Product list(shop.app->context);
    QTRY_COMPARE(list.shown(), Product::Shown::Products);
    auto* form = qobject_cast<EditProduct*>(list.openEdit(0));
    QVERIFY(form != nullptr);
    QVERIFY(form->isVisible());

    NamedWidgets always = fieldsOfEveryProduct(*form);
    always += NamedWidgets{
        {u"category"_s, form->categoryField()}, {u"brand"_s, form->brandField()},
        {u"code"_s, form->codeField()},         {u"stock"_s, form->stockField()},
        {u"unit"_s, form->unitField()},
    };
    QCOMPARE(wronglyShown(always, true), QStringList());
    QCOMPARE(wronglyShown(variationsOf(*form),
                          [&variations](const QString& name) { return variations.contains(name); }),
             QStringList());
    // A record without serial numbers keeps the box closed.
    QVERIFY(!form->serialBox()->isVisible());

    // What the form cannot change shows as stored.
    const QList<QPair<const FormField*, QString>> readOnly = {
        {form->categoryField(), u"General"_s},
        {form->brandField(), u"Uncle"_s},
        {form->codeField(), u"R1"_s},
        {form->stockField(), u"5"_s},
        {form->unitField(), u"Pièces (PC)"_s}};
    // The text and the read-only state are checked together: these fields have to show the
    // record's values but refuse typing.
    for (const auto& [field, text] : readOnly) {
        QCOMPARE(field->text(), text);
        QVERIFY(field->lineEdit()->isReadOnly());
    }
    QCOMPARE(form->nameField()->text(), u"Riz"_s);
    QCOMPARE(form->salePriceField()->text(), u"500"_s);
}

void ProductScreensTest::editFormStoresATypedPrice()
{
    Shop shop;
    shop.store.seed({shop.owner.uid, "Products", "p1"}, product("Riz", "R1", "Uncle", "500"));
    shop.open();
    shop.showWindow({1024, 768});
    Product list(shop.app->context);
    QTRY_COMPARE(list.shown(), Product::Shown::Products);
    auto* form = qobject_cast<EditProduct*>(list.openEdit(0));
    QVERIFY(form != nullptr);
    // The other tests set texts and call save() directly. This one types and clicks, so it also
    // covers the link from the button to the save.
    QLineEdit* sale = form->salePriceField()->lineEdit();
    QVERIFY(sale->isVisible());
    QVERIFY(form->saveButton()->isVisible());

    // Typing replaces the selection. Without it, the new digits would be added to the stored
    // "500".
    sale->selectAll();
    QTest::keyClicks(sale, u"650"_s);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // The click returns before the write is done, so the store is read again until the new price
    // is there.
    QTRY_COMPARE(shop.get("Products/p1/productSalePrice"), Json("650"));
    const Json stored = shop.get("Products/p1");
    // Fields that were not edited keep their stored values after a save through the button.
    QCOMPARE(stored["productName"], Json("Riz"));
    QCOMPARE(stored["productPurchasePrice"], Json("100"));
    QCOMPARE(stored["productStock"], Json("5"));
    // Awaited separately, since the store can hold the new price before the program has handled
    // the answer and shown its message.
    QTRY_COMPARE(shop.app->overlay.text(), u"Ajouté avec succès"_s);
}

void ProductScreensTest::addSearchEditThenRestart()
{
    // A counter's day with one product: added with every choice, found, edited, and still
    // there once the till and its store have started again.
    QTemporaryDir dir;
    const std::filesystem::path data = dir.filePath(u"data"_s).toStdString();
    // Declared outside the block because the same account signs in again after the restart.
    Account owner;
    {
        // Given a folder of its own, so that the records outlast this object. At the end of the
        // block the list, the program and the store are destroyed in that order, which frees the
        // folder for the second store.
        RunningStore store(testSettings(), data);
        owner = store.signUpOwner("patron@example.com");
        store.seed({owner.uid, "Brands", "b1"}, {{"brandName", "Lux"}});
        store.seed({owner.uid, "Categories", "k1"}, category("Hygiène", {"color"}));
        TestApp app(store, dir.filePath(u"till.ini"_s));
        app.signIn(owner);
        Product list(app.context);
        QTRY_COMPARE(list.shown(), Product::Shown::Products);
        auto* form = qobject_cast<AddProduct*>(list.openAdd());
        QVERIFY(form != nullptr);
        QTRY_VERIFY(form->brandDropDown()->items().contains(u"Lux"_s));
        QTRY_VERIFY(form->categoryDropDown()->items().contains(u"Hygiène"_s));
        form->categoryDropDown()->comboBox()->setCurrentText(u"Hygiène"_s);
        form->brandDropDown()->comboBox()->setCurrentText(u"Lux"_s);
        // No unit is stored in this test, so the drop-down offers the built-in ones and index 2 is
        // the entry compared with builtInUnits() at the end.
        form->unitDropDown()->comboBox()->setCurrentIndex(2);
        form->nameField()->setText(u"Savon"_s);
        form->colorField()->setText(u"Blanc"_s);
        form->codeField()->setText(u"S1"_s);
        form->stockField()->setText(u"2"_s);
        form->purchasePriceField()->setText(u"200"_s);
        form->salePriceField()->setText(u"300"_s);
        form->wholeSalePriceField()->setText(u"280"_s);
        form->dealerPriceField()->setText(u"290"_s);
        form->serialSwitch()->setChecked(true);
        QVERIFY(form->serialBox()->add(u"SV-1"_s));
        QVERIFY(form->serialBox()->add(u"SV-2"_s));
        QVERIFY(finish(form->save()));

        // The list was open all along and has to pick up the new product by itself, without being
        // built or loaded again by the test.
        QTRY_COMPARE(list.model()->rowCount(), 1);
        list.setSearchText(u"sav"_s);
        QCOMPARE(namesShown(list), QStringList{u"1 Savon"_s});
        auto* edit = qobject_cast<EditProduct*>(list.openEdit(0));
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->colorField()->text(), u"Blanc"_s);
        edit->salePriceField()->setText(u"325"_s);
        // Removes SV-1 and leaves SV-2. The stock does not follow the serial numbers: it is still
        // "2" after the restart.
        edit->serialBox()->removeAt(0);
        QVERIFY(finish(edit->save()));
    }
    // The same data folder and the same till.ini as before, but new objects. Whatever is found
    // from here on was read back from disk.
    RunningStore store(testSettings(), data);
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner);
    Product list(app.context);
    QTRY_COMPARE(list.shown(), Product::Shown::Products);
    // Searches by the code this time, in the capitals it was stored with, since the code is
    // matched by case.
    list.setSearchText(u"S1"_s);
    QCOMPARE(namesShown(list), QStringList{u"1 Savon"_s});
    const ProductModel* savon = list.model()->productAt(0);
    QVERIFY(savon != nullptr);
    QCOMPARE(savon->brandName, u"Lux"_s);
    QCOMPARE(savon->productCategory, u"Hygiène"_s);
    QCOMPARE(savon->productUnit, productchecks::builtInUnits().at(2));
    QCOMPARE(savon->productSalePrice, u"325"_s);
    QCOMPARE(savon->productWholeSalePrice, u"280"_s);
    QCOMPARE(savon->productStock, u"2"_s);
    QCOMPARE(savon->color, u"Blanc"_s);
    QCOMPARE(savon->serialNumber, QStringList{u"SV-2"_s});
}

void ProductScreensTest::tabletList_data()
{
    QTest::addColumn<bool>("withProduct");

    QTest::newRow("empty catalogue: the header alone") << false;
    QTest::newRow("a product without unit") << true;
}

void ProductScreensTest::tabletList()
{
    QFETCH(bool, withProduct);
    Shop shop;
    if (withProduct) {
        Json riz = product("Riz", "R1", "Uncle", "12");
        // A product without a unit is the edge case here: the price column puts a slash between
        // price and unit and keeps it when nothing follows.
        riz["productUnit"] = "";
        shop.store.seed({shop.owner.uid, "Products", "p1"}, riz);
    }
    shop.open();
    TabletProductScreen screen(shop.app->context);
    QTRY_COMPARE(screen.shown(), TabletProductScreen::Shown::Products);
    // An empty catalogue still has its table, so the header stays and there are merely no rows.
    // The screen itself is not on display, hence isHidden().
    QVERIFY(!screen.table()->isHidden());
    const QAbstractItemModel* model = screen.table()->model();
    QCOMPARE(model->rowCount(), withProduct ? 1 : 0);
    if (withProduct) {
        QCOMPARE(model->index(0, 3).data().toString(), u"Uncle"_s);
        // Price "12" and an empty unit make "XOF 12/".
        QCOMPARE(model->index(0, 5).data().toString(), u"XOF 12/"_s);
    }
}

void ProductScreensTest::tabletDialogsOnlyClose_data()
{
    QTest::addColumn<int>("which");      // 0 category, 1 brand, 2 unit
    QTest::addColumn<QString>("choice"); // the label of the drop-down it adds to
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("tapOutsideCloses");
    QTest::addColumn<QString>("closedBy");

    // The window is 1280 x 800.
    QTest::newRow("category, by Annuler")
        << 0 << u"Catégorie"_s << u"Ajouter la catégorie des articles"_s << 500 << false
        << u"Annuler"_s;
    QTest::newRow("brand, by Soumettre")
        << 1 << u"Marque"_s << u"Ajouter la marque"_s << 320 << false << u"Soumettre"_s;
    // An empty closedBy stands for the cross, which has no text to be found by. This dialog is
    // also the one that closes on a tap outside.
    QTest::newRow("unit, by the cross")
        << 2 << u"Unité de produit"_s << u"Ajouter une unité"_s << 320 << true << QString();
}

void ProductScreensTest::tabletDialogsOnlyClose()
{
    QFETCH(int, which);
    QFETCH(QString, choice);
    QFETCH(QString, title);
    QFETCH(int, height);
    QFETCH(bool, tapOutsideCloses);
    QFETCH(QString, closedBy);
    Shop shop;
    shop.open();
    auto page = std::make_unique<TabletAddProduct>(shop.app->context);
    page->resize(1280, 800);
    page->show();
    DropDown* offered = nullptr;
    // The page gives no accessor for its drop-downs, so the right one is found by the label the
    // user reads.
    for (DropDown* dropDown : page->findChildren<DropDown*>()) {
        if (dropDown->label()->text() == choice)
            offered = dropDown;
    }
    QVERIFY(offered != nullptr);
    // Taken before the dialog opens, to be compared after it has closed.
    const QStringList items = offered->items();
    const QString value = offered->value();
    // The pointer turns null when the dialog is deleted, which is how the test can tell a dialog
    // that is gone from one that is merely hidden.
    QPointer<QDialog> dialog = which == 0   ? page->showPopUp()
                               : which == 1 ? page->showBrandPopUp()
                                            : page->showUnitPopUp();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->size(), QSize(600, height));
    // A window with the popup flag closes when the user presses outside it. The other two dialogs
    // have to be closed by a button.
    QCOMPARE(dialog->windowFlags().testFlag(Qt::Popup), tapOutsideCloses);
    const QList<FormField*> fields = dialog->findChildren<FormField*>();
    // The unit dialog has a second field, the others have one. The first is filled so that there
    // is something typed that could be stored by mistake.
    QCOMPARE(fields.size(), which == 2 ? 2 : 1);
    fields.constFirst()->setText(u"Nouveau"_s);
    if (closedBy.isEmpty()) {
        dialog->findChild<QToolButton*>(u"closeDialog"_s)->click();
    } else {
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == closedBy)
                button->click();
        }
    }
    QTRY_VERIFY(dialog.isNull()); // closed, and what was typed went with it
    // Nothing was added, chosen, shown or sent: no write waits for an answer and the store
    // holds none of the three kinds.
    QCOMPARE(offered->items(), items);
    QCOMPARE(offered->value(), value);
    QCOMPARE(shop.app->overlay.kind(), Overlay::Kind::None);
    QVERIFY(!writesInFlight(shop.app->clients.network));
    // Each of the three kinds is looked up, not just the one of this row, so an entry written to
    // the wrong place would be noticed too.
    for (const char* collection : {"Categories", "Brands", "Units"})
        QVERIFY2(shop.get(collection).is_null(), collection);
}

void ProductScreensTest::tabletAddShowsItsFields_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1440 x 900") << QSize(1440, 900);
    QTest::newRow("1024 x 768") << QSize(1024, 768);
}

void ProductScreensTest::tabletAddShowsItsFields()
{
    QFETCH(QSize, window);
    Shop shop;
    shop.open();
    shop.showWindow(window);
    auto* page = new TabletAddProduct(shop.app->context);
    shop.app->router.pushPage(page);
    QVERIFY(page->isVisible());
    const QStringList fields = {
        u"Nom de produit*"_s, u"Code produit"_s, u"Stock"_s,        u"Prix de vente"_s,
        u"Prix d'achat"_s,    u"Prix bas"_s,     u"Prix de gros"_s, u"Prix du Marchand"_s,
        u"Fabricant"_s,       u"Catégorie"_s,    u"Marque"_s,       u"Unité de produit"_s,
    };
    NamedWidgets found;
    // The fields are gathered from the page itself and named by their labels, so a field missing
    // from the expected list is found as well as one missing from the page.
    for (const FormField* field : page->findChildren<FormField*>())
        found.append({field->label()->text(), field});
    for (const DropDown* choice : page->findChildren<DropDown*>())
        found.append({choice->label()->text(), choice});
    QStringList labels;
    for (const auto& entry : std::as_const(found))
        labels.append(entry.first);
    // Sets ignore the order in which the widgets are found but also swallow duplicates. The
    // comparison of the sizes after it reveals a label that appears twice.
    QCOMPARE(QSet<QString>(labels.cbegin(), labels.cend()),
             QSet<QString>(fields.cbegin(), fields.cend()));
    QCOMPARE(labels.size(), fields.size());
    QCOMPARE(wronglyShown(found, true), QStringList());
    const QList<PicturePicker*> pictures = page->findChildren<PicturePicker*>();
    QCOMPARE(pictures.size(), 1);
    QVERIFY(pictures.constFirst()->isVisible());
    bool saveShown = false;
    // The button is known only by its text. The loop goes over all buttons and is content if one
    // with that text is visible.
    for (const QPushButton* button : page->findChildren<QPushButton*>())
        saveShown = saveShown || (button->text() == u"Enregistrer"_s && button->isVisible());
    QVERIFY(saveShown);
}

void ProductScreensTest::tabletVariationBoxesShareOneFlag()
{
    Shop shop;
    shop.open();
    TabletAddProduct page(shop.app->context);
    // The flag is on from the start, so the dialog opens with all its boxes ticked.
    QVERIFY(page.variationFlag());
    QPointer<QDialog> dialog = page.showPopUp();
    QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
    QCOMPARE(boxes.size(), 5);
    // Holds `boxes` by reference, so it counts the boxes of the second dialog once the list has
    // been filled again.
    const auto ticked = [&] {
        int count = 0;
        for (const QCheckBox* box : std::as_const(boxes))
            count += box->isChecked() ? 1 : 0;
        return count;
    };
    QCOMPARE(ticked(), 5);
    // The five boxes are bound to a single flag: a click on one clears them all, and the page's
    // flag with them.
    boxes.at(2)->click(); // "Poids"
    QCOMPARE(ticked(), 0);
    QVERIFY(!page.variationFlag());
    dialog->reject();
    // The first dialog's boxes are deleted with it, so the list must not be read again until it
    // has been refilled from the new dialog.
    QTRY_VERIFY(dialog.isNull());

    dialog = page.showPopUp();
    boxes = dialog->findChildren<QCheckBox*>();
    QCOMPARE(ticked(), 0); // the flag outlives the dialog
    boxes.at(4)->click();
    // Another box than before, with the same effect on all five, so it does not matter which one
    // is clicked.
    QCOMPARE(ticked(), 5);
    QVERIFY(page.variationFlag());
}

// The screens are widgets, so this needs the main function that creates a full QApplication.
QTEST_MAIN(ProductScreensTest)
#include "product_screens_test.moc"
