#include "ui/sale/sale_list.h"

#include "provider/provider_scope.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/sale/sale_edit.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kSaleListEntry = 6; // "Ventes"
constexpr int kRowHeight = 48;
constexpr int kWidths[] = {50, 110, 90, 180, 170, 110, 100, 80, 44};

} // namespace

SaleListModel::SaleListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

SaleListModel::~SaleListModel() = default;

void SaleListModel::setSales(QList<SaleTransactionModel> sales)
{
    beginResetModel();
    m_sales = std::move(sales);
    endResetModel();
}

const SaleTransactionModel* SaleListModel::saleAt(int row) const
{
    if (row < 0 || row >= m_sales.size())
        return nullptr;
    return &m_sales.at(m_sales.size() - 1 - row);
}

QString SaleListModel::cellText(const SaleTransactionModel& sale, int column)
{
    switch (column) {
    case Date:
        return sale.purchaseDate.left(10);
    case Invoice:
        return sale.invoiceNumber;
    case Name:
        return sale.customerName;
    case PaymentType:
        return sale.paymentType;
    case Total:
        return sale.totalAmount.toString(Money::Format::Shortest);
    case Due:
        return sale.dueAmount.toString(Money::Format::Shortest);
    case Status: {
        // Sales stored by this program carry the flag; one without it is told by its due.
        const bool paid = sale.isPaid.value_or(sale.dueAmount <= Money());
        return paid ? u"Payé"_s : u"Du"_s;
    }
    default:
        return {};
    }
}

int SaleListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_sales.size());
}

int SaleListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Menu + 1;
}

QVariant SaleListModel::data(const QModelIndex& index, int role) const
{
    const SaleTransactionModel* sale = saleAt(index.row());
    if (sale == nullptr)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (column == Position)
            return QString::number(index.row() + 1);
        return cellText(*sale, column);
    case Qt::DecorationRole:
        if (column == Menu)
            return theme::icon(theme::Glyph::MoreVertical, theme::textDark(), 18);
        return {};
    case Qt::ForegroundRole:
        if (column == Status)
            return cellText(*sale, Status) == u"Payé"_s ? theme::success() : theme::danger();
        return {};
    case Qt::FontRole:
        return theme::font(theme::manrope(), 14,
                           column == Name || column == Status ? QFont::DemiBold : QFont::Normal);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant SaleListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList headers = {
        QString(),    u"Date"_s, u"Facture"_s, u"Nom"_s, u"Type de paiement"_s,
        u"Montant"_s, u"Du"_s,   u"Status"_s,  QString()};
    return headers.value(section);
}

SaleList::SaleList(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_stack(new QStackedLayout(this))
    , m_loading(loadingView())
    , m_failure(failureView(QString()))
{
    setObjectName(u"saleList"_s);
    m_failure->setObjectName(u"saleListFailure"_s);

    auto* title = new QLabel(u"Liste de vente"_s);
    title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    m_skipped = new QLabel;
    m_skipped->setObjectName(u"skippedSales"_s);
    m_skipped->setFont(theme::font(theme::manrope(), 13));
    QPalette warning = m_skipped->palette();
    warning.setColor(QPalette::WindowText, theme::danger());
    m_skipped->setPalette(warning);
    m_skipped->hide();

    m_model = new SaleListModel(this);
    m_table = new QTableView;
    m_table->setObjectName(u"saleTable"_s);
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setStyleSheet(
        u"QTableView { border: none; } QTableView::item { border-bottom: 1px solid %1; "
        "padding: 4px 6px; } QHeaderView::section { padding: 8px 6px; }"_s.arg(
            theme::border().name()));
    QHeaderView* header = m_table->horizontalHeader();
    header->setFont(theme::font(theme::manrope(), 13, QFont::Bold));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    // Every row is as high as the others: the view never measures the rows it does not show.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    int width = 0;
    for (int c = 0; c < int(std::size(kWidths)); ++c) {
        m_table->setColumnWidth(c, kWidths[c]);
        width += kWidths[c];
    }
    header->setSectionResizeMode(SaleListModel::Name, QHeaderView::Stretch);
    m_table->setMinimumWidth(width + 2);
    m_table->setMinimumHeight(header->sizeHint().height() + 4 * kRowHeight);
    connect(m_table, &QTableView::clicked, this, &SaleList::onClicked);

    m_empty = noDataFoundImage(u"Aucune transaction de vente trouvée"_s);
    if (auto* message = m_empty->findChild<QLabel*>(u"noDataMessage"_s))
        message->setFont(theme::font(theme::manrope(), 16, QFont::Bold));

    // The card fills the content area, and the table scrolls inside it under its header.
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 16);
    auto* card = new QFrame;
    card->setObjectName(u"saleListCard"_s);
    card->setProperty("card", true);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(24, 20, 24, 24);
    inside->setSpacing(10);
    inside->addWidget(title);
    inside->addWidget(m_skipped);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color: %1;"_s.arg(theme::border().name()));
    inside->addWidget(divider);
    inside->addWidget(m_table, 1);
    inside->addWidget(m_empty, 1);
    outer->addWidget(card, 1);

    m_frame = new MainFrame(app, kSaleListEntry, content);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
    m_stack->addWidget(m_frame);

    ProviderScope& providers = m_app.providers;
    connect(&providers.transitionProvider, &ProviderBase::changed, this, &SaleList::refresh);
    m_salesWatch = providers.transitionProvider.watch();
    m_profileWatch = providers.profileDetailsProvider.watch();
    refresh();
}

