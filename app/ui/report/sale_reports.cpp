#include "ui/report/sale_reports.h"

#include "cloud/sign_in_state.h"
#include "provider/provider_scope.h"
#include "ui/invoice/due_invoice.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/money/money_details.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/report_table.h"
#include "ui/shell/app_context.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/router.h"
#include "ui/shell/row_record.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kTransactionLines = 2;
constexpr int kStockLines = 2;
// The longest text of the date columns, which are never cut; the amount columns fit the
// widest amount they hold.
const QString kWidestDate = u"0000-00-00"_s;

template <typename T> RecordList<T> recordsOf(const Provider<RecordList<T>>& provider)
{
    return provider.data() ? *provider.data() : RecordList<T>{};
}

// Shows `details` as a dialog of its own, gone once closed.
QWidget* openDetails(MoneyDetails* details)
{
    details->setAttribute(Qt::WA_DeleteOnClose);
    details->open();
    return details;
}

QWidget* column(std::initializer_list<QWidget*> parts)
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // A report's box takes the room its table can fill; the rest stays below.
    for (QWidget* part : parts) {
        if (part)
            layout->addWidget(part, qobject_cast<ReportBox*>(part) ? 1 : 0);
    }
    layout->addStretch(0);
    return view;
}

QIcon menuIcon()
{
    return theme::icon(theme::Glyph::MoreVertical, theme::textDark(), 16);
}

// The words of each report that differ, by kind.
struct TransactionWords {
    QString firstCard;
    QString thirdCard;
    QString heading;
    QString dueHeader;
    QString unpaid;
    QString skipped;
};

TransactionWords wordsOf(TransactionReportView::Kind kind)
{
    switch (kind) {
    case TransactionReportView::Kind::Sales:
        return {u"Ventes totale"_s, u"Montant total"_s, u"Opérations de ventes"_s,
                u"Dus"_s,           u"Dus"_s,           u"Ventes illisibles non affichées"_s};
    case TransactionReportView::Kind::Purchases:
        return {u"Vente totale"_s,
                u"Montant total"_s,
                u"Opérations d'achats"_s,
                u"Du"_s,
                u"Du"_s,
                u"Achats illisibles non affichés"_s};
    case TransactionReportView::Kind::Dues:
        return {u"Vente totale"_s, u"Total payé"_s, u"Transactions dus"_s,
                u"Due"_s,          u"Du"_s,         u"Transactions illisibles non affichées"_s};
    }
    return {};
}

} // namespace

// ReportView

ReportView::ReportView(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
}

ReportView::~ReportView() = default;

void ReportView::start(QList<ProviderBase*> reads, bool prints)
{
    m_prints = prints;
    if (prints)
        m_profileWatch = m_app.providers.profileDetailsProvider.watch();
    m_slot = new ProviderSlot(std::move(reads), [this] {
        m_cards = nullptr;
        m_box = nullptr;
        m_model = nullptr;
        m_empty = nullptr;
        return build();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slot);
}

QWidget* ReportView::emptyView() const
{
    if (m_empty)
        return m_empty;
    return m_box ? m_box->emptyView() : nullptr;
}

QLabel* ReportView::skippedLabel() const
{
    return m_box ? m_box->skippedLabel() : m_skipped.data();
}

bool ReportView::hasProfile() const
{
    return m_app.providers.profileDetailsProvider.data() != nullptr;
}

bool ReportView::canPrint(int) const
{
    return false;
}

QWidget* ReportView::print(int)
{
    return nullptr;
}

QMenu* ReportView::rowMenu(int row)
{
    if (!m_prints || !m_model || row < 0 || row >= m_model->rowCount())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* action =
        menu->addAction(theme::icon(theme::Glyph::Print, theme::textDark()), u"Imprimer"_s);
    action->setEnabled(canPrint(row));
    // A report made anew meanwhile may show the record in another row, or not at all.
    connect(action, &QAction::triggered, this, [this, key = keyAt(row)] { openPrintFor(key); });
    return menu;
}

QWidget* ReportView::openPrint(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount() || !canPrint(row))
        return nullptr;
    return print(row);
}

