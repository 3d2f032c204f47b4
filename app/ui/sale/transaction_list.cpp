#include "ui/sale/transaction_list.h"

#include "provider/provider_scope.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QFontMetrics>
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

constexpr int kLineHeight = 20;
// Within the 840 of a narrow window's content area; the name takes what a wider one adds.
constexpr int kWidths[] = {34, 100, 70, 114, 130, 96, 90, 66, 36};

} // namespace

TransactionListModelBase::TransactionListModelBase(QString dueHeader, QString unpaid,
                                                   QObject* parent)
    : QAbstractTableModel(parent)
    , m_dueHeader(std::move(dueHeader))
    , m_unpaid(std::move(unpaid))
{
}

TransactionListModelBase::~TransactionListModelBase() = default;

QString TransactionListModelBase::status(std::optional<bool> isPaid, Money due,
                                         const QString& unpaid)
{
    // Records stored by this program carry the flag; one without it is told by its due.
    return isPaid.value_or(due <= Money()) ? u"Payé"_s : unpaid;
}

int TransactionListModelBase::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Menu + 1;
}

QVariant TransactionListModelBase::data(const QModelIndex& index, int role) const
{
    const int column = index.column();
    const std::optional<QString> text = textAt(index.row(), column);
    if (!text)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return *text;
    case Qt::ToolTipRole:
        return column == Position ? *text : plaintext::toolTip(*text);
    case Qt::DecorationRole:
        if (column == Menu)
            return theme::icon(theme::Glyph::MoreVertical, theme::textDark(), 18);
        return {};
    case Qt::ForegroundRole:
        if (column == Status)
            return *text == u"Payé"_s ? theme::success() : theme::danger();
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

QVariant TransactionListModelBase::headerData(int section, Qt::Orientation orientation,
                                              int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const QStringList headers = {
        QString(),    u"Date"_s,   u"Facture"_s, u"Nom"_s, u"Type de paiement"_s,
        u"Montant"_s, m_dueHeader, u"Status"_s,  QString()};
    return headers.value(section);
}

TransactionList::TransactionList(AppContext& app, const TransactionListTexts& texts,
                                 TransactionListModelBase* model, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_texts(texts)
    , m_rows(model)
    , m_stack(new QStackedLayout)
    , m_loading(loadingView())
    , m_failure(failureView(QString()))
{
    const QString name = texts.objectName;
    setObjectName(name);
    m_failure->setObjectName(name + u"Failure"_s);

    auto* title = new QLabel(texts.title);
    title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    m_skipped = new QLabel;
    m_skipped->setObjectName(name + u"Skipped"_s);
    m_skipped->setFont(theme::font(theme::manrope(), 13));
    QPalette warning = m_skipped->palette();
    warning.setColor(QPalette::WindowText, theme::danger());
    m_skipped->setPalette(warning);
    m_skipped->hide();

    model->setParent(this);
    m_table = new QTableView;
    m_table->setObjectName(name + u"Table"_s);
    m_table->setModel(model);
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    // A wrapped cell is cut on its last line.
    m_table->setWordWrap(texts.cellLines > 1);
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
    const int rowHeight = 28 + kLineHeight * std::max(1, texts.cellLines);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    int width = 0;
    for (int c = 0; c < int(std::size(kWidths)); ++c) {
        m_table->setColumnWidth(c, kWidths[c]);
        width += kWidths[c];
    }
    header->setSectionResizeMode(TransactionListModelBase::Name, QHeaderView::Stretch);
    if (texts.cellLines > 1) {
        // The cells keep 6 pixels of padding at each side and the view 3 more.
        m_table->setItemDelegateForColumn(TransactionListModelBase::Name,
                                          new WrappedCellDelegate(9, m_table));
        connect(header, &QHeaderView::sectionResized, this, [this](int column) {
            if (column == TransactionListModelBase::Name)
                growRows();
        });
    }
    m_table->setMinimumWidth(width + 2);
    m_table->setMinimumHeight(header->sizeHint().height() + 4 * rowHeight);
    connect(m_table, &QTableView::clicked, this, &TransactionList::onClicked);

    m_empty = noDataFoundImage(texts.empty);
    if (auto* message = m_empty->findChild<QLabel*>(u"noDataMessage"_s))
        message->setFont(theme::font(theme::manrope(), 16, QFont::Bold));

    // The card fills the content area, and the table scrolls inside it under its header.
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 16);
    auto* card = new QFrame;
    card->setObjectName(name + u"Card"_s);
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
    // The records, or in their place the progress indicator or the failure: the frame stays
    // whatever the read gives, so that the owner can always leave the page.
    m_recordsView = new QWidget;
    auto* shown = new QVBoxLayout(m_recordsView);
    shown->setContentsMargins(0, 0, 0, 0);
    shown->addWidget(m_table, 1);
    shown->addWidget(m_empty, 1);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
    m_stack->addWidget(m_recordsView);
    inside->addLayout(m_stack, 1);
    outer->addWidget(card, 1);

    m_frame = new MainFrame(app, texts.sideBarEntry, content);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_frame);
    m_profileWatch = m_app.providers.profileDetailsProvider.watch();
}

