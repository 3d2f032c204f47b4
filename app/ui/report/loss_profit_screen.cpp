/*
 * Shows the stored sales as table rows under five cards of sums, and one sale's lines in a dialog.
 * build() counts the rows, sums and longest texts, or takes those a former page left in KeptRows,
 * and makes the widgets around them. Later changes come through follow(), which corrects rows,
 * sums, model and column widths together, or returns false so that the page is built again. A row
 * holds only a key and amounts; dates, invoices and names are read from the provider when a cell
 * is asked for.
 */
#include "ui/report/loss_profit_screen.h"

#include "core/side_by_side.h"
#include "provider/provider_scope.h"
#include "ui/report/report_figures.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/report_table.h"
#include "ui/shell/app_context.h"
#include "ui/shell/kept_counts.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/row_record.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kDialogWidth = 820;
constexpr int kRowLines = 4;
constexpr int kLineLines = 2;
constexpr int kInvoiceColumn = 2;
constexpr int kFirstAmount = 4; // "Montant de vente" to "Perte(-)"
constexpr int kShowColumn = 9;
// The columns fitted to the longest text their rows hold, as bits of their numbers.
constexpr int kFittedColumns = 0b111110100;

QColor lightened(const QColor& colour)
{
    // An alpha of 40 out of 255 leaves about a sixth of the colour over what lies behind it.
    QColor light = colour;
    light.setAlpha(40);
    return light;
}

// Whether two texts of one length differ only in their digits.
bool sameFigure(const QString& a, const QString& b)
{
    // `b` is read at the indices of `a`, so the caller compares the sizes first. "FA-012" and
    // "FA-987" are the same figure; "FA-012" and "FB-012" are not, as letters differ in width.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i) != b.at(i) && !(a.at(i).isDigit() && b.at(i).isDigit()))
            return false;
    }
    return true;
}

QLabel* plainLabel(const QString& text, int size, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(text);
    // Left to itself a QLabel guesses whether its text is rich; a customer's name that holds
    // markup has to show as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::font(theme::manrope(), size, weight));
    return label;
}

// What loss and profit made of the sales once its page goes: the next page on the same sales
// takes it instead of making 200,000 rows again.
struct CountedRows {
    FollowedRows<LossProfitRow> rows;
    LossProfitTotals totals;
    std::array<LongestAmount, 5> longest;
    QString longestInvoice;
};
// The destructor keeps the counts under this name and build() looks them up by it, so both have to
// use the same one.
const QString kKeptRows = u"keptLossProfitRows"_s;
using KeptRows = KeptCounts<CountedRows>;

} // namespace

// LossProfitDetails

