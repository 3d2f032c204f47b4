/*
 * Shows a stored product in a form, works out which values differ from the record and writes just
 * those. The constructor fills the fields from m_product, a constant copy that later serves as the
 * "before" side of each comparison. Saving validates the form, builds the change with edit(),
 * awaits the repository and then refreshes the product list and goes back to it. The page may be
 * destroyed during that wait, so what follows it goes through a guarded pointer and a local
 * reference to the context.
 */
#include "ui/product/edit_product.h"

#include "core/text.h"
#include "provider/provider_scope.h"
#include "ui/product/product_checks.h"
#include "ui/product/product_form_parts.h"
#include "ui/product/serial_number_box.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/overlay.h"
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
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The success message gets 500 ms, and save() leaves the page 100 ms after that, 600 ms in all
// after the store has answered.
constexpr int kSuccessMs = 500;
constexpr int kCloseAfterMs = 100;

// For values this page shows but does not change: category, brand, code, stock and unit. edit()
// reads none of these fields, so making one writable also needs a line there.
FormField* readOnly(const QString& label, const QString& hint, const QString& value)
{
    auto* field = new FormField(label, hint);
    field->setText(value);
    field->setReadOnly(true);
    return field;
}

FormField* filled(const QString& label, const QString& hint, const QString& value)
{
    auto* field = new FormField(label, hint);
    field->setText(value);
    return field;
}

} // namespace

