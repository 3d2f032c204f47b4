/*
 * Shows the catalogue as a table with a search, a button to add a product and a menu on each row.
 * The provider holds the products; refresh(), handed to the ProviderSlot, and setSearchText() both
 * lead to fillTable(), which filters them with shownRows() and gives the model its own copy of the
 * matches. Row numbers therefore refer to the filtered list, not to the provider's. To open the
 * edit form, a row is first turned into the product's key, and the key is looked up in the
 * provider's current list.
 */
#include "ui/product/product_list.h"

#include "provider/provider_scope.h"
#include "ui/customer/party_table.h"
#include "ui/product/add_product.h"
#include "ui/product/edit_product.h"
#include "ui/product/product_checks.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/provider_slot.h"
#include "ui/shell/router.h"
#include "ui/shell/row_record.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// Serves both as the fixed height of the rows and as the factor in fillTable()'s table height, so
// the two cannot drift apart.
constexpr int kRowHeight = 56;
// One width for each column from 0 to kMenuColumn; a new column needs an entry here, in
// headerData() and in data(). They add up to 800, which gives the table a minimum width of 802.
constexpr int kWidths[] = {50, 230, 150, 110, 110, 110, 40};

// Null as long as the provider has no list. The result points into the provider's data, so callers
// fetch it anew each time and do not keep it.
const QList<ProductModel>* productsOf(const AppContext& app)
{
    const auto* list = app.providers.productProvider.data();
    return list != nullptr ? &list->records : nullptr;
}

} // namespace

ProductTableModel::ProductTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

ProductTableModel::~ProductTableModel() = default;

void ProductTableModel::setProducts(QList<ProductModel> products)
{
    // The reset makes the view drop its indexes and read everything again, since both the number
    // and the order of the rows may change.
    beginResetModel();
    m_products = std::move(products);
    endResetModel();
}

// The pointer stays good only until the next setProducts(), which replaces the list it points
// into.
const ProductModel* ProductTableModel::productAt(int row) const
{
    return row >= 0 && row < m_products.size() ? &m_products.at(row) : nullptr;
}

int ProductTableModel::rowCount(const QModelIndex& parent) const
{
    // A cell has no children in a flat table, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_products.size());
}

int ProductTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kMenuColumn + 1;
}

QVariant ProductTableModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1 and ends here as well, which lets the code below use the product
    // without another check.
    const ProductModel* product = productAt(index.row());
    if (product == nullptr)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::ToolTipRole:
        // Asks for the text of the same cell, so the tooltip follows whatever the column displays.
        return plaintext::cellToolTip(data(index, Qt::DisplayRole));
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            // Counts the rows on show, so a search that leaves three products numbers them 1 to 3,
            // whatever their places in the catalogue.
            return QString::number(index.row() + 1);
        case 1:
            return product->productName;
        case 2:
            return product->productCategory;
        case 3:
            return product->productSalePrice;
        case 4:
            return product->productDealerPrice;
        case 5:
            return product->productWholeSalePrice;
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (column == kMenuColumn)
            return theme::icon(theme::Glyph::MoreVertical, theme::textDark(), 18);
        return {};
    case Qt::FontRole:
        return theme::font(theme::manrope(), 14, column == 1 ? QFont::Bold : QFont::Normal);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must match the columns in data(): the sale price stands under "Détaillant", the
    // dealer price under "Marchand" and the wholesale price under "Grossiste".
    static const QStringList headers = {QString(),       u"Nom de produit"_s, u"Catégorie"_s,
                                        u"Détaillant"_s, u"Marchand"_s,       u"Grossiste"_s,
                                        QString()};
    // value() gives an empty string for a section outside the list, where at() would assert.
    return headers.value(section);
}

