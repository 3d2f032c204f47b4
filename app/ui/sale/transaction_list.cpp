#include "ui/sale/transaction_list.h"

#include "provider/provider_scope.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/row_record.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kLineHeight = 20;
// A cell keeps 6 pixels of padding at each side and the view 3 more.
constexpr int kCellInset = 9;

// How a column takes its width: its least width, or more for a wider text.
enum class Fit {
    Fixed,
    Positions, // as its widest number
    Amounts,   // as its widest amount
    Rest,      // the room a wider window adds; its cells wrap in a list of several lines
};

// What a cell is made from.
struct Cell {
    const TransactionFields& fields;
    int row; // 0 the newest
    const TransactionListTexts& texts;
};

// One column of the lists. The least widths stay within the 840 of a narrow window's content
// area.
struct ListColumn {
    QString (*heading)(const TransactionListTexts&);
    int width;
    Fit fit;
    // The cell's text; an amount column's is its amount in its shortest form.
    QString (*text)(const Cell&) = nullptr;
    Money (*amount)(const TransactionFields&) = nullptr;
    // Null: the table's colour.
    QColor (*colour)(const TransactionFields&) = nullptr;
    QFont::Weight weight = QFont::Normal;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool menu = false; // the row menu's: its cells show the menu's glyph
};

QString noHeading(const TransactionListTexts&)
{
    return {};
}

const ListColumn kColumns[] = {
    {.heading = noHeading,
     .width = 34,
     .fit = Fit::Positions,
     .text =
         [](const Cell& cell) {
             return QString::number(cell.row + 1);
         }},
    {.heading = [](const TransactionListTexts&) { return u"Date"_s; },
     .width = 100,
     .fit = Fit::Fixed,
     .text =
         [](const Cell& cell) {
             return cell.fields.date.left(10);
         }},
    {.heading = [](const TransactionListTexts&) { return u"Facture"_s; },
     .width = 70,
     .fit = Fit::Fixed,
     .text =
         [](const Cell& cell) {
             return cell.fields.invoice;
         }},
    {.heading = [](const TransactionListTexts&) { return u"Nom"_s; },
     .width = 114,
     .fit = Fit::Rest,
     .text = [](const Cell& cell) { return cell.fields.name; },
     .weight = QFont::DemiBold},
    {.heading = [](const TransactionListTexts&) { return u"Type de paiement"_s; },
     .width = 130,
     .fit = Fit::Fixed,
     .text =
         [](const Cell& cell) {
             return cell.fields.paymentType;
         }},
    {.heading = [](const TransactionListTexts&) { return u"Montant"_s; },
     .width = 96,
     .fit = Fit::Amounts,
     .amount =
         [](const TransactionFields& fields) {
             return fields.total;
         }},
    {.heading = [](const TransactionListTexts& texts) { return texts.dueHeader; },
     .width = 90,
     .fit = Fit::Amounts,
     .amount =
         [](const TransactionFields& fields) {
             return fields.due;
         }},
    {.heading = [](const TransactionListTexts&) { return u"Status"_s; },
     .width = 66,
     .fit = Fit::Fixed,
     .text = [](const Cell& cell) { return cell.fields.paid ? u"Payé"_s : cell.texts.unpaid; },
     .colour =
         [](const TransactionFields& fields) {
             return fields.paid ? theme::success() : theme::danger();
         },
     .weight = QFont::DemiBold},
    {.heading = noHeading, .width = 36, .fit = Fit::Fixed, .menu = true},
};
static_assert(std::size(kColumns) == TransactionListModelBase::ColumnCount);

constexpr int kRest = TransactionListModelBase::Name;

QString cellText(const ListColumn& column, const Cell& cell)
{
    if (column.amount != nullptr)
        return column.amount(cell.fields).toString(Money::Format::Shortest);
    return column.text != nullptr ? column.text(cell) : QString();
}

