/*
 * Builds the two tablet pages for products: a table of the catalogue and a form of add fields with
 * its three small dialogs. On the list page the slot calls refresh(), which copies the provider's
 * records into the table model and then sizes the table to its rows; a click on a cell comes back
 * through showMenu(). The form page lays its fields out in a grid and opens every dialog through
 * one builder, open(). The dialogs share a single flag of the page, so the variation boxes reopen
 * as they were left.
 */
#include "ui/product/tablet_product.h"

#include "model/product_model.h"
#include "provider/provider_scope.h"
#include "ui/customer/party_table.h"
#include "ui/product/product_form_parts.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_picker.h"
#include "ui/shell/provider_slot.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/side_bar_widget.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"
#include "ui/shell/top_bar.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kRowHeight = 52;
// One width for each column, in the order data() and headerData() number them. The eight entries
// match columnCount(), which is kMenuColumn + 1 = 8, so a new column needs a width, a heading and
// a case in data(), and kMenuColumn moved if the menu is to stay last.
constexpr int kWidths[] = {40, 200, 140, 120, 90, 170, 90, 40};
constexpr int kMenuColumn = 7;

} // namespace

// The rows of the tablet list, every product as stored.
class TabletProductModel final : public QAbstractTableModel {
public:
    explicit TabletProductModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
    }

    // Takes the list by value and moves it in. The swap sits between the two reset calls because
    // the view must drop its old indexes before the rows change under it.
    void setProducts(QList<ProductModel> products)
    {
        beginResetModel();
        m_products = std::move(products);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // Table rows have no children, so a valid parent gives 0. refresh() passes an empty index
        // to get the real count.
        return parent.isValid() ? 0 : int(m_products.size());
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : kMenuColumn + 1;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // An invalid index has row -1 and ends here too, before at() would be asked for a row that
        // does not exist.
        if (index.row() < 0 || index.row() >= m_products.size())
            return {};
        const ProductModel& product = m_products.at(index.row());
        if (role == Qt::DecorationRole && index.column() == kMenuColumn)
            return theme::icon(theme::Glyph::MoreVertical, theme::textDark(), 18);
        // Applies to the whole row; the product name in column 1 is the bold one.
        if (role == Qt::FontRole)
            return theme::font(theme::manrope(), 14,
                               index.column() == 1 ? QFont::Bold : QFont::Normal);
        if (role == Qt::ForegroundRole && index.column() == 6)
            return theme::success();
        // Asks data() again for the text of the same cell, so the tooltip follows whatever the
        // display cases return.
        if (role == Qt::ToolTipRole)
            return plaintext::cellToolTip(data(index, Qt::DisplayRole));
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        // The number is the position in the list counted from 1, not something stored: row 0 shows
        // "1", and the numbers shift when the list changes.
        case 0:
            return QString::number(index.row() + 1);
        case 1:
            return product.productName;
        case 2:
            return product.productCategory;
        case 3:
            return product.brandName;
        case 4:
            return product.productStock;
        case 5:
            // A sale price of "1500" and a unit of "Pièce" give "XOF 1500/Pièce"; the stored text
            // goes in unformatted. The outer QString makes the sum a plain string even where
            // string concatenation yields a builder expression, which a QVariant could not take.
            return QString(u"XOF "_s + product.productSalePrice + u'/' + product.productUnit);
        case 6:
            return u"Publié"_s;
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Built once, on the first call. The last heading is empty because the menu column has
        // only an icon, and value() gives an empty string for a section beyond the list where at()
        // would assert.
        static const QStringList headers = {
            u"."_s,        u"Nom de produit"_s, u"Catégorie"_s, u"Marque"_s,
            u"Quantité"_s, u"Prix à l'unité"_s, u"Status"_s,    QString()};
        return headers.value(section);
    }

private:
    QList<ProductModel> m_products;
};

// The model gets the page as its parent because a view does not take ownership of the model it is
// given.
TabletProductScreen::TabletProductScreen(AppContext& app, QWidget* parent)
    : TabletFrame(app, SideBarEntry::Product, parent)
    , m_app(app)
    , m_add(new QPushButton(u" AJOUTER "_s))
    , m_table(new QTableView)
    , m_model(new TabletProductModel(this))
{
    auto* title = new QLabel(u"Liste de produits"_s);
    title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    m_add->setProperty("chip", true);
    m_add->setIcon(theme::icon(theme::Glyph::Add, theme::card(), 16));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFont(theme::font(theme::manrope(), 14, QFont::Bold));
    connect(m_add, &QPushButton::clicked, this,
            [this] { m_app.router.push(u"/mProduct/maddProduct"_s); });

    m_table->setObjectName(u"tabletProductTable"_s);
    m_table->setModel(m_model);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No vertical bar is needed: refresh() fixes the table's height to hold all its rows.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    styleRecordTable(m_table);
    // refresh() multiplies the row count by this same constant, so the two must stay together or
    // the last rows would be cut off. It is set after styleRecordTable(), so this height is the
    // one that stands.
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Runs after setModel(), since the header has no sections to resize until a model gives it
    // columns.
    for (int c = 0; c < int(std::size(kWidths)); ++c)
        m_table->setColumnWidth(c, kWidths[c]);
    connect(m_table, &QTableView::clicked, this, &TabletProductScreen::showMenu);

    ProviderBase& provider = m_app.providers.productProvider;
    // The callback's result tells the slot whether there is anything to show. refresh() does not
    // touch m_slot, so it does not depend on this assignment being done.
    m_slot = new ProviderSlot({&provider}, m_table, [this] { return refresh(); });
    auto* skipped = new SkippedRecordsNote;
    pageLayout()->addWidget(partytable::card(titleWithNote(title, skipped), m_add, m_slot));
    skipped->follow({&provider});
}