QWidget* ReportView::openPrintFor(const QString& key)
{
    const int rows = m_model ? m_model->rowCount() : 0;
    for (int row = 0; !key.isEmpty() && row < rows; ++row) {
        if (keyAt(row) == key)
            return openPrint(row);
    }
    rowrecord::reportGone(m_app.overlay);
    return nullptr;
}

QString ReportView::keyAt(int) const
{
    return {};
}

// TransactionReportView

TransactionReportView::TransactionReportView(AppContext& app, Kind kind, QWidget* parent)
    : ReportView(app, parent)
    , m_kind(kind)
{
}

TransactionReportView::~TransactionReportView() = default;

QWidget* TransactionReportView::build()
{
    const ProviderScope& p = m_app.providers;
    int skipped = 0;
    switch (m_kind) {
    case Kind::Sales: {
        RecordList<SaleTransactionModel> list = recordsOf(p.transitionProvider);
        m_sales = std::move(list.records);
        skipped = list.skipped;
        m_report = salesReport(m_sales);
        break;
    }
    case Kind::Purchases: {
        RecordList<PurchaseTransactionModel> list = recordsOf(p.purchaseTransitionProvider);
        m_purchases = std::move(list.records);
        skipped = list.skipped;
        m_report = purchaseReport(m_purchases);
        break;
    }
    case Kind::Dues: {
        RecordList<DueTransactionModel> list = recordsOf(p.dueTransactionProvider);
        m_dues = std::move(list.records);
        skipped = list.skipped;
        m_report = dueReport(m_dues);
        break;
    }
    }
    const TransactionWords words = wordsOf(m_kind);
    m_cards = new ReportCards({{QString::number(m_report.count), words.firstCard},
                               {xof(m_report.unpaid), u"Non payé"_s},
                               {xof(m_report.total), words.thirdCard}});

    m_model = new ReportTableModel({{QString()},
                                    {u"Date"_s},
                                    {u"Facture"_s},
                                    {u"Nom"_s},
                                    {u"Type de paiement"_s},
                                    {u"Montant"_s},
                                    {words.dueHeader},
                                    {u"Status"_s},
                                    {QString(), false, menuIcon()}});
    const QString unpaid = words.unpaid;
    const QIcon menu = menuIcon();
    m_model->setRows(int(m_report.rows.size()),
                     [rows = m_report.rows, unpaid, menu](int r, int c, int role) {
                         return transactionCell(rows.at(r), r, c, role, menu, unpaid);
                     });
    auto* table = new ReportTableView(m_model, kTransactionLines);
    table->fitPositionColumn();
    table->fitColumn(1, kWidestDate, true);
    table->shareColumnToCells(2);
    table->fitColumnToCells(5);
    table->fitColumnToCells(6);
    table->fitColumn(7, unpaid);
    table->fixColumn(8, 48);
    table->setRowMenu([this](int row) { return rowMenu(row); });
    m_box = new ReportBox(words.heading, skippedRecordsLabel(words.skipped, skipped), table,
                          u"Aucun rapport trouvé"_s);
    return column({m_cards, m_box});
}

bool TransactionReportView::canPrint(int row) const
{
    return hasProfile() && row >= 0 && row < m_report.rows.size();
}

QString TransactionReportView::keyAt(int row) const
{
    if (row < 0 || row >= m_report.rows.size())
        return {};
    const int source = m_report.rows.at(row).source;
    switch (m_kind) {
    case Kind::Sales:
        return m_sales.at(source).storeKey;
    case Kind::Purchases:
        return m_purchases.at(source).storeKey;
    case Kind::Dues:
        return m_dues.at(source).storeKey;
    }
    return {};
}