LossProfitDetails::LossProfitDetails(const SaleTransactionModel& sale, QWidget* parent)
    : QDialog(parent)
    , m_profit(saleProfit(sale))
    , m_loss(sale.lossProfit < Money())
    , m_title(plainLabel(u"Facture: "_s + sale.invoiceNumber + u" - "_s + sale.customerName, 18,
                         QFont::Bold))
    , m_close(new QToolButton)
{
    setObjectName(u"lossProfitDetails"_s);
    setWindowTitle(u"Perte/Bénéfice"_s);
    QVBoxLayout* column = reportDialogColumn(this, m_title, m_close, kDialogWidth);

    m_model = new ReportTableModel({{u"Nom de l'article"_s},
                                    {u"Quantité"_s},
                                    {u"Prix d'achat"_s},
                                    {u"Prix de vente"_s},
                                    {u"Profit"_s},
                                    {u"Perte"_s}});
    const int lines = int(m_profit.lines.size());
    // The model answers from its own copy of the figures and does not reach back into the dialog.
    // With 3 lines there are 4 rows, and row 3 is the total.
    m_model->setRows(lines + 1, [profit = m_profit, lines](int r, int c, int role) -> QVariant {
        const bool total = r == lines;
        if (role == Qt::FontRole)
            return total ? boldFont() : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        if (total) {
            switch (c) {
            case 0:
                return u"Total"_s;
            case 1:
                return profit.totalQuantity;
            case 4:
                return profit.profit.toString();
            case 5:
                return profit.loss.toString();
            }
            // The two price columns have no sum.
            return QString();
        }
        const LineProfit& line = profit.lines.at(r);
        switch (c) {
        case 0:
            return line.name;
        case 1:
            return line.quantity;
        case 2:
            return line.purchasePrice;
        case 3:
            return line.salePrice;
        case 4:
            // A result of zero goes under "Profit". A line whose prices did not read leaves this
            // cell and the next one empty.
            return line.profit && *line.profit >= Money() ? line.profit->toString() : QString();
        case 5:
            return line.profit && *line.profit < Money() ? (-*line.profit).toString() : QString();
        }
        return {};
    });
    m_table = new ReportTableView(m_model, kLineLines);
    m_table->setObjectName(u"lossProfitLines"_s);
    m_table->setStyleSheet(m_table->styleSheet() +
                           u" QTableView { border: 1px solid %1; }"_s.arg(theme::border().name()));
    column->addWidget(m_table);

    // The minus sign stands in front whatever the value is: without a loss the second line reads
    // "- 0.0".
    const QList<QPair<QString, QString>> summary = {
        {u"Bénéfice total"_s, m_profit.profit.toString()},
        {u"Perte totale"_s, u"- "_s + m_profit.loss.toString()},
        {u"Remise totale"_s, u"- "_s + sale.discountAmount.toString()}};
    for (const auto& [label, value] : summary) {
        auto* row = new QHBoxLayout;
        row->addWidget(plainLabel(label, 15));
        row->addStretch(1);
        QLabel* shown = plainLabel(value, 15);
        row->addWidget(shown);
        m_summary.append(shown);
        column->addLayout(row);
    }
    column->addWidget(dividerLine());

    // This box takes the result stored with the sale, while the sums above are worked out from the
    // prices, so the two need not agree. The label and the colour tell a loss and the value drops
    // its minus sign: -250 reads "Perte totale" and "250.0".
    m_result = new QFrame;
    m_result->setObjectName(u"lossProfitResult"_s);
    m_result->setStyleSheet(u"#lossProfitResult { background: %1; border-radius: 8px; }"_s.arg(
        theme::rgba(lightened(m_loss ? theme::danger() : theme::success()))));
    auto* resultRow = new QHBoxLayout(m_result);
    resultRow->setContentsMargins(16, 12, 16, 12);
    m_resultLabel = plainLabel(m_loss ? u"Perte totale"_s : u"Bénéfice total"_s, 16, QFont::Bold);
    m_resultValue =
        plainLabel((m_loss ? -sale.lossProfit : sale.lossProfit).toString(), 16, QFont::Bold);
    resultRow->addWidget(m_resultLabel);
    resultRow->addStretch(1);
    resultRow->addWidget(m_resultValue);
    column->addWidget(m_result);
    column->addStretch(1);

    // The height follows the content plus 8, up to a limit of 80 less than the window's height,
    // itself at least 360. In a window 900 high, content of 1200 gives 820 and content of 300
    // gives 308; in one 400 high the limit is 360. Without a parent no size is set here.
    if (QWidget* window = parent ? parent->window() : nullptr)
        resize(kDialogWidth, std::min(column->parentWidget()->sizeHint().height() + 8,
                                      std::max(360, window->height() - 80)));
}

LossProfitDetails::~LossProfitDetails() = default;

// LossProfitScreen

