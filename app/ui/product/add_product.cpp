/*
 * Shows the form for a new product, checks its fields and stores the result. The category, brand
 * and unit lists come from shared providers, whose change signals refill them; the chosen category
 * decides which variation fields show. Pop-ups add missing choices and select them at once. Saving
 * runs as a coroutine: it validates, takes a snapshot of the fields, waits for the repository,
 * then either puts the error where it belongs or closes the form after a short success message.
 * Since the form can be destroyed during that wait, code after it must check before touching
 * members.
 */
#include "ui/product/add_product.h"

#include "core/text.h"
#include "provider/provider_scope.h"
#include "repository/product_repo.h"
#include "ui/product/choice_pop_up.h"
#include "ui/product/product_checks.h"
#include "ui/product/product_form_parts.h"
#include "ui/product/serial_number_box.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/picture_picker.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kDropDownHeight = 60;
constexpr int kSuccessMs = 500;
// Three reloads at one-second intervals, counted in m_emptyCategoryReloads, which
// onCategoriesChanged() only ever raises.
constexpr int kEmptyCategoryReloads = 3;
constexpr int kEmptyCategoryReloadMs = 1000;
// Added to kSuccessMs, so the form closes 600 ms after a successful save, once the success message
// has had its time.
constexpr int kCloseAfterMs = 100;
// The category a product gets when the user chooses none, offered whether stored or not.
const QString kGeneral = u"General"_s;

// Collects one text field, given as a member pointer, from the records a provider holds, in their
// order. A provider without data gives an empty list, so callers need no null check of their own.
template <typename T> QStringList namesOf(const Provider<RecordList<T>>& provider, QString T::*name)
{
    QStringList names;
    if (const RecordList<T>* list = provider.data()) {
        for (const T& record : list->records)
            names.append(record.*name);
    }
    return names;
}

} // namespace