QFont cellFont(const ListColumn& column)
{
    // Asked for every cell painted: each font is made once.
    static const QFont normal = theme::font(theme::manrope(), 14, QFont::Normal);
    static const QFont demiBold = theme::font(theme::manrope(), 14, QFont::DemiBold);
    if (column.weight == QFont::Normal)
        return normal;
    if (column.weight == QFont::DemiBold)
        return demiBold;
    return theme::font(theme::manrope(), 14, column.weight);
}

const QIcon& menuIcon()
{
    static const QIcon icon = theme::icon(theme::Glyph::MoreVertical, theme::textDark(), 18);
    return icon;
}

// Finds the amount of a column that shows widest among many. Formatting every amount of years
// of records would hold the window: their widths are added up from their characters'.
class WidestAmount final {
public:
    explicit WidestAmount(const QFontMetricsF& metrics)
        : m_minus(metrics.horizontalAdvance(u'-'))
        , m_point(metrics.horizontalAdvance(u'.'))
    {
        for (int digit = 0; digit < 10; ++digit)
            m_digits[digit] = metrics.horizontalAdvance(QChar(u'0' + digit));
    }
    void take(Money amount)
    {
        const qint64 hundredths = amount.hundredths();
        const qint64 value = hundredths < 0 ? -hundredths : hundredths;
        // As the shortest form shows it: a tenth always, a hundredth when there is one.
        qreal advance = (hundredths < 0 ? m_minus : 0) + m_point + m_digits[value / 10 % 10];
        if (value % 10 != 0)
            advance += m_digits[value % 10];
        int whole = 0;
        qint64 units = value / 100;
        do {
            advance += m_digits[units % 10];
            units /= 10;
            ++whole;
        } while (units > 0);
        m_most = std::max(m_most, whole);
        if (advance > m_advances[whole]) {
            m_advances[whole] = advance;
            m_widest[whole] = amount;
        }
    }
    // Among the longest amounts and those a digit shorter, which a minus sign or a hundredth
    // may make as wide.
    Money widest() const
    {
        const int from = std::max(1, m_most - 1);
        int best = m_most;
        for (int whole = from; whole <= m_most; ++whole) {
            if (m_advances[whole] > m_advances[best])
                best = whole;
        }
        return m_widest[best];
    }

private:
    static constexpr int kWhole = 20; // more whole digits than an amount holds
    qreal m_digits[10] = {};
    qreal m_minus;
    qreal m_point;
    int m_most = 1;
    qreal m_advances[kWhole] = {};
    Money m_widest[kWhole] = {};
};

} // namespace

TransactionListModelBase::TransactionListModelBase(TransactionListTexts texts, QObject* parent)
    : QAbstractTableModel(parent)
    , m_texts(std::move(texts))
{
}

TransactionListModelBase::~TransactionListModelBase() = default;

int TransactionListModelBase::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int TransactionListModelBase::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TransactionListModelBase::data(const QModelIndex& index, int role) const
{
    const int column = index.column();
    if (column < 0 || column >= ColumnCount || index.row() >= m_count)
        return {};
    const std::optional<TransactionFields> fields = fieldsAt(index.row());
    if (!fields)
        return {};
    const ListColumn& rule = kColumns[column];
    switch (role) {
    case Qt::DisplayRole:
        return cellText(rule, {*fields, index.row(), m_texts});
    case Qt::ToolTipRole:
        return plaintext::toolTip(cellText(rule, {*fields, index.row(), m_texts}));
    case Qt::DecorationRole:
        if (rule.menu)
            return menuIcon();
        return {};
    case Qt::ForegroundRole:
        if (rule.colour != nullptr)
            return rule.colour(*fields);
        return {};
    case Qt::FontRole:
        return cellFont(rule);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(rule.alignment);
    default:
        return {};
    }
}

QVariant TransactionListModelBase::headerData(int section, Qt::Orientation orientation,
                                              int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return {};
    return kColumns[section].heading(m_texts);
}

