#include "ui/report/loss_profit_screen.h"

#include "provider/provider_scope.h"
#include "ui/product/product_form_parts.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/report_table.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/row_record.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kDialogWidth = 820;
constexpr int kRowLines = 4;
constexpr int kLineLines = 2;
constexpr int kShowColumn = 9;

QColor lightened(const QColor& colour)
{
    QColor light = colour;
    light.setAlpha(40);
    return light;
}

QLabel* plainLabel(const QString& text, int size, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::font(theme::manrope(), size, weight));
    return label;
}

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
    column->addWidget(productform::divider());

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
    m_slot = new ProviderSlot({&app.providers.transitionProvider}, [this] { return build(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slot);
}

LossProfitScreen::~LossProfitScreen()
{
    delete m_details.data();
}

QWidget* LossProfitScreen::emptyView() const
{
    return m_box ? m_box->emptyView() : nullptr;
}

QLabel* LossProfitScreen::skippedLabel() const
{
    return m_box ? m_box->skippedLabel() : nullptr;
}

QWidget* LossProfitScreen::build()
{
    const Provider<RecordList<SaleTransactionModel>>& provider = m_app.providers.transitionProvider;
    RecordList<SaleTransactionModel> list =
        provider.data() ? *provider.data() : RecordList<SaleTransactionModel>{};
    m_sales = std::move(list.records);
    m_report = lossProfitReport(m_sales);

    m_cards = new ReportCards({{QString::number(m_report.count), u"Vente totale"_s},
                               {xof(m_report.unpaid), u"Non payé"_s},
                               {xof(m_report.total), u"Montant total"_s},
                               {xof(m_report.profit), u"Bénéfice total"_s},
                               {xof(m_report.loss), u"Perte totale"_s}});
    m_cards->setCardBackground(3, lightened(theme::success()));
    m_cards->setCardBackground(4, lightened(theme::danger()));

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
    m_model->setRows(int(m_report.rows.size()),
                     [rows = m_report.rows](int r, int c, int role) -> QVariant {
                         const LossProfitRow& row = rows.at(r);
                         if (role == Qt::FontRole)
                             return c == 1 ? boldFont() : QVariant();
                         if (role == Qt::ForegroundRole)
                             return c == kShowColumn ? QVariant(theme::primary()) : QVariant();
                         if (role != Qt::DisplayRole)
                             return {};
                         const bool loss = row.lossProfit < Money();
                         switch (c) {
                         case 0:
                             return QString::number(r + 1);
                         case 1:
                             return row.date;
                         case 2:
                             return row.invoice;
                         case 3:
                             return row.name;
                         case 4:
                             return row.amount.toString();
                         case 5:
                             return row.paid.toString();
                         case 6:
                             return row.due.toString();
                         case 7:
                             return loss ? QString() : row.lossProfit.toString();
                         case 8:
                             return loss ? row.lossProfit.toString() : QString();
                         case 9:
                             return u"Montrer >"_s;
                         }
                         return {};
                     });
    auto* table = new ReportTableView(m_model, kRowLines);
    table->fitPositionColumn();
    table->fitColumn(kShowColumn, u"Montrer >"_s);
    // The dates and the figures read whole; the invoices and the names share the rest.
    table->fitColumn(1, u"0000-00-00"_s, true);
    table->shareColumnToCells(2);
    for (int amount = 4; amount <= 8; ++amount)
        table->fitColumnToCells(amount);
    connect(table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == kShowColumn)
            showDetails(index.row());
    });
    m_box = new ReportBox(u"Perte/Bénéfice"_s,
                          skippedRecordsLabel(u"Ventes illisibles non affichées"_s, list.skipped),
                          table, u"Aucune transaction trouvée"_s);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(m_cards);
    column->addWidget(m_box, 1);
    column->addStretch(0);
    m_frame = new MainFrame(m_app, SideBarEntry::LossProfit, content);
    return m_frame;
}

LossProfitDetails* LossProfitScreen::showDetails(int row)
{
    if (row < 0 || row >= m_report.rows.size())
        return nullptr;
    return showDetailsFor(m_sales.at(m_report.rows.at(row).source).storeKey);
}

LossProfitDetails* LossProfitScreen::showDetailsFor(const QString& key)
{
    const SaleTransactionModel* sale = rowrecord::findOrReport(m_app.overlay, &m_sales, key);
    if (sale == nullptr)
        return nullptr;
    delete m_details.data();
    m_details = new LossProfitDetails(*sale, this);
    m_details->setAttribute(Qt::WA_DeleteOnClose);
    m_details->open();
    return m_details;
}

} // namespace tq