// Builds the widgets and validators first, then the layout, and connects the providers last,
// because their handlers use the drop-downs, slots and variation grid made before. The two key
// lists are kept as members since save() extends them when the store reports a duplicate.
AddProduct::AddProduct(AppContext& app, QStringList productNameList, QStringList productCodeList,
                       SideBarEntry entry, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_nameKeys(std::move(productNameList))
    , m_codeKeys(std::move(productCodeList))
    , m_name(new FormField(u"Nom de produit*"_s, u"Entrez le nom du produit"_s))
    , m_category(new DropDown(u"Catégorie"_s, u"Catégorie"_s, kDropDownHeight))
    , m_size(new FormField(u"Taille du produit"_s, u"Entrez la taille du produit"_s))
    , m_color(new FormField(u"Couleur du produit"_s, u"Couleur du produit"_s))
    , m_weight(new FormField(u"Poids du produit"_s, u"Entrez le poids du produit"_s))
    , m_capacity(new FormField(u"Capacité du produit"_s, u"Capacité du produit"_s))
    , m_type(new FormField(u"Type de produit"_s, u"Entrez le type de produit"_s))
    , m_warranty(new FormField(u"Garantie du produit"_s, u"Entrer la garantie"_s))
    , m_warrantyUnit(new DropDown(u"Garantie"_s, u"Temps de la garantie"_s, kDropDownHeight))
    , m_warrantyRow(new QWidget)
    , m_brand(new DropDown(u"Marque"_s, u"Marque de produit"_s, kDropDownHeight))
    , m_code(new FormField(u"Code produit*"_s, u"Entrez le code produit"_s))
    , m_stock(new FormField(u"Quantité*"_s, u"Entrez la quantité de produit"_s))
    , m_unit(new DropDown(u"Unité de produit"_s, u"Unité de produit"_s, kDropDownHeight))
    , m_purchase(new FormField(u"Prix d'achat*"_s, u"Entrer le prix d'achat"_s))
    , m_sale(new FormField(u"Prix de vente*"_s, u"Entrez le prix de vente"_s))
    , m_dealer(new FormField(u"Prix du marchant"_s, u"Entrez le prix du marchant"_s))
    , m_wholeSale(new FormField(u"Prix de gros"_s, u"Saisir le prix"_s))
    , m_manufacturer(new FormField(u"Fabricant"_s, u"Entrez le nom du fabricant"_s))
    , m_serialSwitch(new QCheckBox)
    , m_serials(new SerialNumberBox(app.overlay, 170))
    , m_picture(new PicturePicker(app.overlay))
    , m_cancel(new ButtonGlobal(u"Annuler"_s, {theme::danger(), 8}, [this] { closeForm(false); }))
    , m_save(new ButtonGlobal(u"Enregistrer"_s, {theme::success(), 8}, [this] { onSaveClicked(); }))
    , m_categorySlot(new productform::ChoiceSlot(
          productform::withAddButton(m_category, [this] { addCategoryShowPopUp(); })))
    , m_brandSlot(new productform::ChoiceSlot(
          productform::withAddButton(m_brand, [this] { showBrandPopUp(); })))
    , m_unitSlot(new productform::ChoiceSlot(
          productform::withAddButton(m_unit, [this] { showUnitPopUp(); })))
{
    setObjectName(u"addProduct"_s);
    // The opening values are set before valueChanged is connected further down, so they cannot
    // raise a toast or run chooseCategory().
    m_category->setValue(kGeneral);
    m_warrantyUnit->setItems(productchecks::warrantyUnits());
    m_warrantyUnit->setValue(u"Mois"_s);
    m_warrantyUnit->setFixedWidth(200);
    // Needs at least one built-in unit, as constFirst() must not be called on an empty list.
    m_unit->setValue(productchecks::builtInUnits().constFirst());
    m_code->lineEdit()->addAction(theme::icon(theme::Glyph::Barcode, theme::textMuted()),
                                  QLineEdit::TrailingPosition);

    setNameValidator();
    setCodeValidator();
    m_warranty->setValidator(productchecks::optionalWarranty(u"Entrez la garantie en nombre."_s));
    m_stock->setValidator(validators::firstOf({
        productchecks::required(u"La quantité de produit est requise."_s),
        productchecks::stock(u"Entrez la quantité en nombre."_s),
    }));
    m_purchase->setValidator(validators::firstOf({
        productchecks::required(u"Le prix d'achat du produit est requis."_s),
        productchecks::price(u"Entrez le prix en nombre."_s),
    }));
    m_sale->setValidator(validators::firstOf({
        productchecks::required(u"Le prix de vente du produit est requis."_s),
        productchecks::price(u"Entrez le prix en nombre."_s),
    }));
    m_dealer->setValidator(productchecks::optionalPrice(u"Entrez le prix du marchant."_s));
    m_wholeSale->setValidator(productchecks::optionalPrice(u"Entrez le prix en nombre."_s));

    productform::layWarrantyRow(m_warrantyRow, m_warranty, m_warrantyUnit);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 16);
    column->setSpacing(16);
    auto* title = new QLabel(u"Ajouter le produit"_s);
    title->setFont(theme::font(theme::manrope(), 20, QFont::Bold));
    column->addWidget(title);

    QFrame* formPanel = productform::panel();
    auto* form = new QVBoxLayout(formPanel);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(14);
    auto* top = new QGridLayout;
    top->setHorizontalSpacing(20);
    top->setVerticalSpacing(14);
    top->addWidget(m_name, 0, 0, Qt::AlignTop);
    top->addWidget(m_categorySlot, 0, 1, Qt::AlignTop);
    form->addLayout(top);
    m_variationGrid = new QGridLayout;
    m_variationGrid->setHorizontalSpacing(20);
    m_variationGrid->setVerticalSpacing(14);
    form->addLayout(m_variationGrid);
    auto* rest = new QGridLayout;
    rest->setHorizontalSpacing(20);
    rest->setVerticalSpacing(14);
    rest->addWidget(m_brandSlot, 0, 0, Qt::AlignTop);
    rest->addWidget(m_code, 0, 1, Qt::AlignTop);
    rest->addWidget(m_stock, 1, 0, Qt::AlignTop);
    rest->addWidget(m_unitSlot, 1, 1, Qt::AlignTop);
    rest->addWidget(m_purchase, 2, 0, Qt::AlignTop);
    rest->addWidget(m_sale, 2, 1, Qt::AlignTop);
    rest->addWidget(m_dealer, 3, 0, Qt::AlignTop);
    rest->addWidget(m_wholeSale, 3, 1, Qt::AlignTop);
    rest->addWidget(m_manufacturer, 4, 0, 1, 2);
    rest->setColumnStretch(0, 1);
    rest->setColumnStretch(1, 1);
    top->setColumnStretch(0, 1);
    top->setColumnStretch(1, 1);
    form->addLayout(rest);

    auto* serialLine = new QHBoxLayout;
    auto* serialCaption = new QLabel(u"Entrez le numéro de série du produit:"_s);
    serialCaption->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
    serialLine->addWidget(serialCaption);
    serialLine->addWidget(m_serialSwitch);
    serialLine->addStretch(1);
    form->addLayout(serialLine);
    form->addWidget(m_serials);
    // Matches the unchecked switch: toggled is sent only on a change, so the connection below
    // would not hide the box at the start.
    m_serials->hide();
    connect(m_serialSwitch, &QCheckBox::toggled, m_serials, &QWidget::setVisible);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    for (QPushButton* button : {m_cancel, m_save})
        button->setFixedWidth(194);
    form->addLayout(buttons);
    form->addStretch(1);

    QFrame* picturePanel = productform::panel();
    auto* pictureColumn = new QVBoxLayout(picturePanel);
    pictureColumn->setContentsMargins(24, 24, 24, 24);
    m_picture->setCaption(u"Télécharger une image PNG, JPG, JPEG"_s);
    // Set at once, so product() has an address to read without waiting for the picture load
    // started next.
    m_picture->setPictureAddress(defaultProductPicture());
    QCoro::Task<void> picture =
        productform::showStoredPicture(app.pictures, m_picture, defaultProductPicture());
    Q_UNUSED(picture) // runs on by itself; it checks that the picker still exists
    pictureColumn->addWidget(m_picture);
    pictureColumn->addStretch(1);

    auto* panels = new QHBoxLayout;
    panels->setSpacing(16);
    panels->addWidget(formPanel, 4);
    panels->addWidget(picturePanel, 2, Qt::AlignTop);
    column->addLayout(panels);
    column->addStretch(1);

    m_frame = new MainFrame(app, entry, content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    // Starts with no variation field shown, which fits "General" without a stored record, and lays
    // out the grid for the first time. It needs m_variationGrid, created above.
    setVariations(false, false, false, false, false, false);
    connect(m_category, &DropDown::valueChanged, this, &AddProduct::chooseCategory);
    for (DropDown* choice : {m_brand, m_unit})
        connect(choice, &DropDown::valueChanged, this,
                [this](const QString& name) { m_app.overlay.showToast(name); });
    // Signals are connected before watch() is called, so a change that watching sets off is not
    // missed. Categories have their own handler because an empty category list may be asked for
    // again; brands and units only refill the choices.
    ProviderScope& providers = m_app.providers;
    connect(&providers.categoryProvider, &ProviderBase::changed, this,
            &AddProduct::onCategoriesChanged);
    for (ProviderBase* provider :
         std::initializer_list<ProviderBase*>{&providers.brandProvider, &providers.unitProvider})
        connect(provider, &ProviderBase::changed, this, &AddProduct::refreshChoices);
    m_categoryWatch = providers.categoryProvider.watch();
    m_brandWatch = providers.brandProvider.watch();
    m_unitWatch = providers.unitProvider.watch();
    // Called once by hand, because data a provider already held before the connection brings no
    // signal to this form.
    onCategoriesChanged();
}

// Cuts the provider signals before the members go. QObject would drop the connections only in its
// own destructor, after the watch members are destroyed, so a change sent in that gap would run a
// handler on a half-destroyed form.
AddProduct::~AddProduct()
{
    ProviderScope& providers = m_app.providers;
    for (ProviderBase* provider : std::initializer_list<ProviderBase*>{
             &providers.categoryProvider, &providers.brandProvider, &providers.unitProvider})
        disconnect(provider, nullptr, this, nullptr);
}

// Refills the choices on each category change, and schedules a reload when the provider has
// answered with no category at all. The reload's own change signal leads back here, which is how
// the repeated attempts come about.
void AddProduct::onCategoriesChanged()
{
    const Provider<RecordList<CategoryModel>>& provider = m_app.providers.categoryProvider;
    const RecordList<CategoryModel>* categories = provider.data();
    // Only a finished answer counts as empty: a provider still loading or in error uses up no
    // attempt. With a limit of 3, counts 0, 1 and 2 schedule a reload and count 3 does not.
    if (provider.state() == ProviderBase::State::Data && categories != nullptr &&
        categories->records.isEmpty() && m_emptyCategoryReloads < kEmptyCategoryReloads) {
        // Another till may be adding the first categories: ask again a few times, a second
        // apart, then settle on the empty list.
        ++m_emptyCategoryReloads;
        // Captures the bare form pointer, so whatever runs it must drop it when the form is
        // destroyed. The form is passed as the timer's context for that purpose;
        // QTimer::singleShot() then makes no call.
        const auto reload = [this] {
            m_app.providers.categoryProvider.refresh();
        };
        if (m_reloadTimer)
            m_reloadTimer(kEmptyCategoryReloadMs, this, reload);
        else
            QTimer::singleShot(kEmptyCategoryReloadMs, this, reload);
    }
    // Runs even with a reload pending, so the form is usable with "General" in the meantime.
    refreshChoices();
}

// Replaces QTimer for reloads scheduled from now on. The constructor has already called
// onCategoriesChanged(), so a first reload may be waiting on the ordinary timer.
void AddProduct::setReloadTimer(Overlay::Timer timer)
{
    m_reloadTimer = std::move(timer);
}

// Rebuilds all three lists from what the providers hold now, whichever of them changed. A provider
// without data contributes no names, which leaves "General" and the built-in units on offer.
void AddProduct::refreshChoices()
{
    ProviderScope& providers = m_app.providers;
    QStringList categories = namesOf(providers.categoryProvider, &CategoryModel::categoryName);
    // What the form stores when nothing else is chosen stands in the list, so it shows.
    if (!categories.contains(kGeneral))
        categories.prepend(kGeneral);
    // Stored Shoes and Bags give General, Shoes, Bags. If General is itself stored it keeps its
    // stored place and is not added twice.
    m_category->setItems(categories);
    m_brand->setItems(namesOf(providers.brandProvider, &BrandsModel::brandName));
    QStringList units = productchecks::builtInUnits();
    units.append(namesOf(providers.unitProvider, &UnitModel::unitName));
    m_unit->setItems(units);
    // Each slot gets its provider together with whether that provider holds any records object; an
    // empty list still counts as held.
    m_categorySlot->follow(providers.categoryProvider,
                           providers.categoryProvider.data() != nullptr);
    m_brandSlot->follow(providers.brandProvider, providers.brandProvider.data() != nullptr);
    m_unitSlot->follow(providers.unitProvider, providers.unitProvider.data() != nullptr);
}

// Opens the pop-up of the given kind, creating it on first use. The pointer is taken by reference,
// so the new object is stored in the caller's member and later calls reuse it; the form is its
// parent and deletes it.
ChoicePopUp* AddProduct::popUp(ChoicePopUp*& popUp, int kind)
{
    const auto which = ChoicePopUp::Kind(kind);
    if (popUp == nullptr) {
        popUp = new ChoicePopUp(m_app, which, this);
        // Connected only on creation. Connecting on each opening would run the handler several
        // times for one added name.
        connect(popUp, &ChoicePopUp::added, this,
                [this, which](const QString& name, const ChoicePopUp::Variations& flags) {
                    if (which == ChoicePopUp::Kind::Unit) {
                        m_unit->setValue(name);
                    } else if (which == ChoicePopUp::Kind::Brand) {
                        m_brand->setValue(name);
                    } else {
                        // The flags come straight from the pop-up, because the provider may not
                        // hold the new category yet. They are applied after setValue(), so they
                        // have the last word over anything the value change does to the fields.
                        m_category->setValue(name);
                        setVariations(flags.size, flags.color, flags.weight, flags.capacity,
                                      flags.type, flags.warranty);
                    }
                });
    }
    // The category pop-up refuses the stored names only: "General" is offered unstored.
    const QStringList offered =
        which == ChoicePopUp::Kind::Unit ? m_unit->items()
        : which == ChoicePopUp::Kind::Brand
            ? m_brand->items()
            : namesOf(m_app.providers.categoryProvider, &CategoryModel::categoryName);
    // Rebuilt on each opening, so names stored since the last one are refused too. For units the
    // list includes the built-in ones. The keys come from text::duplicateKey(), the same function
    // save() uses for product names and codes.
    QStringList keys;
    for (const QString& entry : offered)
        keys.append(text::duplicateKey(entry));
    popUp->setTakenKeys(keys);
    popUp->open();
    return popUp;
}

ChoicePopUp* AddProduct::showUnitPopUp()
{
    return popUp(m_unitPopUp, int(ChoicePopUp::Kind::Unit));
}

ChoicePopUp* AddProduct::showBrandPopUp()
{
    return popUp(m_brandPopUp, int(ChoicePopUp::Kind::Brand));
}

ChoicePopUp* AddProduct::addCategoryShowPopUp()
{
    return popUp(m_categoryPopUp, int(ChoicePopUp::Kind::Category));
}

// Run by the constructor and again by save() once a refused name has joined m_nameKeys, so that
// the check is built from the longer list.
void AddProduct::setNameValidator()
{
    m_name->setValidator(validators::firstOf({
        productchecks::required(u"Le nom du produit est requis."_s),
        productchecks::notTaken(m_nameKeys, u"Le nom du produit existe déjà."_s),
    }));
}

// The counterpart for codes: save() calls it again after adding to m_codeKeys, before it checks
// the field.
void AddProduct::setCodeValidator()
{
    m_code->setValidator(validators::firstOf({
        productchecks::required(u"Le code produit est requis."_s),
        productchecks::notTaken(m_codeKeys, u"Nom du produit already exist."_s),
    }));
}

// Answers a choice in the category drop-down: it confirms the name with a toast and shows the
// variation fields that category asks for.
void AddProduct::chooseCategory(const QString& name)
{
    m_category->setValue(name);
    m_app.overlay.showToast(name);
    // Without category data the flags are unknown, so the variation fields stay as they are.
    const RecordList<CategoryModel>* categories = m_app.providers.categoryProvider.data();
    if (categories == nullptr)
        return;
    // Searched from the end, so with two records of the same name the later one decides. If the
    // first Shoes record asks for size and the last for colour, only the colour field shows.
    for (auto it = categories->records.crbegin(); it != categories->records.crend(); ++it) {
        if (it->categoryName == name) {
            setVariations(it->size, it->color, it->weight, it->capacity, it->type, it->warranty);
            return;
        }
    }
    // "General" chosen again without a stored record asks for no variation.
    setVariations(false, false, false, false, false, false);
}

// Shows or hides each variation, then lays the grid out again. Warranty is switched through its
// row, which holds both the number and its unit. The layout step must come last, as it reads the
// visibility set here.
void AddProduct::setVariations(bool size, bool color, bool weight, bool capacity, bool type,
                               bool warranty)
{
    m_size->setVisible(size);
    m_color->setVisible(color);
    m_weight->setVisible(weight);
    m_capacity->setVisible(capacity);
    m_type->setVisible(type);
    m_warrantyRow->setVisible(warranty);
    layOutVariations();
}

// Asks isHidden() rather than isVisible() because the constructor gets here before the form is on
// screen, when isVisible() is false for every field. With size, weight and capacity shown, size
// fills the first line, and weight and capacity share the next.
void AddProduct::layOutVariations()
{
    const QList<QPair<QWidget*, QWidget*>> lines = {
        {m_size, m_color}, {m_weight, m_capacity}, {m_type, m_warrantyRow}};
    // Fields are taken out of their old cells first, since the new layout may give them another
    // place or width. removeWidget() leaves a field's parent and visibility alone, and does
    // nothing on the first run, when the grid is empty.
    for (const auto& [left, right] : lines) {
        m_variationGrid->removeWidget(left);
        m_variationGrid->removeWidget(right);
    }
    // A line with one field shown gives it the whole width. Each variation was shown or hidden
    // by setVariations(), so its own flag is the rule.
    productform::layLines(m_variationGrid, lines,
                          [](const QWidget* field) { return !field->isHidden(); });
    // Equal stretch keeps the two columns the same share of the width, in line with the grids
    // above and below.
    m_variationGrid->setColumnStretch(0, 1);
    m_variationGrid->setColumnStretch(1, 1);
}

// Reads the fields into a record without checking them; save() validates first. Name, code,
// quantity and prices lose their outer spaces, while size, colour, weight, capacity, type and
// manufacturer go in as typed. Quantity and prices remain text.
ProductModel AddProduct::product() const
{
    ProductModel product;
    product.productName = m_name->text().trimmed();
    product.productCategory = m_category->value();
    product.size = m_size->text();
    product.color = m_color->text();
    product.weight = m_weight->text();
    product.capacity = m_capacity->text();
    product.type = m_type->text();
    // The number and its unit are stored as one text, so both widgets are read here.
    product.warranty = productchecks::warrantyText(m_warranty->text(), m_warrantyUnit->value());
    product.brandName = m_brand->value();
    product.productCode = m_code->text().trimmed();
    product.productStock = m_stock->text().trimmed();
    product.productUnit = m_unit->value();
    product.productSalePrice = m_sale->text().trimmed();
    product.productPurchasePrice = m_purchase->text().trimmed();
    product.productWholeSalePrice = m_wholeSale->text().trimmed();
    product.productDealerPrice = m_dealer->text().trimmed();
    product.productManufacturer = m_manufacturer->text();
    product.productPicture = m_picture->pictureAddress();
    // Kept when the switch is off again: the numbers were typed for this product.
    product.serialNumber = m_serials->serials();
    return product;
}

// Gives true once the product is stored, which is before the form closes, and false when a save is
// already running, a field fails its check or the store refuses the record.
QCoro::Task<bool> AddProduct::save()
{
    // The wait below returns to the event loop, so a second click can arrive during it; this flag
    // keeps it from storing the product twice.
    if (m_saving)
        co_return false;
    Form form{m_name, m_warranty, m_code, m_stock, m_purchase, m_sale, m_dealer, m_wholeSale};
    if (!form.validate())
        co_return false;

    // A snapshot taken before the wait. The duplicate handling below uses its name and code, so it
    // marks what was sent even if the fields have changed since.
    ProductModel record = product();
    AppContext& app = m_app;
    QPointer<AddProduct> self(this);
    m_saving = true;
    app.overlay.showBusy(u"Chargement..."_s);
    const Result<QString> stored = co_await app.providers.productRepo.addProduct(record);
    // The form may have been destroyed during the wait. From then on no member may be touched, but
    // the caller still learns whether the product was stored.
    if (self.isNull())
        co_return stored.ok();
    m_saving = false;
    if (!stored) {
        app.overlay.dismiss();
        const Error& error = stored.error();
        // Another till stored the same name or code meanwhile: said under its field.
        if (ProductRepo::isDuplicateName(error)) {
            // The order matters: the key joins the list, the validator is rebuilt with it, and
            // check() then puts the message under the field. Checking first would still pass the
            // name that was just refused.
            m_nameKeys.append(text::duplicateKey(record.productName));
            setNameValidator();
            m_name->check();
        } else if (ProductRepo::isDuplicateCode(error)) {
            m_codeKeys.append(text::duplicateKey(record.productCode));
            setCodeValidator();
            m_code->check();
        } else {
            app.overlay.showMessageBar(error.message);
        }
        co_return false;
    }
    app.overlay.showSuccess(u"Ajouté avec succès"_s, kSuccessMs);
    // Asks for the products again, so that screens using the shared provider can show the new one.
    app.providers.productProvider.refresh();
    // The form is the timer's context, so no call comes if it is destroyed within the 600 ms.
    QTimer::singleShot(kSuccessMs + kCloseAfterMs, this, [this] { closeForm(true); });
    co_return true;
}

// Ends the form once. Both "Annuler" and the timer started by a successful save can get here;
// m_closed lets the first through, so finished is sent a single time.
void AddProduct::closeForm(bool saved)
{
    if (m_closed)
        return;
    m_closed = true;
    // Sent while the form is still in the router. A listener may navigate in response, so the
    // check below pops only if this form is still the current screen; otherwise pop() would remove
    // another one.
    Q_EMIT finished(saved);
    if (m_app.router.current() == this)
        m_app.router.pop();
}

// Drops the result, since save() shows its own messages and closes the form itself.
void AddProduct::onSaveClicked()
{
    QCoro::Task<bool> running = save();
    Q_UNUSED(running) // runs on by itself; it checks that the form still exists
}

} // namespace tq