void TransactionListModelBase::reset()
{
    beginResetModel();
    m_count = recordCount();
    endResetModel();
}

bool TransactionListModelBase::followRecord(qsizetype at, bool found, int was)
{
    const int now = recordCount();
    // The positions below a row inserted or removed move by one.
    const auto positionsFrom = [this](int row) {
        if (row < m_count)
            Q_EMIT dataChanged(index(row, Position), index(m_count - 1, Position));
    };
    if (found && now == was + 1) {
        const int row = int(now - 1 - at);
        beginInsertRows({}, row, row);
        ++m_count;
        endInsertRows();
        positionsFrom(row + 1);
    } else if (found && now == was) {
        const int row = int(now - 1 - at);
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    } else if (!found && now == was - 1) {
        // It stood where it would go now, its row counted from the end of the longer list.
        const int row = int(now - at);
        beginRemoveRows({}, row, row);
        --m_count;
        endRemoveRows();
        positionsFrom(row);
    } else if (found || now != was) {
        return false;
    }
    return true;
}

TransactionList::TransactionList(AppContext& app, TransactionListModelBase* model,
                                 ProviderBase& records, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_texts(model->texts())
    , m_rows(model)
    , m_stack(new QStackedLayout)
    , m_loading(loadingView())
    , m_failure(failureView(QString()))
{
    // Watched before the page is built: a first reading runs on the store meanwhile.
    m_records = &records;
    m_recordsWatch = records.watch();
    m_profileWatch = m_app.providers.profileDetailsProvider.watch();
    const TransactionListTexts& texts = m_texts;
    const QString name = texts.objectName;
    setObjectName(name);
    m_failure->setObjectName(name + u"Failure"_s);

    // Made from the frame down, each part in its place. The card fills the content area, and
    // the table scrolls inside it under its header.
    m_frame = new MainFrame(app, texts.sideBarEntry, nullptr, this);
    QWidget* content = m_frame->content();
    auto* card = new QFrame(content);
    // The records, or in their place the progress indicator or the failure: the frame stays
    // whatever the read gives, so that the owner can always leave the page.
    m_recordsView = new QWidget(card);

    auto* title = new QLabel(texts.title, card);
    title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    m_skipped = new QLabel(card);
    m_skipped->setObjectName(name + u"Skipped"_s);
    m_skipped->setFont(theme::font(theme::manrope(), 13));
    QPalette warning = m_skipped->palette();
    warning.setColor(QPalette::WindowText, theme::danger());
    m_skipped->setPalette(warning);
    m_skipped->hide();

    model->setParent(this);
    m_table = new QTableView(m_recordsView);
    m_table->setObjectName(name + u"Table"_s);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A wrapped cell is cut on its last line.
    m_table->setWordWrap(texts.cellLines > 1);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    styleRecordTable(m_table);
    QHeaderView* header = m_table->horizontalHeader();
    // Every row is as high as the others: the view never measures the rows it does not show.
    const int rowHeight = 28 + kLineHeight * std::max(1, texts.cellLines);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Given its rows once the row headers are set: they work each setting out over every row.
    m_table->setModel(model);
    int width = 0;
    for (int c = 0; c < TransactionListModelBase::ColumnCount; ++c) {
        m_table->setColumnWidth(c, kColumns[c].width);
        width += kColumns[c].width;
        if (kColumns[c].fit == Fit::Rest)
            header->setSectionResizeMode(c, QHeaderView::Stretch);
    }
    if (texts.cellLines > 1) {
        m_table->setItemDelegateForColumn(kRest, new WrappedCellDelegate(kCellInset, m_table));
        connect(header, &QHeaderView::sectionResized, this, [this](int column) {
            if (column == kRest)
                growShownRows();
        });
        connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &TransactionList::growShownRows);
        // More rows come into sight as the table grows taller, or shows again.
        m_table->viewport()->installEventFilter(this);
        // Qt moves the rows' heights with them; the heights known here follow.
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    shiftGrownRows(first, last - first + 1);
                });
        // Qt gives every row the usual height again.
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            m_grown.clear();
            m_measured.clear();
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    shiftGrownRows(first, -(last - first + 1));
                });
    }
    m_table->setMinimumWidth(width + 2);
    m_table->setMinimumHeight(header->sizeHint().height() + 4 * rowHeight);
    connect(m_table, &QTableView::clicked, this, &TransactionList::onClicked);

    m_empty = noDataFoundImage(texts.empty, m_recordsView);
    if (auto* message = m_empty->findChild<QLabel*>(u"noDataMessage"_s))
        message->setFont(theme::font(theme::manrope(), 16, QFont::Bold));

    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 16);
    card->setObjectName(name + u"Card"_s);
    card->setProperty("card", true);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(24, 20, 24, 24);
    inside->setSpacing(10);
    inside->addWidget(title);
    inside->addWidget(m_skipped);
    inside->addWidget(dividerLine());
    auto* shown = new QVBoxLayout(m_recordsView);
    shown->setContentsMargins(0, 0, 0, 0);
    shown->addWidget(m_table, 1);
    shown->addWidget(m_empty, 1);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
    m_stack->addWidget(m_recordsView);
    inside->addLayout(m_stack, 1);
    outer->addWidget(card, 1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_frame);
}