TabletProductScreen::~TabletProductScreen() = default;

TabletProductScreen::Shown TabletProductScreen::shown() const
{
    // The page keeps no state of its own for this; the slot is asked each time, with Products as
    // the value for its content.
    return m_slot->shownAs(Shown::Products);
}

QString TabletProductScreen::failureText() const
{
    return m_slot->errorText();
}

bool TabletProductScreen::refresh()
{
    const RecordList<ProductModel>* list = m_app.providers.productProvider.data();
    // Without a list the model is emptied, so rows of an earlier load do not linger. An empty list
    // also gives no rows but still returns true: having no products differs from having no data.
    m_model->setProducts(list != nullptr ? list->records : QList<ProductModel>());
    // An empty catalogue shows the header alone.
    const int scrollBar = m_table->horizontalScrollBar()->sizeHint().height();
    // Must follow setProducts(), as it counts the new rows. Three products take 3 * 52 = 156
    // pixels besides the header, the scroll bar and 4 spare pixels. The bar's height is counted
    // even when it is not showing, so that it does not cover the last row when it appears.
    m_table->setFixedHeight(m_table->horizontalHeader()->sizeHint().height() +
                            m_model->rowCount({}) * kRowHeight + scrollBar + 4);
    return list != nullptr;
}

void TabletProductScreen::showMenu(const QModelIndex& index)
{
    // The table reports clicks on every cell; only the column with the three-dot icon opens a
    // menu.
    if (index.column() != kMenuColumn)
        return;
    auto* menu = new QMenu(this);
    // Each click builds a new menu under the page. Without this attribute the closed ones would
    // pile up until the page itself is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The tablet list offers these entries without acting on them yet.
    menu->addAction(theme::icon(theme::Glyph::Edit, theme::textDark()), u"Modifier"_s);
    menu->addAction(theme::icon(theme::Glyph::Delete, theme::danger()), u"Supprimer"_s);
    menu->addAction(theme::icon(theme::Glyph::Copy, theme::textDark()), u"Partager"_s);
    menu->addAction(theme::icon(theme::Glyph::View, theme::textDark()), u"Aperçu"_s);
    popUpUnder(menu, *m_table, index);
}