Product::Product(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    auto* title = new QLabel(u"Liste de produits"_s);
    title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    m_add = new QPushButton(u" Ajouter le produit "_s);
    m_add->setProperty("chip", true);
    m_add->setIcon(theme::icon(theme::Glyph::Add, theme::card(), 16));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFont(theme::font(theme::manrope(), 14, QFont::Bold));
    connect(m_add, &QPushButton::clicked, this, [this] { openAdd(); });

    m_model = new ProductTableModel(this);
    m_table = new QTableView;
    m_table->setObjectName(u"productTable"_s);
    m_table->setModel(m_model);
    // Both scroll bars can be off because fillTable() makes the table as tall as all its rows.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(true);
    styleRecordTable(m_table);
    QHeaderView* header = m_table->horizontalHeader();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    int width = 0;
    for (int c = 0; c < int(std::size(kWidths)); ++c) {
        m_table->setColumnWidth(c, kWidths[c]);
        width += kWidths[c];
    }
    // The name takes what the card has beyond the other columns.
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->setMinimumWidth(width + 2);
    // Stays hidden until fillTable() has at least one row to show.
    m_table->hide();
    connect(m_table, &QTableView::clicked, this, &Product::onClicked);

    auto* body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_body->addWidget(m_table);

    MainFrame::Options options;
    options.showSearch = true;
    options.onSearch = [this](const QString& text) {
        setSearchText(text);
    };
    ProviderBase& provider = m_app.providers.productProvider;
    // The slot gets refresh() as a callback, whose result tells it whether there are products to
    // show.
    m_slot = new ProviderSlot({&provider}, body, [this] { return refresh(); });
    auto* skipped = new SkippedRecordsNote;
    skipped->follow({&provider});
    m_frame = new MainFrame(app, SideBarEntry::Product,
                            partytable::card(titleWithNote(title, skipped), m_add, m_slot), options,
                            this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

Product::~Product() = default;

QList<int> Product::shownRows(const QList<ProductModel>& products, const QString& search)
{
    QList<int> rows;
    for (int i = 0; i < products.size(); ++i) {
        if (productchecks::matchesSearch(products.at(i), search))
            rows.append(i);
    }
    return rows;
}

Product::Shown Product::shown() const
{
    return m_slot->shownAs(Shown::Products);
}

QString Product::failureText() const
{
    return m_slot->errorText();
}

QStringList Product::productNameList() const
{
    // Reads the provider and not the table model, so a name hidden by the current search still
    // counts as taken in the add form.
    const QList<ProductModel>* products = productsOf(m_app);
    return products != nullptr ? productchecks::nameKeys(*products) : QStringList();
}

QStringList Product::productCodeList() const
{
    const QList<ProductModel>* products = productsOf(m_app);
    return products != nullptr ? productchecks::codeKeys(*products) : QStringList();
}

void Product::setSearchText(const QString& text)
{
    // The text is kept even when no products are on show; the next refresh() that finds some
    // applies it through fillTable().
    m_search = text;
    if (shown() == Shown::Products)
        fillTable();
}

bool Product::refresh()
{
    // While a reload runs the products already shown stay.
    if (productsOf(m_app) != nullptr) {
        fillTable();
        return true;
    }
    // Without data, both the rows and any "nothing found" picture of an earlier state have to go.
    partytable::drop(m_body, m_empty);
    m_table->hide();
    m_model->setProducts({});
    return false;
}

void Product::fillTable()
{
    // The old picture goes first, as a new one is made below whenever nothing matches; otherwise
    // repeated searches would stack them up.
    partytable::drop(m_body, m_empty);
    QList<ProductModel> shown;
    if (const QList<ProductModel>* products = productsOf(m_app)) {
        for (int row : shownRows(*products, m_search))
            shown.append(products->at(row));
    }
    // The count has to be taken before the list is moved into the model, since the moved list can
    // no longer be relied on.
    const int rows = int(shown.size());
    m_model->setProducts(std::move(shown));
    if (rows == 0) {
        m_table->hide();
        m_empty = noDataFoundImage(u"Aucun produit trouvé"_s);
        m_body->addWidget(m_empty);
        return;
    }
    // Three rows give the header's height plus 3 * 56 + 2, that is 170 pixels more than the
    // header.
    m_table->setFixedHeight(m_table->horizontalHeader()->sizeHint().height() + rows * kRowHeight +
                            2);
    m_table->show();
}

void Product::onClicked(const QModelIndex& index)
{
    // Clicks on the other columns do nothing; only the one with the dots opens the menu.
    if (index.column() != ProductTableModel::kMenuColumn)
        return;
    popUpUnder(rowMenu(index.row()), *m_table, index);
}

QMenu* Product::rowMenu(int row)
{
    auto* menu = new QMenu(this);
    // A new menu is built for each click, so it deletes itself on closing instead of piling up
    // under the page.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* edit =
        menu->addAction(theme::icon(theme::Glyph::Edit, theme::textDark()), u"Modifier"_s);
    // The key is taken now and not when the entry is chosen: a reload or a search while the menu
    // is open could put another product in this row.
    const QString key = rowrecord::keyOf(m_model->productAt(row));
    connect(edit, &QAction::triggered, this, [this, key] { openEditFor(key); });
    return menu;
}

QWidget* Product::openAdd()
{
    // The form receives the name and code lists as they are now, built from the whole catalogue.
    auto* form = new AddProduct(m_app, productNameList(), productCodeList(), SideBarEntry::Product);
    m_app.router.pushPage(form);
    return form;
}

QWidget* Product::openEdit(int row)
{
    return openEditFor(rowrecord::keyOf(m_model->productAt(row)));
}

QWidget* Product::openEditFor(const QString& key)
{
    const QList<ProductModel>* products = productsOf(m_app);
    const ProductModel* product = rowrecord::findOrReport(m_app.overlay, products, key);
    // The product may have gone since its key was taken. Returning here also guards the use of the
    // list below.
    if (product == nullptr)
        return nullptr;
    // The edited record is left out by its key, so that its own name stays free to it.
    auto* form =
        new EditProduct(m_app, *product, productchecks::nameKeys(*products, product->storeKey));
    m_app.router.pushPage(form);
    return form;
}

} // namespace tq