TransactionList::~TransactionList()
{
    // Letting go of a provider may make it change; this page no longer listens by then.
    if (m_records != nullptr)
        disconnect(m_records, nullptr, this, nullptr);
    m_recordsWatch.reset();
    m_profileWatch.reset();
}

void TransactionList::reopened()
{
    m_frame->scrollToStart(m_table);
}

QString TransactionList::failureText() const
{
    return m_shown == Shown::Failed ? m_failure->text() : QString();
}

bool TransactionList::profileLoaded() const
{
    return m_app.providers.profileDetailsProvider.data() != nullptr;
}

const PersonalInformationModel* TransactionList::profile() const
{
    return m_app.providers.profileDetailsProvider.data();
}

QWidget* TransactionList::pushPage(QWidget* page)
{
    m_app.router.pushPage(page);
    return page;
}

void TransactionList::reportGone() const
{
    rowrecord::reportGone(m_app.overlay);
}

void TransactionList::followRecords()
{
    // recordsChanged() comes just before the changed() it explains.
    connect(m_records, &ProviderBase::recordsChanged, this, [this](const QStringList& keys) {
        m_told = true;
        m_followed = !keys.isEmpty() && !m_stale &&
                     (m_shown == Shown::Records || m_shown == Shown::Empty) &&
                     m_records->state() == ProviderBase::State::Data;
        if (m_followed)
            onRecordsFollowed(keys);
    });
    connect(m_records, &ProviderBase::changed, this, &TransactionList::onRecordsChanged);
    showRecords();
}

void TransactionList::onRecordsFollowed(const QStringList& keys)
{
    const QStringList shown = m_rows->follow(keys);
    const int rows = m_rows->rowCount();
    m_skipped->setText(m_texts.skipped.arg(m_records->skippedRecords()));
    m_skipped->setVisible(m_records->skippedRecords() > 0);
    const bool empty = rows == 0;
    m_shown = empty ? Shown::Empty : Shown::Records;
    m_table->setVisible(!empty);
    m_empty->setVisible(empty);
    fitPositions();
    // An amount wider than the column widens it; a narrower one leaves it be.
    for (const QString& key : shown) {
        const int row = m_rows->rowOf(key);
        for (int c = 0; c < TransactionListModelBase::ColumnCount; ++c) {
            if (kColumns[c].fit != Fit::Amounts)
                continue;
            const int needed = cellSizeHint(*m_table, m_rows->index(row, c)).width() + 1;
            if (needed > m_table->columnWidth(c))
                m_table->setColumnWidth(c, needed);
        }
        m_measured.remove(row);
    }
    growShownRows();
}