TabletAddProduct::TabletAddProduct(AppContext& app, QWidget* parent)
    : TabletFrame(app, SideBarEntry::Product, parent)
    , m_app(app)
    , m_save(new ButtonGlobal(u"Enregistrer"_s, {theme::primary(), 8}, [this] {
        // The pop comes first so that the list is not pushed on top of this form.
        m_app.router.pop();
        m_app.router.push(u"/mProduct"_s);
    }))
{
    auto* card = new QFrame;
    card->setProperty("card", true);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(14);
    auto* heading = new QHBoxLayout;
    auto* title = new QLabel(u"Ajouter le produit"_s);
    title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    auto* trail = new QLabel(u"Ajouter le produit | Produit"_s);
    trail->setProperty("muted", true);
    heading->addWidget(title);
    heading->addStretch(1);
    heading->addWidget(trail);
    column->addLayout(heading);

    // Makes a choice with its plus button; `open` is what that button runs. The label serves twice
    // in the constructor, and the first item is preselected, so `items` must not be empty:
    // constFirst() has nothing to return from an empty list.
    const auto dropDown = [](const QString& label, const QStringList& items,
                             std::function<void()> open) {
        auto* choice = new DropDown(label, label, 55);
        choice->setItems(items);
        choice->setValue(items.constFirst());
        return productform::withAddButton(choice, std::move(open));
    };
    // The order here is the order on the page, left to right and then down. A field put in the
    // middle moves all those after it by one cell.
    const QList<QWidget*> fields = {
        new FormField(u"Nom de produit*"_s, u"Entrez le nom du produit"_s),
        dropDown(u"Catégorie"_s,
                 {u"Accessoires"_s, u"Ordinateur"_s, u"Veste"_s, u"T-shirt"_s, u"Chaussures"_s,
                  u"Fruit"_s},
                 [this] { showPopUp(); }),
        dropDown(u"Marque"_s, {u"Nike"_s, u"Puma"_s, u"Adidas"_s}, [this] { showBrandPopUp(); }),
        new FormField(u"Code produit"_s, u"Entrez le code produit"_s),
        new FormField(u"Stock"_s, u"Entrez le montant du stock"_s),
        dropDown(u"Unité de produit"_s, {u"Kilogramme"_s, u"Mètre"_s, u"Pièce"_s},
                 [this] { showUnitPopUp(); }),
        new FormField(u"Prix de vente"_s, u"Entrez le prix de vente"_s),
        new FormField(u"Prix d'achat"_s, u"Entrer le prix d'achat"_s),
        new FormField(u"Prix bas"_s, u"Entrer le prix de réduction"_s),
        new FormField(u"Prix de gros"_s, u"Saisir le prix"_s),
        new FormField(u"Prix du Marchand"_s, u"Entrez le prix du Marchand"_s),
        new FormField(u"Fabricant"_s, u"Entrez le nom du fabricant"_s),
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(14);
    // Two fields to a row: the unit choice, at index 5, lands in row 5 / 2 = 2 and column 5 % 2 =
    // 1. The twelve fields fill six rows.
    for (int i = 0; i < fields.size(); ++i)
        grid->addWidget(fields.at(i), i / 2, i % 2, Qt::AlignTop);
    // Equal stretch shares spare width evenly between the two columns.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* picture = new PicturePicker(app.overlay);
    column->addWidget(picture, 0, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    // The stretches 2, 4 and 2 give the button about half of the row, centred.
    buttons->addStretch(2);
    buttons->addWidget(m_save, 4);
    buttons->addStretch(2);
    column->addLayout(buttons);
    pageLayout()->addWidget(card);
    pageLayout()->addStretch(1);
}

TabletAddProduct::~TabletAddProduct() = default;

QDialog* TabletAddProduct::showPopUp()
{
    return open(Dialog::Category);
}

QDialog* TabletAddProduct::showBrandPopUp()
{
    return open(Dialog::Brand);
}

QDialog* TabletAddProduct::showUnitPopUp()
{
    return open(Dialog::Unit);
}

// Builds, opens and returns one of the three dialogs. The dialog deletes itself when it closes, so
// a caller must not keep the pointer beyond that.
QDialog* TabletAddProduct::open(Dialog which)
{
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    // Only the unit dialog gives way to a tap outside it.
    if (which == Dialog::Unit)
        dialog->setWindowFlags(Qt::Popup);
    dialog->setAutoFillBackground(true);
    // Two of the heights follow the window as it is now: at 800 pixels the category dialog gets
    // 800 / 1.6 = 500 and the brand dialog 800 / 2.5 = 320. The size is fixed, so a later resize
    // of the window does not change an open dialog.
    const int windowHeight = window()->height();
    dialog->setFixedSize(600, which == Dialog::Category ? int(windowHeight / 1.6)
                              : which == Dialog::Brand  ? int(windowHeight / 2.5)
                                                        : 320);
    const QString title = which == Dialog::Category ? u"Ajouter la catégorie des articles"_s
                          : which == Dialog::Brand  ? u"Ajouter la marque"_s
                                                    : u"Ajouter une unité"_s;
    dialog->setWindowTitle(title);

    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);
    column->addLayout(productform::dialogTitleRow(dialog, title, [dialog] { dialog->reject(); }));
    column->addWidget(dividerLine());
    column->addWidget(new FormField(u"Nom*"_s, u"Nom"_s));
    if (which == Dialog::Unit)
        column->addWidget(new FormField(u"Description"_s, u"Description"_s));
    if (which == Dialog::Category) {
        auto* heading = new QLabel(u"Sélectionner des variations:"_s);
        heading->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
        column->addWidget(heading);
        auto* boxes = new QHBoxLayout;
        boxes->setSpacing(24);
        QList<QCheckBox*> all;
        for (const QString& name :
             {u"Taille"_s, u"Couleur"_s, u"Poids"_s, u"Capacité"_s, u"Type"_s}) {
            auto* box = new QCheckBox(name);
            // Set before the boxes are connected, so showing the kept flag does not count as a
            // change.
            box->setChecked(m_variation);
            all.append(box);
            boxes->addWidget(box);
        }
        boxes->addStretch(1);
        // The five boxes show one flag of the page: ticking any ticks them all.
        for (QCheckBox* box : std::as_const(all)) {
            // The dialog is the context object, so the connection ends with it. The lambda holds
            // its own copy of the list, since `all` is gone once this function returns.
            connect(box, &QCheckBox::toggled, dialog, [this, all](bool checked) {
                m_variation = checked;
                for (QCheckBox* other : all) {
                    // Without the blocker, each box changed here would emit toggled itself and run
                    // this handler again.
                    const QSignalBlocker quiet(other);
                    other->setChecked(checked);
                }
            });
        }
        column->addLayout(boxes);
    }
    // Takes up the spare height of the fixed-size dialog, keeping the buttons at the bottom.
    column->addStretch(1);
    column->addWidget(dividerLine());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = productform::actionButton(u"Annuler"_s, theme::danger());
    QPushButton* submit = productform::actionButton(u"Soumettre"_s, theme::success());
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(submit, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(submit);
    column->addLayout(buttons);
    confirmOnEnter(dialog, submit);
    // open() returns at once, unlike exec(), so the caller gets the dialog while it is still
    // showing.
    dialog->open();
    return dialog;
}

} // namespace tq