LossProfitScreen::LossProfitScreen(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    // While the sales load or failed, the whole page, sidebar included, waits.
    m_slot = new ProviderSlot(
        {&app.providers.transitionProvider}, [this](QWidget* parent) { return build(parent); },
        this);
    // The keys of the changed sales go to follow(), whose answer tells whether the card could be
    // brought up to date in place.
    m_slot->setCardFollowsRecords(
        [this](ProviderBase*, const QStringList& keys) { return follow(keys); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slot);
}

LossProfitScreen::~LossProfitScreen()
{
    delete m_details.data();
    // The rows and the invoice text are moved out, not copied, since the page is going. They are
    // kept only while the card is current: counts of other sales would give the next page wrong
    // rows.
    if (m_slot->cardCurrent()) {
        KeptRows::keep(kKeptRows, {&m_app.providers.transitionProvider},
                       {std::move(m_rows), m_totals, m_longest, std::move(m_longestInvoice)});
    }
}

QWidget* LossProfitScreen::emptyView() const
{
    // The box exists only in a built page, and the QPointer turns null once that page is deleted.
    return m_box ? m_box->emptyView() : nullptr;
}

QLabel* LossProfitScreen::skippedLabel() const
{
    return m_box ? m_box->skippedLabel() : nullptr;
}

QWidget* LossProfitScreen::build(QWidget* parent)
{
    // Stands in when the provider holds no sales. It is static, so the references below stay good
    // after this call.
    static const RecordList<SaleTransactionModel> none;
    const RecordList<SaleTransactionModel>* list = m_app.providers.transitionProvider.data();
    const RecordList<SaleTransactionModel>& sales = list ? *list : none;
    // The page can be built again on the same screen after follow() gives up, so the figures of
    // the former one are cleared before the parts are added to them.
    m_totals = {};
    m_longest = {};
    m_longestInvoice.clear();
    m_skipped = sales.skipped;
    // One pass makes the rows, their sums and the longest texts of the fitted columns (the
    // cells are written only for the rows in sight); over many sales, in parts side by side,
    // put together in the store's order.
    const QList<SaleTransactionModel>& records = sales.records;
    // The newest of the longest invoices, as a scan of the rows would find it.
    const auto longer = [&records](qsizetype candidate, qsizetype longest) {
        // The newest sales stand last in the store, so on equal lengths `>=` lets the later one
        // win: of lengths 6, 8 and 8 the third is taken. An index of -1 means none so far.
        return longest < 0 || records.at(candidate).invoiceNumber.size() >=
                                  records.at(longest).invoiceNumber.size();
    };
    struct Part {
        QList<LossProfitRow> rows;
        LossProfitTotals totals;
        std::array<LongestAmount, 5> longest;
        qsizetype longestInvoice = -1;
    };
    // Handles the sales from `from` up to but not including `to` and writes only to its own Part,
    // since parts run side by side. For that reason it calls the static takeAmounts() and not the
    // one that writes to m_longest.
    const auto make = [&records, &longer](qsizetype from, qsizetype to) {
        Part part;
        part.rows.reserve(to - from);
        for (qsizetype at = from; at < to; ++at) {
            LossProfitRow row = lossProfitRow(records.at(at));
            part.totals.add(row);
            takeAmounts(part.longest, row);
            if (longer(at, part.longestInvoice))
                part.longestInvoice = at;
            // Moved last, once the sums and the lengths have read it.
            part.rows.append(std::move(row));
        }
        return part;
    };
    // Counted on the pool while the frame and the cards are made, unless the last page left
    // them counted over the same sales.
    std::optional<Ahead<std::vector<Part>>> counting;
    if (KeptRows* kept = KeptRows::find(m_app.providers.transitionProvider, kKeptRows)) {
        CountedRows counted = kept->take();
        m_rows = std::move(counted.rows);
        m_totals = counted.totals;
        m_longest = counted.longest;
        m_longestInvoice = std::move(counted.longestInvoice);
    } else {
        // The work refers to `make`, a local of this call, so take() below has to fetch the result
        // before build() returns.
        counting.emplace([&records, &make] { return inParts(records.size(), 8192, make); });
    }

    // The page is made from its frame down, each part in its place.
    m_frame = new MainFrame(m_app, SideBarEntry::LossProfit, nullptr, parent);
    QWidget* content = m_frame->content();
    m_cards = new ReportCards({{QString(), u"Vente totale"_s},
                               {QString(), u"Non payé"_s},
                               {QString(), u"Montant total"_s},
                               {QString(), u"Bénéfice total"_s},
                               {QString(), u"Perte totale"_s}},
                              content);
    m_cards->setCardBackground(3, lightened(theme::success()));
    m_cards->setCardBackground(4, lightened(theme::danger()));
    if (counting) {
        // The parts are joined in the store's order, so an equally long invoice of a later part
        // replaces that of an earlier one. Their invoice indices count over all the records and
        // compare without an offset.
        std::vector<Part> made = counting->take();
        std::vector<QList<LossProfitRow>> rows;
        rows.reserve(made.size());
        qsizetype longestInvoice = -1;
        for (Part& part : made) {
            rows.push_back(std::move(part.rows));
            m_totals.add(part.totals);
            for (size_t c = 0; c < m_longest.size(); ++c)
                m_longest[c].take(part.longest[c]);
            if (part.longestInvoice >= 0 && longer(part.longestInvoice, longestInvoice))
                longestInvoice = part.longestInvoice;
        }
        m_rows.adopt(std::move(rows));
        // The parts passed only an index along; the text is copied once, here.
        if (longestInvoice >= 0)
            m_longestInvoice = records.at(longestInvoice).invoiceNumber;
    }
    // Kept or counted, the totals are complete by now.
    showTotals();

    m_model = new ReportTableModel({{QString()},
                                    {u"Date"_s},
                                    {u"Facture"_s},
                                    {u"Nom"_s},
                                    {u"Montant de vente"_s},
                                    {u"Payer le montant"_s},
                                    {u"Montant dû"_s},
                                    {u"Profit(+)"_s},
                                    {u"Perte(-)"_s},
                                    {u"Action"_s}});
    // The rows as they stand at each call: they follow the sales.
    m_model->setRows(m_rows.size(), [this](int r, int c, int role) -> QVariant {
        // follow() changes the model's row count by calls of its own, so the range is checked here
        // against m_rows itself.
        if (r < 0 || r >= m_rows.size())
            return {};
        const LossProfitRow& row = m_rows.at(r);
        if (role == Qt::FontRole)
            return c == 1 ? boldFont() : QVariant();
        if (role == Qt::ForegroundRole)
            return c == kShowColumn ? QVariant(theme::primary()) : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        const bool loss = row.lossProfit < Money();
        // The texts are the sale's own, read as the row shows.
        const SaleTransactionModel* sale = c >= 1 && c <= 3 ? saleAt(r) : nullptr;
        switch (c) {
        case 0:
            return QString::number(r + 1);
        case 1:
            return sale ? reportDate(sale->purchaseDate) : QString();
        case 2:
            return sale ? sale->invoiceNumber : QString();
        case 3:
            return sale ? sale->customerName : QString();
        case 4:
            return row.amount.toString();
        case 5:
            return row.paid().toString();
        case 6:
            return row.due.toString();
        case 7:
            // One of these two cells is filled. Zero goes under "Profit(+)", and a loss keeps its
            // minus sign here, unlike in the details: -250 reads "-250.0".
            return loss ? QString() : row.lossProfit.toString();
        case 8:
            return loss ? row.lossProfit.toString() : QString();
        case 9:
            return u"Montrer >"_s;
        }
        return {};
    });
    m_box = new ReportBox(u"Perte/Bénéfice"_s,
                          skippedRecordsLabel(u"Ventes illisibles non affichées"_s, sales.skipped),
                          m_model, kRowLines, u"Aucune transaction trouvée"_s, content);
    m_table = m_box->table();
    m_table->fitPositionColumn();
    m_table->fitColumn(kShowColumn, u"Montrer >"_s);
    // The dates and the figures read whole; the invoices and the names share the rest.
    m_table->fitColumn(1, u"0000-00-00"_s, true);
    // The first fitting takes all six columns; follow() later passes only those that grew.
    fitWidened(kFittedColumns);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == kShowColumn)
            showDetails(index.row());
    });

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(m_cards);
    column->addWidget(m_box, 1);
    column->addStretch(0);
    return m_frame;
}