QWidget* TransactionReportView::print(int row)
{
    const PersonalInformationModel& profile = *m_app.providers.profileDetailsProvider.data();
    const int source = m_report.rows.at(row).source;
    QWidget* page = nullptr;
    switch (m_kind) {
    case Kind::Sales:
        page = new SaleInvoice(m_app, m_sales.at(source), profile, false);
        break;
    case Kind::Purchases:
        page = new PurchaseInvoice(m_app, m_purchases.at(source), profile, false);
        break;
    case Kind::Dues:
        page = new DueInvoice(m_app, m_dues.at(source), profile);
        break;
    }
    m_app.router.pushPage(page);
    return page;
}

SalesReportWidget::SalesReportWidget(AppContext& app, QWidget* parent)
    : TransactionReportView(app, Kind::Sales, parent)
{
    start({&app.providers.transitionProvider}, true);
}

SalesReportWidget::~SalesReportWidget() = default;

PurchaseReportWidget::PurchaseReportWidget(AppContext& app, QWidget* parent)
    : TransactionReportView(app, Kind::Purchases, parent)
{
    start({&app.providers.purchaseTransitionProvider}, true);
}

PurchaseReportWidget::~PurchaseReportWidget() = default;

DueReportWidget::DueReportWidget(AppContext& app, QWidget* parent)
    : TransactionReportView(app, Kind::Dues, parent)
{
    start({&app.providers.dueTransactionProvider}, true);
}

DueReportWidget::~DueReportWidget() = default;

// CurrentStockWidget

CurrentStockWidget::CurrentStockWidget(AppContext& app, QWidget* parent)
    : ReportView(app, parent)
{
    start({&app.providers.productProvider}, false);
}

CurrentStockWidget::~CurrentStockWidget() = default;

QWidget* CurrentStockWidget::build()
{
    const RecordList<ProductModel> list = recordsOf(m_app.providers.productProvider);
    m_rows = currentStockRows(list.records);
    m_model = new ReportTableModel({{QString()},
                                    {u"NOM DU PRODUIT"_s},
                                    {u"CATÉGORIE"_s},
                                    {u"PRIX"_s},
                                    {u"QTE"_s},
                                    {u"STATUS"_s},
                                    {u"VALEUR TOTALE"_s}});
    m_model->setRows(int(m_rows.size()), [rows = m_rows](int r, int c, int role) -> QVariant {
        const StockRow& row = rows.at(r);
        if (role == Qt::ForegroundRole)
            return c == 5 ? QVariant(row.low ? theme::danger() : theme::textMuted()) : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        switch (c) {
        case 0:
            return QString::number(r + 1);
        case 1:
            return row.name;
        case 2:
            return row.category;
        case 3:
            return row.price;
        case 4:
            return row.stock;
        case 5:
            return row.low ? u"Faible"_s : u"Haut"_s;
        case 6:
            return stockValueCell(row.value);
        }
        return {};
    });
    auto* table = new ReportTableView(m_model, kStockLines);
    table->fitPositionColumn();
    // The price, the stock and the value read whole; the name and the category wrap.
    table->fitColumnToCells(3);
    table->fitColumnToCells(4);
    table->fitColumn(5, u"Faible"_s);
    table->fitColumnToCells(6);
    m_box = new ReportBox(u"Inventaire de Stock"_s,
                          skippedRecordsLabel(u"Produits illisibles non affichés"_s, list.skipped),
                          table, u"Aucun rapport trouvé"_s);
    return column({m_box});
}

// DailyTransaction

DailyTransaction::DailyTransaction(AppContext& app, QWidget* parent)
    : ReportView(app, parent)
{
    start({&app.providers.dailyTransactionProvider}, true);
    // "Solde restant" is the shop's balance as stored, read again whenever the journal
    // changes, since every entry moves it.
    Provider<PersonalInformationModel>& profile = app.providers.profileDetailsProvider;
    connect(&profile, &ProviderBase::changed, this, &DailyTransaction::showBalance);
    connect(&app.providers.dailyTransactionProvider, &ProviderBase::recordsChanged, this,
            [&profile] { profile.refresh(); });
}