SaleList::~SaleList()
{
    // Letting go of a provider may make it change; this page no longer listens by then.
    disconnect(&m_app.providers.transitionProvider, nullptr, this, nullptr);
    m_salesWatch.reset();
    m_profileWatch.reset();
}

QString SaleList::failureText() const
{
    return m_shown == Shown::Failed ? m_failure->text() : QString();
}

void SaleList::refresh()
{
    const Provider<RecordList<SaleTransactionModel>>& provider = m_app.providers.transitionProvider;
    const RecordList<SaleTransactionModel>* sales = provider.data();
    // While a reload runs the sales already shown stay.
    if (sales == nullptr) {
        if (provider.state() == ProviderBase::State::Error) {
            m_shown = Shown::Failed;
            m_failure->setText(provider.error().message);
            m_stack->setCurrentWidget(m_failure);
        } else {
            m_shown = Shown::Loading;
            m_stack->setCurrentWidget(m_loading);
        }
        m_model->setSales({});
        return;
    }
    m_model->setSales(sales->records);
    m_skipped->setText(u"Ventes illisibles non affichées : %1"_s.arg(sales->skipped));
    m_skipped->setVisible(sales->skipped > 0);
    const bool empty = sales->records.isEmpty();
    m_shown = empty ? Shown::Empty : Shown::Sales;
    m_table->setVisible(!empty);
    m_empty->setVisible(empty);
    m_stack->setCurrentWidget(m_frame);
}

void SaleList::onClicked(const QModelIndex& index)
{
    if (index.column() != SaleListModel::Menu)
        return;
    QMenu* menu = rowMenu(index.row());
    const QRect cell = m_table->visualRect(index);
    menu->popup(m_table->viewport()->mapToGlobal(cell.bottomLeft()));
}

QMenu* SaleList::rowMenu(int row)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* print =
        menu->addAction(theme::icon(theme::Glyph::Print, theme::textDark()), u"Imprimer"_s);
    connect(print, &QAction::triggered, this, [this, row] { openInvoice(row); });
    QAction* edit =
        menu->addAction(theme::icon(theme::Glyph::Edit, theme::textDark()), u"Modifier"_s);
    connect(edit, &QAction::triggered, this, [this, row] { openEdit(row); });
    // Both wait for the shop profile, and follow it while the menu is open.
    const Provider<PersonalInformationModel>& profile = m_app.providers.profileDetailsProvider;
    const auto follow = [&profile, print, edit] {
        const bool loaded = profile.data() != nullptr;
        print->setEnabled(loaded);
        edit->setEnabled(loaded);
    };
    connect(&profile, &ProviderBase::changed, menu, follow);
    follow();
    return menu;
}

QWidget* SaleList::openInvoice(int row)
{
    const SaleTransactionModel* sale = m_model->saleAt(row);
    const PersonalInformationModel* profile = m_app.providers.profileDetailsProvider.data();
    if (sale == nullptr || profile == nullptr)
        return nullptr;
    auto* invoice = new SaleInvoice(m_app, *sale, *profile, false);
    m_app.router.pushPage(invoice);
    return invoice;
}

QWidget* SaleList::openEdit(int row)
{
    const SaleTransactionModel* sale = m_model->saleAt(row);
    if (sale == nullptr || m_app.providers.profileDetailsProvider.data() == nullptr)
        return nullptr;
    auto* edit = new SaleEdit(m_app, *sale);
    m_app.router.pushPage(edit);
    return edit;
}

} // namespace tq