void TransactionList::onRecordsChanged()
{
    const bool told = std::exchange(m_told, false);
    if (std::exchange(m_followed, false))
        return;
    // The records already shown are still those: the provider only settled.
    if (!told && (m_shown == Shown::Records || m_shown == Shown::Empty) &&
        m_records->state() == ProviderBase::State::Data)
        return;
    // A page kept hidden shows its records anew once it shows, not at each reload meanwhile.
    if (!isVisible() && (m_shown == Shown::Records || m_shown == Shown::Empty)) {
        m_stale = true;
        return;
    }
    showRecords();
}

void TransactionList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_stale, false))
        showRecords();
}

void TransactionList::showRecords()
{
    // While a reload runs the records in hand stay.
    m_rows->reset();
    if (!m_rows->holdsRecords())
        showPending();
    else
        showLoaded();
}

void TransactionList::showPending()
{
    if (m_records->state() == ProviderBase::State::Error) {
        m_shown = Shown::Failed;
        m_failure->setText(m_records->error().message);
        m_stack->setCurrentWidget(m_failure);
    } else {
        m_shown = Shown::Loading;
        m_stack->setCurrentWidget(m_loading);
    }
}

void TransactionList::showLoaded()
{
    const int skipped = m_records->skippedRecords();
    m_skipped->setText(m_texts.skipped.arg(skipped));
    m_skipped->setVisible(skipped > 0);
    const bool empty = m_rows->rowCount() == 0;
    m_shown = empty ? Shown::Empty : Shown::Records;
    fitPositions();
    fitAmounts();
    m_table->setVisible(!empty);
    m_empty->setVisible(empty);
    m_stack->setCurrentWidget(m_recordsView);
    // The rows came anew: none is grown any longer.
    clearGrownRows();
    growShownRows();
}

void TransactionList::fitPositions()
{
    const int rows = m_rows->rowCount();
    if (rows == 0)
        return;
    const int position = TransactionListModelBase::Position;
    const int needed = positionColumnWidth(*m_table, m_rows->index(rows - 1, position), rows);
    m_table->setColumnWidth(position, qMax(kColumns[position].width, needed));
}

void TransactionList::fitAmounts()
{
    if (m_rows->rowCount() == 0)
        return;
    std::vector<std::pair<int, WidestAmount>> columns;
    for (int c = 0; c < TransactionListModelBase::ColumnCount; ++c) {
        if (kColumns[c].fit == Fit::Amounts)
            columns.emplace_back(c, WidestAmount(QFontMetricsF(cellFont(kColumns[c]))));
    }
    // One pass over the records for all the columns.
    m_rows->forEachRecord([&columns](const TransactionFields& fields) {
        for (auto& [column, widest] : columns)
            widest.take(kColumns[column].amount(fields));
    });
    for (const auto& [column, widest] : columns) {
        const QModelIndex first = m_rows->index(0, column);
        const QFontMetrics metrics(cellFont(kColumns[column]));
        const int padding = cellSizeHint(*m_table, first).width() -
                            metrics.horizontalAdvance(first.data().toString());
        const QString text = widest.widest().toString(Money::Format::Shortest);
        // One pixel for the rounding of the text's advance.
        m_table->setColumnWidth(
            column, qMax(kColumns[column].width, metrics.horizontalAdvance(text) + padding + 1));
    }
}

bool TransactionList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        growShownRows();
    return QWidget::eventFilter(watched, event);
}

void TransactionList::clearGrownRows()
{
    QHeaderView* rows = m_table->verticalHeader();
    for (auto it = m_grown.cbegin(); it != m_grown.cend(); ++it) {
        if (it.key() < m_rows->rowCount())
            rows->resizeSection(it.key(), rows->defaultSectionSize());
    }
    m_grown.clear();
    m_measured.clear();
}