QString DailyTransaction::balanceText() const
{
    const PersonalInformationModel* profile = m_app.providers.profileDetailsProvider.data();
    return profile ? Money::fromWhole(profile->remainingShopBalance).toString() : QString();
}

void DailyTransaction::showBalance()
{
    if (m_cards)
        m_cards->setValue(0, balanceText());
}

DailyTransaction::~DailyTransaction() = default;

const DailyTransactionModel* DailyTransaction::entryAt(int row) const
{
    if (row < 0 || row >= m_report.rows.size())
        return nullptr;
    return &m_entries.at(m_report.rows.at(row).source);
}

QString DailyTransaction::keyAt(int row) const
{
    return rowrecord::keyOf(entryAt(row));
}

JournalPrint DailyTransaction::printOf(int row) const
{
    const DailyTransactionModel* entry = entryAt(row);
    return entry ? journalPrintOf(*entry) : JournalPrint::None;
}

bool DailyTransaction::canPrint(int row) const
{
    switch (printOf(row)) {
    case JournalPrint::SaleInvoice:
    case JournalPrint::PurchaseInvoice:
    case JournalPrint::DueInvoice:
        return hasProfile();
    case JournalPrint::ExpenseDetails:
    case JournalPrint::IncomeDetails:
        // The details show the embedded record alone: they need no profile.
        return true;
    case JournalPrint::None:
        return false;
    }
    return false;
}

QWidget* DailyTransaction::print(int row)
{
    const DailyTransactionModel& entry = *entryAt(row);
    const PersonalInformationModel* profile = m_app.providers.profileDetailsProvider.data();
    QWidget* page = nullptr;
    switch (journalPrintOf(entry)) {
    case JournalPrint::SaleInvoice:
        page = new SaleInvoice(m_app, *entry.saleTransactionModel, *profile, false);
        break;
    case JournalPrint::PurchaseInvoice:
        page = new PurchaseInvoice(m_app, *entry.purchaseTransactionModel, *profile, false);
        break;
    case JournalPrint::DueInvoice:
        page = new DueInvoice(m_app, *entry.dueTransactionModel, *profile);
        break;
    case JournalPrint::ExpenseDetails:
        return openDetails(new ExpenseDetails(*entry.expenseModel, window()));
    case JournalPrint::IncomeDetails:
        return openDetails(new IncomeDetails(*entry.incomeModel, window()));
    case JournalPrint::None:
        return nullptr;
    }
    m_app.router.pushPage(page);
    return page;
}