void LossProfitScreen::showTotals()
{
    m_cards->setValue(0, QString::number(m_totals.count));
    m_cards->setValue(1, xof(m_totals.unpaid));
    m_cards->setValue(2, xof(m_totals.total));
    m_cards->setValue(3, xof(m_totals.profit));
    m_cards->setValue(4, xof(m_totals.loss));
}

void LossProfitScreen::takeAmounts(const LossProfitRow& row)
{
    takeAmounts(m_longest, row);
}

void LossProfitScreen::takeAmounts(std::array<LongestAmount, 5>& longest, const LossProfitRow& row)
{
    // Entry i belongs to column kFirstAmount + i. The result goes to one of the last two entries,
    // matching the cell that shows it: -250 counts for column 8 only, 250 for column 7 only.
    const bool loss = row.lossProfit < Money();
    longest[0].take(row.amount);
    longest[1].take(row.paid());
    longest[2].take(row.due);
    longest[loss ? 4 : 3].take(row.lossProfit);
}

// The row is also taken into the longest texts, so a second call with the same row reports
// nothing. Widths only grow this way: a removed sale leaves its length standing until the page is
// built again.
int LossProfitScreen::widenFor(const LossProfitRow& row)
{
    int widened = 0;
    const SaleTransactionModel* sale = saleOf(row.key);
    const QString invoice = sale ? sale->invoiceNumber : QString();
    // At equal length another letter may be wider, so that counts as grown too; other digits alone
    // do not.
    if (invoice.size() > m_longestInvoice.size() ||
        (invoice.size() == m_longestInvoice.size() && !sameFigure(invoice, m_longestInvoice))) {
        widened |= 1 << kInvoiceColumn;
        m_longestInvoice = invoice;
    }
    std::array<QString, 5> before;
    // text() writes zeros for digits, so comparing it before and after finds a new shape, not a
    // new value. After 500.0, taking 999.0 changes nothing, while 1000.0 widens the column.
    for (int i = 0; i < 5; ++i)
        before[i] = m_longest.at(i).text();
    takeAmounts(row);
    for (int i = 0; i < 5; ++i) {
        if (m_longest.at(i).text() != before.at(i))
            widened |= 1 << (kFirstAmount + i);
    }
    return widened;
}