// The members are initialised in the order of their declaration, so m_product is ready before the
// fields that read it. They must read m_product and not the parameter `product`, which has been
// moved from by then.
EditProduct::EditProduct(AppContext& app, ProductModel product, QStringList productNameList,
                         QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_product(std::move(product))
    , m_nameKeys(std::move(productNameList))
    , m_name(filled(u"Nom du produit*"_s, u"Entrez le nom du produit"_s, m_product.productName))
    , m_category(readOnly(u"Catégorie de produit"_s, QString(), m_product.productCategory))
    , m_size(filled(u"Taille du produit"_s, u"Entrez la taille du produit"_s, m_product.size))
    , m_color(filled(u"Couleur du produit"_s, u"Entrez la couleur du produit"_s, m_product.color))
    , m_weight(filled(u"Poids du produit"_s, u"Entrez le poids du produit"_s, m_product.weight))
    , m_capacity(
          filled(u"Capacité du produit"_s, u"Entrez la capacité du produit"_s, m_product.capacity))
    , m_type(filled(u"Type de produit"_s, u"Entrez le type de produit"_s, m_product.type))
    , m_warranty(new FormField(u"Garantie"_s, u"Entrez la garantie"_s))
    , m_warrantyUnit(new DropDown(u"Garantie"_s, u"Temps de garantie"_s, 60))
    , m_warrantyRow(new QWidget)
    , m_brand(
          readOnly(u"Marque"_s, u"Entrez le nom de la marque du produit"_s, m_product.brandName))
    , m_code(readOnly(u"Code produit*"_s, u"Entrer le code produit"_s, m_product.productCode))
    , m_stock(readOnly(u"Quantité*"_s, u"Entrez la quantité de produit"_s, m_product.productStock))
    , m_unit(readOnly(u"Unité du produit"_s, u"Entre l'unité du produit"_s, m_product.productUnit))
    , m_purchase(
          filled(u"Prix d'achat *"_s, u"Entrer le prix d'achat"_s, m_product.productPurchasePrice))
    , m_sale(filled(u"Prix de vente*"_s, u"Entrez le prix de vente"_s, m_product.productSalePrice))
    , m_dealer(filled(u"Prix du marchand"_s, u"Entrez le prix du marchand"_s,
                      m_product.productDealerPrice))
    , m_wholeSale(
          filled(u"Prix en gros"_s, u"Entrez le prix en gros"_s, m_product.productWholeSalePrice))
    , m_manufacturer(
          filled(u"Fabricant"_s, u"Entrez le nom du fabricant"_s, m_product.productManufacturer))
    , m_serialSwitch(new QCheckBox)
    , m_serials(new SerialNumberBox(app.overlay, 170))
    , m_picture(new PicturePicker(app.overlay))
    , m_cancel(
          new ButtonGlobalWithoutIcon(u"Annuler"_s, {theme::danger(), 8}, [this] { cancel(); }))
    , m_save(new ButtonGlobalWithoutIcon(u"Mettre à jour"_s, {theme::success(), 8},
                                         [this] { onSaveClicked(); }))
{
    setObjectName(u"editProduct"_s);
    // The record keeps the warranty as one text, while the form shows a number and a unit.
    // splitWarranty() takes it apart here, and edit() joins the parts again with warrantyText().
    const productchecks::WarrantyParts warranty = productchecks::splitWarranty(m_product.warranty);
    m_warranty->setText(warranty.number);
    m_warrantyUnit->setItems(productchecks::warrantyUnits());
    m_warrantyUnit->setValue(warranty.unit);
    m_warrantyUnit->setFixedWidth(200);
    m_code->lineEdit()->addAction(theme::icon(theme::Glyph::Barcode, theme::textMuted()),
                                  QLineEdit::TrailingPosition);
    m_serials->setSerials(m_product.serialNumber);
    // The switch starts on just when the record has serial numbers. The box's visibility is set by
    // hand on the next line because toggled() is connected only afterwards.
    m_serialSwitch->setChecked(!m_product.serialNumber.isEmpty());
    m_serials->setVisible(m_serialSwitch->isChecked());
    connect(m_serialSwitch, &QCheckBox::toggled, m_serials, &QWidget::setVisible);

    setNameValidator();
    // The warranty, the dealer price and the wholesale price use the optional rules; the name and
    // the purchase and sale prices also have a required rule, listed first so that an empty field
    // gets its own message. A field given a validator here must also be listed in the Form in
    // save().
    m_warranty->setValidator(productchecks::optionalWarranty(u"Entrez la garantie en nombre."_s));
    m_purchase->setValidator(validators::firstOf({
        productchecks::required(u"Le prix d'achat du produit est requis."_s),
        productchecks::price(u"Entrez le prix d'achat"_s),
    }));
    m_sale->setValidator(validators::firstOf({
        productchecks::required(u"Le prix de vente est requis."_s),
        productchecks::price(u"Entrez le prix de vente."_s),
    }));
    m_dealer->setValidator(productchecks::optionalPrice(u"Entrez le prix en nombre."_s));
    m_wholeSale->setValidator(productchecks::optionalPrice(u"Entrez le prix en gros."_s));

    productform::layWarrantyRow(m_warrantyRow, m_warranty, m_warrantyUnit);

    // A variation shows only when the record has one; emptied by the user, it stays.
    QList<QWidget*> hidden;
    // Pairs each variation with its stored text. A record with a size but no colour puts only
    // m_color of those two in `hidden`. The warranty is listed by its row, so its number and unit
    // are shown or left out together.
    for (const auto& [field, stored] : std::initializer_list<QPair<QWidget*, const QString*>>{
             {m_size, &m_product.size},
             {m_color, &m_product.color},
             {m_weight, &m_product.weight},
             {m_capacity, &m_product.capacity},
             {m_type, &m_product.type},
             {m_warrantyRow, &m_product.warranty}}) {
        if (stored->isEmpty())
            hidden.append(field);
    }

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 16);
    column->setSpacing(16);
    auto* title = new QLabel(u"Mettre à jour le produit"_s);
    title->setFont(theme::font(theme::manrope(), 20, QFont::Bold));
    column->addWidget(title);

    QFrame* formPanel = productform::panel();
    auto* form = new QVBoxLayout(formPanel);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(14);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(14);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Each pair is one line of the grid, left and right; the manufacturer has no partner, hence
    // the nullptr. Fields in `hidden` are filtered out by the predicate given to layLines() below.
    const QList<QPair<QWidget*, QWidget*>> lines = {
        {m_name, m_category},    {m_size, m_color},       {m_weight, m_capacity},
        {m_type, m_warrantyRow}, {m_brand, m_code},       {m_stock, m_unit},
        {m_purchase, m_sale},    {m_dealer, m_wholeSale}, {m_manufacturer, nullptr},
    };
    form->addLayout(grid);
    // Decided by the record, not by the widgets: a field without a parent yet counts as hidden.
    productform::layLines(grid, lines, [&hidden](const QWidget* field) {
        return std::find(hidden.cbegin(), hidden.cend(), field) == hidden.cend();
    });

    auto* serialLine = new QHBoxLayout;
    auto* serialCaption = new QLabel(u"Saisissez le numéro de série du produit:"_s);
    serialCaption->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
    serialLine->addWidget(serialCaption);
    serialLine->addWidget(m_serialSwitch);
    serialLine->addStretch(1);
    form->addLayout(serialLine);
    form->addWidget(m_serials);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    // The buttons take 108 + 20 + 216 = 344 pixels, and the equal stretches on both sides keep
    // them in the middle.
    m_cancel->setFixedWidth(108);
    m_save->setFixedWidth(216);
    form->addLayout(buttons);
    form->addStretch(1);

    QFrame* picturePanel = productform::panel();
    auto* pictureColumn = new QVBoxLayout(picturePanel);
    pictureColumn->setContentsMargins(24, 24, 24, 24);
    // The picker gets the stored address first, then the picture is loaded without holding up the
    // constructor. edit() does not read the picker, so nothing done to it becomes part of the
    // change.
    m_picture->setPictureAddress(m_product.productPicture);
    QCoro::Task<void> picture =
        productform::showStoredPicture(app.pictures, m_picture, m_product.productPicture);
    Q_UNUSED(picture) // runs on by itself; it checks that the picker still exists
    pictureColumn->addWidget(m_picture);
    pictureColumn->addStretch(1);

    auto* panels = new QHBoxLayout;
    panels->setSpacing(16);
    // Stretch 4 to 2: of 1200 pixels left after the spacing, the form gets about 800 and the
    // picture 400, as far as their minimum sizes allow.
    panels->addWidget(formPanel, 4);
    panels->addWidget(picturePanel, 2, Qt::AlignTop);
    column->addLayout(panels);
    column->addStretch(1);

    m_frame = new MainFrame(app, SideBarEntry::Product, content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

EditProduct::~EditProduct() = default;

// Called again whenever m_nameKeys grows, so that the rule is built from the longer list. The
// product's own name must not be among the keys, or an unchanged name would be refused.
void EditProduct::setNameValidator()
{
    m_name->setValidator(validators::firstOf({
        productchecks::required(u"Le nom du produit est requis."_s),
        productchecks::notTaken(m_nameKeys, u"Nom du produit existe déjà."_s),
    }));
}

// Compares the fields with m_product and changes nothing, so it may be called at any time. An
// untouched form gives the store key with no fields, apart from a stored name or price that
// trimming alters.
ProductEdit EditProduct::edit() const
{
    ProductEdit edit;
    edit.storeKey = m_product.storeKey;
    // Appends a key only when the value differs. A sale price stored as "100" and typed as "120 "
    // is trimmed to "120" and appended; typed as "100 " it equals the record and is left out. The
    // name and prices are trimmed by the calls below, the other texts are compared as typed.
    const auto put = [&edit](const QString& key, const QString& before, const QString& after) {
        if (after != before)
            edit.fields.append({key, after});
    };
    put(u"productName"_s, m_product.productName, m_name->text().trimmed());
    put(u"size"_s, m_product.size, m_size->text());
    put(u"color"_s, m_product.color, m_color->text());
    put(u"weight"_s, m_product.weight, m_weight->text());
    put(u"capacity"_s, m_product.capacity, m_capacity->text());
    put(u"type"_s, m_product.type, m_type->text());
    // The warranty as the form opened it counts as unchanged, however it was stored.
    const productchecks::WarrantyParts opened = productchecks::splitWarranty(m_product.warranty);
    const QString warranty =
        productchecks::warrantyText(m_warranty->text(), m_warrantyUnit->value());
    // Both sides are built by warrantyText(), so a stored spelling that differs from the form's
    // own is not taken for an edit. Comparing with the raw record alone would rewrite such a
    // warranty on each save.
    if (warranty != productchecks::warrantyText(opened.number, opened.unit))
        put(u"warranty"_s, m_product.warranty, warranty);
    put(u"productSalePrice"_s, m_product.productSalePrice, m_sale->text().trimmed());
    put(u"productPurchasePrice"_s, m_product.productPurchasePrice, m_purchase->text().trimmed());
    put(u"productWholeSalePrice"_s, m_product.productWholeSalePrice, m_wholeSale->text().trimmed());
    put(u"productDealerPrice"_s, m_product.productDealerPrice, m_dealer->text().trimmed());
    put(u"productManufacturer"_s, m_product.productManufacturer, m_manufacturer->text());
    // Serial numbers travel as additions and removals against the record, not as a whole new list.
    const productform::SerialChanges serials =
        productform::serialChanges(m_product.serialNumber, m_serials->serials());
    edit.addedSerials = serials.added;
    edit.removedSerials = serials.removed;
    return edit;
}

// Returns false while another save runs, when a field is invalid or when the store refuses; in the
// last two cases the form stays open with what was typed.
QCoro::Task<bool> EditProduct::save()
{
    if (m_saving)
        co_return false;
    // Lists the six fields that have a validator; the others accept what is typed or are
    // read-only.
    Form form{m_name, m_warranty, m_purchase, m_sale, m_dealer, m_wholeSale};
    if (!form.validate())
        co_return false;

    // The change is fixed before the wait, so what is typed while the store works is not part of
    // this write. `app` is a local reference because m_app cannot be reached once the page is
    // destroyed.
    ProductEdit change = edit();
    AppContext& app = m_app;
    QPointer<EditProduct> self(this);
    m_saving = true;
    app.overlay.showBusy(u"Chargement..."_s);
    const Result<Done> stored = co_await app.providers.productRepo.updateProduct(change);
    if (self)
        self->m_saving = false;
    if (!stored) {
        app.overlay.dismiss();
        // A duplicate name is shown at the field, which needs the page to exist. If the page is
        // gone, or for another error, the message bar tells the user instead.
        if (self && ProductRepo::isDuplicateName(stored.error())) {
            // Another till gave that name to a product meanwhile.
            self->m_nameKeys.append(text::duplicateKey(self->m_name->text().trimmed()));
            self->setNameValidator();
            self->m_name->check();
        } else {
            app.overlay.showMessageBar(stored.error().message);
        }
        co_return false;
    }
    app.overlay.showSuccess(u"Ajouté avec succès"_s, kSuccessMs);
    // The list is refreshed even when the page has been closed meanwhile, since the store has
    // changed either way.
    app.providers.productProvider.refresh();
    if (self) {
        // The page is the timer's context object, so if it is destroyed within the 600 ms the call
        // is dropped and the user is not pulled away from where they went.
        QTimer::singleShot(kSuccessMs + kCloseAfterMs, self.data(),
                           [&app] { app.router.openFromSidebar(u"/product"_s); });
    }
    co_return true;
}

// Pops only while this page is the router's current one; otherwise the call would close whatever
// page is on top.
void EditProduct::cancel()
{
    if (m_app.router.current() == this)
        m_app.router.pop();
}

// A click has no use for the result of save(): the user sees the outcome in the overlay or at the
// field.
void EditProduct::onSaveClicked()
{
    QCoro::Task<bool> running = save();
    Q_UNUSED(running) // runs on by itself; it checks that the form still exists
}

} // namespace tq