QWidget* DailyTransaction::build()
{
    RecordList<DailyTransactionModel> list = recordsOf(m_app.providers.dailyTransactionProvider);
    m_entries = std::move(list.records);
    m_report = dailyReport(m_entries);
    QLabel* skipped = skippedRecordsLabel(u"Écritures illisibles non affichées"_s, list.skipped);
    if (m_entries.isEmpty()) {
        auto* box = new QFrame;
        box->setObjectName(u"reportBox"_s);
        box->setProperty("card", true);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(16, 16, 16, 16);
        if (skipped)
            layout->addWidget(skipped);
        m_skipped = skipped;
        m_empty = noDataFoundImage(u"Aucune transaction trouvée"_s);
        layout->addWidget(m_empty);
        return column({box});
    }
    m_cards = new ReportCards({{balanceText(), u"Solde restant"_s},
                               {xof(m_report.paymentIn), u"Paiement total entrant"_s},
                               {xof(m_report.paymentOut), u"Paiement total"_s}});
    m_model = new ReportTableModel({{QString()},
                                    {u"Nom"_s},
                                    {u"Date"_s},
                                    {u"Type"_s},
                                    {u"Total"_s, true},
                                    {u"Paiement reçu"_s, true},
                                    {u"Paiement émis"_s, true},
                                    {u"Solde"_s, true},
                                    {u"Action"_s, true}});
    const QIcon menu = menuIcon();
    m_model->setRows(int(m_report.rows.size()),
                     [rows = m_report.rows, menu](int r, int c, int role) -> QVariant {
                         const JournalRow& row = rows.at(r);
                         if (role == Qt::ForegroundRole) {
                             if (c == 5)
                                 return theme::success();
                             if (c == 6)
                                 return theme::danger();
                             return {};
                         }
                         if (role == Qt::DecorationRole)
                             return c == 8 ? QVariant(menu) : QVariant();
                         if (role != Qt::DisplayRole)
                             return {};
                         switch (c) {
                         case 0:
                             return QString::number(r + 1);
                         case 1:
                             return row.name;
                         case 2:
                             return row.date;
                         case 3:
                             return row.type;
                         case 4:
                             return row.total.toString();
                         case 5:
                             return row.paymentIn == Money() ? QString() : row.paymentIn.toString();
                         case 6:
                             return row.paymentOut == Money() ? QString()
                                                              : row.paymentOut.toString();
                         case 7:
                             return row.balance.toString();
                         }
                         return {};
                     });
    auto* table = new ReportTableView(m_model, kTransactionLines);
    table->fitPositionColumn();
    table->fitColumn(2, kWidestDate);
    table->fitColumn(3, u"Encaissement"_s);
    for (int amount = 4; amount <= 7; ++amount)
        table->fitColumnToCells(amount);
    table->fitColumn(8, QString());
    table->setRowMenu([this](int row) { return rowMenu(row); });
    m_box = new ReportBox(u"Transaction quotidienne"_s, skipped, table, QString());
    return column({m_cards, m_box});
}

// SaleReports

const QStringList& SaleReports::tabs()
{
    static const QStringList names = {u"Ventes"_s, u"Achats"_s, u"Dus"_s, u"Stock actuel"_s,
                                      u"Transactions quotidiennes"_s};
    return names;
}

namespace {

bool mayRead(const Permissions& role, const QString& tab)
{
    if (tab == u"Ventes"_s)
        return role.salesListPermission;
    if (tab == u"Achats"_s)
        return role.purchaseListPermission;
    if (tab == u"Dus"_s)
        return role.dueListPermission;
    if (tab == u"Stock actuel"_s)
        return role.stockPermission;
    if (tab == u"Transactions quotidiennes"_s)
        return role.dailyTransActionPermission;
    return false;
}

} // namespace

SaleReports::SaleReports(AppContext& app, const QString& initialTab, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    const Permissions& role = app.state.permissions();

    auto* panel = new QFrame;
    panel->setObjectName(u"reportTabs"_s);
    panel->setProperty("card", true);
    auto* tabColumn = new QBoxLayout(QBoxLayout::TopToBottom, panel);
    m_tabColumn = tabColumn;
    tabColumn->setContentsMargins(12, 16, 12, 16);
    tabColumn->setSpacing(4);
    auto* heading = new QLabel(u"Rapport de transactions"_s);
    heading->setWordWrap(true);
    heading->setFont(theme::font(theme::manrope(), 16, QFont::Bold));
    tabColumn->addWidget(heading);
    tabColumn->addSpacing(8);
    for (const QString& name : tabs()) {
        if (!mayRead(role, name))
            continue;
        auto* button = new QPushButton(name);
        button->setObjectName(u"reportTab"_s);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(theme::font(theme::manrope(), 14));
        connect(button, &QPushButton::clicked, this, [this, name] { selectTab(name); });
        tabColumn->addWidget(button);
        m_tabs.append({name, button});
    }
    tabColumn->addStretch(1);

    auto* pane = new QWidget;
    m_pane = new QVBoxLayout(pane);
    m_pane->setContentsMargins(0, 0, 0, 0);
    if (m_tabs.isEmpty()) {
        m_refusal = new QLabel(u"Accès non autorisé!"_s);
        m_refusal->setObjectName(u"reportRefusal"_s);
        m_refusal->setAlignment(Qt::AlignCenter);
        m_pane->addWidget(m_refusal);
        m_pane->addStretch(1);
    }

    auto* content = new QWidget;
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, content);
    m_row->setContentsMargins(0, 0, 0, 16);
    m_row->setSpacing(16);
    m_row->addWidget(panel, 1, Qt::AlignTop);
    m_row->addWidget(pane, 4);
    m_tabPanel = panel;
    m_paneWidget = pane;
    m_frame = new MainFrame(app, SideBarEntry::Reports, content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    const QStringList shown = shownTabs();
    const bool none = initialTab.isEmpty() || initialTab == u"null"_s;
    if (none && !shown.isEmpty())
        selectTab(shown.contains(u"Ventes"_s) ? u"Ventes"_s : shown.first());
    else if (shown.contains(initialTab))
        selectTab(initialTab);
    restyleTabs();
}