const SaleTransactionModel* LossProfitScreen::saleAt(int row) const
{
    const RecordList<SaleTransactionModel>* sales = m_app.providers.transitionProvider.data();
    if (!sales || row < 0 || row >= m_rows.size())
        return nullptr;
    // Every sale has its row, newest first: the place tells, the key confirms.
    const qsizetype place = sales->records.size() - 1 - row;
    // With 5 sales, row 0 is the sale at place 4. Where another key stands there, as when the
    // sales have changed and the rows have not yet followed, the search by key decides.
    const QString& key = m_rows.at(row).key;
    if (place >= 0 && place < sales->records.size() && sales->records.at(place).storeKey == key)
        return &sales->records.at(place);
    return saleOf(key);
}

const SaleTransactionModel* LossProfitScreen::saleOf(const QString& key) const
{
    const RecordList<SaleTransactionModel>* sales = m_app.providers.transitionProvider.data();
    bool found = false;
    // `at` counts only when `found` is set; without sales `found` stays false and the 0 is not
    // used. The pointer returned leads into the provider's own list, so it is for use at once, not
    // for keeping.
    const qsizetype at = sales ? livetree::indexOfKey(sales->records, key, &found) : 0;
    return found ? &sales->records.at(at) : nullptr;
}

void LossProfitScreen::fitWidened(int columns)
{
    // Bit 2 is the invoice column and bits 4 to 8 are the amounts: 0b10100 fits columns 2 and 4
    // and leaves the others as they are.
    if (columns & (1 << kInvoiceColumn))
        m_table->shareColumnToLongest(kInvoiceColumn, m_longestInvoice);
    for (int i = 0; i < 5; ++i) {
        if (columns & (1 << (kFirstAmount + i)))
            m_table->fitColumnToLongest(kFirstAmount + i, m_longest.at(i).text());
    }
}