void TransactionList::growShownRows()
{
    if (m_texts.cellLines <= 1 || !m_table->isVisible())
        return;
    // Measured at the name column's width of before the header spreads the columns, every name
    // would wrap: the rows are measured at the next turn.
    if (columnsSpread(*m_table)) {
        growShownRowsNow();
    } else if (!std::exchange(m_growSoon, true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_growSoon = false;
                growShownRowsNow();
            },
            Qt::QueuedConnection);
    }
}

void TransactionList::growShownRowsNow()
{
    // The table may have been hidden since it was asked for.
    if (m_texts.cellLines <= 1 || !m_table->isVisible())
        return;
    const int width = m_table->columnWidth(kRest) - 2 * kCellInset;
    const int rows = m_rows->rowCount();
    if (width <= 0 || rows == 0)
        return;
    QHeaderView* header = m_table->verticalHeader();
    QScrollBar* bar = m_table->verticalScrollBar();
    // Where the rows in sight are, to keep them there as the rows above them grow or shrink.
    const int first = std::max(0, m_table->rowAt(0));
    const int into = bar->value() - header->sectionPosition(first);
    const bool atEnd = bar->value() == bar->maximum() && bar->maximum() > 0;
    bool moved = false;
    if (width != m_grownWidth) {
        // A new width: every row is measured again, as it comes near.
        m_grownWidth = width;
        m_heights.clear();
        moved = !m_grown.isEmpty();
        clearGrownRows();
    }
    // The rows in sight and a screenful on each side, so that a scroll step finds its rows
    // measured, and both ends, where a jump lands; the others keep the usual height until they
    // come near.
    const int shown = std::max(1, m_table->viewport()->height() / header->defaultSectionSize());
    moved = growRows(0, std::min(rows - 1, 2 * shown)) | moved;
    moved = growRows(std::max(0, rows - 1 - 2 * shown), rows - 1) | moved;
    moved = growRows(std::max(0, first - shown), std::min(rows - 1, first + 2 * shown + 1)) | moved;
    if (!moved)
        return;
    // The view would set its range only later.
    bar->setMaximum(std::max(0, header->length() - m_table->viewport()->height()));
    bar->setValue(atEnd ? bar->maximum() : header->sectionPosition(first) + into);
}

bool TransactionList::growRows(int from, int to)
{
    QHeaderView* rows = m_table->verticalHeader();
    const int base = rows->defaultSectionSize();
    const QFont font = cellFont(kColumns[kRest]);
    bool changed = false;
    for (int row = from; row <= to; ++row) {
        if (m_measured.contains(row))
            continue;
        m_measured.insert(row);
        const QString text = m_rows->index(row, kRest).data().toString();
        auto height = m_heights.constFind(text);
        if (height == m_heights.cend()) {
            // With the 28 of padding every row has.
            height = m_heights.insert(
                text, WrappedCellDelegate::linesHeight(text, font, m_grownWidth, 0) + 28);
        }
        const int now = *height > base ? *height : base;
        if (now == m_grown.value(row, base))
            continue;
        if (now > base)
            m_grown.insert(row, now);
        else
            m_grown.remove(row);
        rows->resizeSection(row, now);
        changed = true;
    }
    return changed;
}

void TransactionList::shiftGrownRows(int from, int by)
{
    QHash<int, int> grown;
    for (auto it = m_grown.cbegin(); it != m_grown.cend(); ++it) {
        if (it.key() < from)
            grown.insert(it.key(), it.value());
        else if (by > 0 || it.key() >= from - by)
            grown.insert(it.key() + by, it.value());
    }
    m_grown = std::move(grown);
    QSet<int> measured;
    for (const int row : std::as_const(m_measured)) {
        if (row < from)
            measured.insert(row);
        else if (by > 0 || row >= from - by)
            measured.insert(row + by);
    }
    m_measured = std::move(measured);
}

void TransactionList::onClicked(const QModelIndex& index)
{
    if (index.column() != TransactionListModelBase::Menu)
        return;
    popUpUnder(rowMenu(index.row()), *m_table, index);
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