SaleReports::~SaleReports() = default;

void SaleReports::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTabs();
}

void SaleReports::placeTabs()
{
    // Beside a report the tabs take a fifth of the row; in a narrow window that fifth would
    // leave a report's table too little room, so the tabs make a line above it.
    const bool above = width() < kTabsBesideFrom;
    if (above == m_tabsAbove)
        return;
    m_tabsAbove = above;
    m_tabColumn->setDirection(above ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_tabColumn->setSpacing(above ? 8 : 4);
    m_row->setDirection(above ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_row->setStretchFactor(m_tabPanel, above ? 0 : 1);
    m_row->setStretchFactor(m_paneWidget, above ? 1 : 4);
    m_row->setAlignment(m_tabPanel, above ? Qt::Alignment() : Qt::AlignTop);
}

QStringList SaleReports::shownTabs() const
{
    QStringList names;
    for (const auto& [name, button] : m_tabs)
        names.append(name);
    return names;
}

QPushButton* SaleReports::tabButton(const QString& name) const
{
    for (const auto& [shown, button] : m_tabs) {
        if (shown == name)
            return button;
    }
    return nullptr;
}

void SaleReports::selectTab(const QString& name)
{
    if (!shownTabs().contains(name) || name == m_selected)
        return;
    m_selected = name;
    if (m_report)
        delete m_report;
    m_report = buildReport(name);
    m_pane->addWidget(m_report);
    restyleTabs();
}

ReportView* SaleReports::buildReport(const QString& name)
{
    if (name == u"Ventes"_s)
        return new SalesReportWidget(m_app);
    if (name == u"Achats"_s)
        return new PurchaseReportWidget(m_app);
    if (name == u"Dus"_s)
        return new DueReportWidget(m_app);
    if (name == u"Stock actuel"_s)
        return new CurrentStockWidget(m_app);
    return new DailyTransaction(m_app);
}

void SaleReports::restyleTabs()
{
    QColor selected = theme::primary();
    selected.setAlpha(38);
    for (const auto& [name, button] : std::as_const(m_tabs)) {
        const bool on = name == m_selected;
        button->setProperty("selected", on);
        button->setStyleSheet(
            u"QPushButton { text-align: left; border: none; border-radius: 8px; padding: 10px 12px;"
            " background: %1; font-weight: %2; }"_s.arg(
                on ? theme::rgba(selected) : u"transparent"_s, on ? u"bold"_s : u"normal"_s));
    }
}

// DailyTransactionScreen

DailyTransactionScreen::DailyTransactionScreen(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_report(new DailyTransaction(app))
{
    m_frame = new MainFrame(app, SideBarEntry::DailyTransaction, m_report);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

DailyTransactionScreen::~DailyTransactionScreen() = default;

} // namespace tq