bool LossProfitScreen::follow(const QStringList& keys)
{
    const RecordList<SaleTransactionModel>* sales = m_app.providers.transitionProvider.data();
    // The line on damaged sales, or the empty picture in the table's place, comes or goes:
    // rare enough to make the page again.
    if (!sales || !m_model || !m_table || !m_cards || sales->skipped != m_skipped ||
        sales->records.isEmpty() != (m_rows.size() == 0))
        return false;
    // It starts one past the last row, so sales that change in place leave no positions to
    // renumber. An insertion at the top brings it to 0 and renumbers the whole table.
    int first = m_rows.size(); // the first row whose position moved
    int widened = 0;
    FollowedRows<LossProfitRow>::Told told;
    // The new row is read from m_rows, which holds it by now. Sums, widths and model are told of
    // the same row here, or the cards and the table would part ways.
    told.inserted = [&](int row) {
        m_totals.add(m_rows.at(row));
        widened |= widenFor(m_rows.at(row));
        m_model->insertRowsAt(row, 1);
        first = std::min(first, row);
    };
    // The sums have to lose exactly the figures they gained, which come as `old`.
    told.removed = [&](int row, const LossProfitRow& old) {
        m_totals.remove(old);
        m_model->removeRowsAt(row, 1);
        first = std::min(first, row);
    };
    // Taking the old row out and putting the new one in lets a sale change sides: from 50 to -20,
    // the profit drops by 50 and the loss rises by 20. The row keeps its place, so `first` stays.
    told.changed = [&](int row, const LossProfitRow& old) {
        m_totals.remove(old);
        m_totals.add(m_rows.at(row));
        widened |= widenFor(m_rows.at(row));
        m_model->changeRows(row, row);
    };
    // Each sale gives a row and none is left out: the check for emptiness above and the reckoning
    // of places in saleAt() rest on that.
    m_rows.follow(
        sales->records, keys,
        [](const SaleTransactionModel& sale) { return std::optional(lossProfitRow(sale)); }, told);
    // The rows below an insertion or a removal show other positions.
    m_model->changePositions(first, m_rows.size() - 1);
    // Widths and cards are brought up to date once, after all the named sales, however many rows
    // changed.
    fitWidened(widened);
    showTotals();
    return true;
}

bool LossProfitScreen::standsAsOpened() const
{
    // The dialog is deleted when it closes, which empties this pointer, so the page can be kept
    // again from then on.
    return !m_details;
}

void LossProfitScreen::reopened()
{
    // While the sales load or failed there is no frame to scroll.
    if (m_frame)
        m_frame->scrollToStart(m_table);
}

LossProfitDetails* LossProfitScreen::showDetails(int row)
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    // The row is turned into its key and the sale looked up afresh by it, so a sale that has gone
    // is reported and no other is shown in its place.
    return showDetailsFor(m_rows.at(row).key);
}

LossProfitDetails* LossProfitScreen::showDetailsFor(const QString& key)
{
    const SaleTransactionModel* sale = saleOf(key);
    if (sale == nullptr) {
        rowrecord::reportGone(m_app.overlay);
        return nullptr;
    }
    // One dialog at a time: an earlier one goes before the next is made. With none open this
    // deletes null, which does nothing.
    delete m_details.data();
    // The dialog keeps what it shows of the sale: it stays as opened whatever comes after.
    m_details = new LossProfitDetails(*sale, this);
    // open() returns at once with the dialog showing, so the caller gets a live pointer. Closing
    // deletes the dialog, and m_details then reads null without being reset.
    m_details->setAttribute(Qt::WA_DeleteOnClose);
    m_details->open();
    return m_details;
}

} // namespace tq