TransactionList::~TransactionList()
{
    // Letting go of a provider may make it change; this page no longer listens by then.
    if (m_records != nullptr)
        disconnect(m_records, nullptr, this, nullptr);
    m_recordsWatch.reset();
    m_profileWatch.reset();
}

QString TransactionList::failureText() const
{
    return m_shown == Shown::Failed ? m_failure->text() : QString();
}

bool TransactionList::profileLoaded() const
{
    return m_app.providers.profileDetailsProvider.data() != nullptr;
}

void TransactionList::reportGone() const
{
    rowrecord::reportGone(m_app.overlay);
}

void TransactionList::showPending(const ProviderBase& provider)
{
    if (provider.state() == ProviderBase::State::Error) {
        m_shown = Shown::Failed;
        m_failure->setText(provider.error().message);
        m_stack->setCurrentWidget(m_failure);
    } else {
        m_shown = Shown::Loading;
        m_stack->setCurrentWidget(m_loading);
    }
}

void TransactionList::showLoaded(bool empty, int skipped)
{
    m_skipped->setText(m_texts.skipped.arg(skipped));
    m_skipped->setVisible(skipped > 0);
    m_shown = empty ? Shown::Empty : Shown::Records;
    // The position column fits its widest number (row 1,000 and on), and the amounts' columns
    // their widest amount; the name gives the room.
    const QAbstractItemModel* model = m_table->model();
    if (const int rows = model->rowCount(); rows > 0) {
        const int position = TransactionListModelBase::Position;
        const int needed = positionColumnWidth(*m_table, model->index(rows - 1, position), rows);
        m_table->setColumnWidth(position, qMax(kWidths[position], needed));
        for (const int column : {TransactionListModelBase::Total, TransactionListModelBase::Due})
            m_table->setColumnWidth(column,
                                    qMax(kWidths[column], widestCellWidth(*m_table, column)));
    }
    m_table->setVisible(!empty);
    m_empty->setVisible(empty);
    m_stack->setCurrentWidget(m_recordsView);
    // The rows came anew: none is grown any longer.
    for (auto it = m_grown.cbegin(); it != m_grown.cend(); ++it) {
        if (it.key() < model->rowCount())
            m_table->verticalHeader()->resizeSection(
                it.key(), m_table->verticalHeader()->defaultSectionSize());
    }
    m_grown.clear();
    m_grownWidth = -1;
    growRows();
}

void TransactionList::growRows()
{
    if (m_texts.cellLines <= 1)
        return;
    const int name = TransactionListModelBase::Name;
    // The cells keep 6 pixels of padding at each side and the view 3 more.
    const int width = m_table->columnWidth(name) - 18;
    const QAbstractItemModel* model = m_table->model();
    if (width == m_grownWidth || width <= 0)
        return;
    m_grownWidth = width;
    QHeaderView* rows = m_table->verticalHeader();
    const int base = rows->defaultSectionSize();
    QHash<int, int> grown;
    QHash<QString, int> heights; // a name → the height of its lines and the padding
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, name);
        const QString text = index.data().toString();
        auto height = heights.constFind(text);
        if (height == heights.cend()) {
            const QVariant font = index.data(Qt::FontRole);
            // With the 28 of padding every row has.
            height = heights.insert(
                text, WrappedCellDelegate::linesHeight(
                          text, font.isValid() ? font.value<QFont>() : m_table->font(), width, 0) +
                          28);
        }
        if (*height > base)
            grown.insert(row, *height);
    }
    for (auto it = m_grown.cbegin(); it != m_grown.cend(); ++it) {
        if (!grown.contains(it.key()) && it.key() < model->rowCount())
            rows->resizeSection(it.key(), base);
    }
    for (auto it = grown.cbegin(); it != grown.cend(); ++it) {
        if (m_grown.value(it.key(), base) != it.value())
            rows->resizeSection(it.key(), it.value());
    }
    m_grown = std::move(grown);
}

void TransactionList::onClicked(const QModelIndex& index)
{
    if (index.column() != TransactionListModelBase::Menu)
        return;
    QMenu* menu = rowMenu(index.row());
    const QRect cell = m_table->visualRect(index);
    menu->popup(m_table->viewport()->mapToGlobal(cell.bottomLeft()));
}

QMenu* TransactionList::rowMenu(int row)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString key = m_rows->keyAt(row);
    QAction* print =
        menu->addAction(theme::icon(theme::Glyph::Print, theme::textDark()), u"Imprimer"_s);
    connect(print, &QAction::triggered, this, [this, key] { openInvoiceFor(key); });
    QAction* edit =
        menu->addAction(theme::icon(theme::Glyph::Edit, theme::textDark()), u"Modifier"_s);
    connect(edit, &QAction::triggered, this, [this, key] { openEditFor(key); });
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

} // namespace tq
