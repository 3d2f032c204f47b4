/*
 * Shows a shop's customers and suppliers with what they bought, sold and owe, and one party's
 * records over a chosen period. The screen waits for three provider lists, lays out the page in
 * build(), and lets showType() fill the cards and the table from m_figures, the counts that both
 * read. Later record changes go through follow(), which adjusts figures, rows and cards in that
 * order, or asks for a new page. Opening a row hands copies of that party's records to a dialog,
 * which counts them per period and pushes invoices on the router. Counting may start on a pool
 * before the page needs it, and figures may outlive one screen to serve the next.
 */
#include "ui/report/ledger_screen.h"

#include "core/side_by_side.h"
#include "provider/provider_scope.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/report_table.h"
#include "ui/shell/app_context.h"
#include "ui/shell/kept_counts.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/overlay.h"
#include "ui/shell/router.h"
#include "ui/shell/row_record.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kDialogWidth = 820;
constexpr int kPartyLines = 2;
constexpr int kDetailLines = 2;
// Positions in two different tables: 5 is the last of the six columns that showType() gives the
// ledger, 8 the last of the nine in the dialog. Moving a column means changing these too, along
// with the cases in showType().
constexpr int kShowColumn = 5;
constexpr int kMenuColumn = 8;

template <typename T> const RecordList<T>& recordsOf(const Provider<RecordList<T>>& provider)
{
    // A list that has not loaded reads as an empty one, so callers need no null test; those that
    // must tell the two apart test provider.data() themselves. The empty list is static because a
    // reference to it leaves the function.
    static const RecordList<T> none;
    return provider.data() ? *provider.data() : none;
}

// The records of `all` under `keys`, in their order.
template <typename T> QList<T> recordsUnder(const QList<T>& all, const QStringList& keys)
{
    // A key without a record is passed over, so the result can be shorter than `keys`: for a, b, c
    // with b gone it holds a and c.
    QList<T> own;
    own.reserve(keys.size());
    for (const QString& key : keys) {
        bool found = false;
        const qsizetype at = livetree::indexOfKey(all, key, &found);
        if (found)
            own.append(all.at(at));
    }
    return own;
}

QDateTime systemClock()
{
    return QDateTime::currentDateTime();
}

// A drop-down under its label, as the ledger and its dialog show their choices.
QWidget* choiceRow(QComboBox* box, const QStringList& choices, const QString& shown,
                   QWidget* parent = nullptr)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* label = new QLabel(u"Sélectionnez les parties"_s, row);
    label->setFont(theme::font(theme::manrope(), 14, QFont::Bold));
    box->addItems(choices);
    // The items have to be in the box first: on a box that is not editable, setCurrentText()
    // selects a matching item and does nothing when there is none.
    box->setCurrentText(shown);
    box->setMinimumWidth(200);
    box->setFont(theme::font(theme::manrope(), 14));
    layout->addWidget(label);
    layout->addWidget(box);
    layout->addStretch(1);
    return row;
}

QLabel* infoLine(const QString& label, const QString& value)
{
    auto* line = new QLabel(label + value);
    // The values come from stored records. Left to itself, QLabel guesses the format, and a name
    // holding something like <b> would be taken as markup instead of being shown as typed.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFont(theme::font(theme::manrope(), 14));
    return line;
}

// The ledger's figures once its page goes, with the lists they count.
const QString kKeptFigures = u"keptLedgerFigures"_s;
using KeptFigures = KeptCounts<LedgerFigures>;

QList<ProviderBase*> countedLists(ProviderScope& p)
{
    // The lists that the figures are counted from. Counting ahead waits for them and kept figures
    // are tied to them, so a further list read by the figures belongs here as well.
    return {&p.transitionProvider, &p.purchaseTransitionProvider, &p.allCustomerProvider};
}

} // namespace

// LedgerDetailsDialog

LedgerDetailsDialog::LedgerDetailsDialog(AppContext& app, const CustomerModel& party,
                                         const PersonalInformationModel& profile,
                                         QList<SaleTransactionModel> sales,
                                         QList<PurchaseTransactionModel> purchases,
                                         LedgerClock clock, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_party(party)
    , m_profile(profile)
    , m_sales(std::move(sales))
    , m_purchases(std::move(purchases))
    , m_clock(clock ? std::move(clock) : LedgerClock(systemClock))
    , m_supplier(isSupplierParty(party))
    , m_period(ledgerPeriods().constFirst())
    , m_periods(new QComboBox)
    , m_close(new QToolButton)
{
    setObjectName(u"ledgerDetails"_s);
    setWindowTitle(u"Détails du régistre"_s);
    auto* title = new QLabel(u"Détails du régistre"_s);
    title->setFont(theme::font(theme::manrope(), 20, QFont::Bold));
    QVBoxLayout* column = reportDialogColumn(this, title, m_close, kDialogWidth);

    // The first two cards depend on the period and stay blank until showPeriod() fills them by
    // position, 0 and 1. The last two come straight from the party and do not change with the
    // period.
    m_cards = new ReportCards({{QString(), m_supplier ? u"Achat total"_s : u"Vente totale"_s},
                               {QString(), m_supplier ? u"Montant payé"_s : u"Montant reçu"_s},
                               {u"XOF "_s + party.dueAmount, u"Total dû"_s},
                               {u"XOF "_s + party.openingBalance, u"Solde d'ouverture"_s}});
    column->addWidget(m_cards);
    column->addWidget(choiceRow(m_periods, ledgerPeriods(), m_period));
    // textActivated is sent for a user's choice and not for setCurrentText(), so choosePeriod()
    // can set the box itself without being called again.
    connect(m_periods, &QComboBox::textActivated, this, &LedgerDetailsDialog::choosePeriod);
    m_name = infoLine(u"Nom du client: "_s, party.customerName);
    m_phone = infoLine(u"Téléphone du client: "_s, party.phoneNumber);
    column->addWidget(m_name);
    column->addWidget(m_phone);

    const QIcon menu = theme::icon(theme::Glyph::MoreVertical, theme::textDark(), 16);
    m_model = new ReportTableModel({{QString()},
                                    {u"Date"_s},
                                    {u"Facture"_s},
                                    {u"Nom de la partie"_s},
                                    {u"Type de paiement"_s},
                                    {u"Montant"_s},
                                    {u"dû"_s},
                                    {u"Status"_s},
                                    {QString(), false, menu}});
    m_table = new ReportTableView(m_model, kDetailLines);
    m_table->fixColumn(0, 40);
    m_table->fixColumn(kMenuColumn, 40);
    m_table->fitColumnWithin(1, u"0000-00-00"_s, true);
    m_table->fitColumnWithin(2, u"000000"_s);
    m_table->fitColumnWithin(6, u"000000000.0"_s);
    m_table->fitColumnWithin(7, u"Payé"_s);
    m_table->setRowMenu([this](int row) { return rowMenu(row); });
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // Clicks on columns 1 to 7 open the invoice. Column 0 is left out, and so is column 8,
        // which holds the menu icon.
        if (index.column() > 0 && index.column() < kMenuColumn)
            openRecord(index.row());
    });
    column->addWidget(m_table, 1);
    m_empty = noDataFoundImage(u"Aucune transaction trouvée"_s);
    column->addWidget(m_empty);
    column->addStretch(0);

    connect(&app.router, &Router::currentChanged, this, &LedgerDetailsDialog::onRouterChanged);
    // Has to come after the cards, the model, the table and the empty view are made, since it
    // writes to them without testing for null.
    showPeriod();
    // The height follows the parent's window less 80, held between 420 and 720: a window 700 high
    // gives 620, one of 900 gives 720, and one of 450 gives 420 rather than 370.
    if (QWidget* window = parent ? parent->window() : nullptr)
        resize(kDialogWidth, std::min(720, std::max(420, window->height() - 80)));
    else
        resize(kDialogWidth, 620);
}

LedgerDetailsDialog::~LedgerDetailsDialog() = default;

void LedgerDetailsDialog::choosePeriod(const QString& period)
{
    // A period outside the known list is ignored, leaving the box, the rows and the totals in
    // agreement.
    if (!ledgerPeriods().contains(period))
        return;
    m_period = period;
    m_periods->setCurrentText(period);
    showPeriod();
}

void LedgerDetailsDialog::showPeriod()
{
    // The clock is read at each choice, so a dialog left open counts its next period from that
    // moment and not from when it opened.
    const QDateTime now = m_clock();
    m_details = m_supplier ? ledgerDetails(m_purchases, m_period, now)
                           : ledgerDetails(m_sales, m_period, now);
    m_cards->setValue(0, xof(m_details.total));
    m_cards->setValue(1, xof(m_details.received));
    const QIcon menu = theme::icon(theme::Glyph::MoreVertical, theme::textDark(), 16);
    // The cell function captures its own copy of the rows, so what it reads keeps matching the row
    // count given here, whatever becomes of m_details later.
    m_model->setRows(int(m_details.rows.size()),
                     [rows = m_details.rows, menu](int r, int c, int role) {
                         return transactionCell(rows.at(r), r, c, role, menu, u"Dû"_s);
                     });
    const bool empty = m_details.rows.isEmpty();
    m_table->setVisible(!empty);
    m_empty->setVisible(empty);
}

QMenu* LedgerDetailsDialog::rowMenu(int row)
{
    if (row < 0 || row >= m_details.rows.size())
        return nullptr;
    auto* menu = new QMenu(this);
    // The dialog is the menu's parent, which alone would keep each menu until the dialog goes.
    // This attribute frees it as soon as it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* action =
        menu->addAction(theme::icon(theme::Glyph::Print, theme::textDark()), u"Imprimer"_s);
    // A period chosen in between makes other rows: the entry keeps its record.
    connect(action, &QAction::triggered, this, [this, key = keyAt(row)] { openRecordFor(key); });
    return menu;
}

QString LedgerDetailsDialog::keyAt(int row) const
{
    if (row < 0 || row >= m_details.rows.size())
        return {};
    // `source` is an index into the list the details were counted from. It stays right because
    // m_sales and m_purchases are not changed after the constructor.
    const int source = m_details.rows.at(row).source;
    return m_supplier ? m_purchases.at(source).storeKey : m_sales.at(source).storeKey;
}

QWidget* LedgerDetailsDialog::openRecord(int row)
{
    // Tested here although keyAt() tests too: a row out of range gives null quietly, where an
    // empty key would go on to the lookup that reports a missing record.
    if (row < 0 || row >= m_details.rows.size())
        return nullptr;
    return openRecordFor(keyAt(row));
}

QWidget* LedgerDetailsDialog::openRecordFor(const QString& key)
{
    QWidget* page = nullptr;
    if (m_supplier) {
        if (const auto* purchase = rowrecord::findOrReport(m_app.overlay, &m_purchases, key))
            page = new PurchaseInvoice(m_app, *purchase, m_profile, false);
    } else if (const auto* sale = rowrecord::findOrReport(m_app.overlay, &m_sales, key)) {
        page = new SaleInvoice(m_app, *sale, m_profile, false);
    }
    if (page == nullptr)
        return nullptr;
    // The invoice shows on top: the dialog steps aside until its "Annuler" comes back here.
    m_awaitingReturn = true;
    // Hidden and not closed: showDetailsFor() sets WA_DeleteOnClose, so closing would destroy the
    // dialog that is meant to come back.
    hide();
    m_app.router.pushPage(page);
    return page;
}

void LedgerDetailsDialog::onRouterChanged(QWidget* page)
{
    if (!m_awaitingReturn || page == nullptr || parentWidget() == nullptr)
        return;
    // The page to come back on is the dialog's parent or one that contains it. Any other page, the
    // invoice itself included, leaves the flag set and the dialog hidden.
    if (page != parentWidget() && !page->isAncestorOf(parentWidget()))
        return;
    // One return for each invoice opened: with the flag cleared, later page changes leave the
    // dialog as it is.
    m_awaitingReturn = false;
    show();
}

// LedgerScreen

LedgerScreen::LedgerScreen(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_clock(systemClock)
    , m_type(ledgerPartyTypes().constFirst())
{
    ProviderScope& p = app.providers;
    // Held as a member so that it lasts as long as the screen. The slot below waits for the three
    // lists and not for the profile, which may therefore arrive after the page is made.
    m_profileWatch = p.profileDetailsProvider.watch();
    // With the lists in hand, the figures are counted while the frame is made.
    countAhead();
    // Made from the frame down, each part in its place. The cards read the three lists: the
    // content waits for all of them.
    m_frame = new MainFrame(app, SideBarEntry::Ledger, nullptr, this);
    m_slot = new ProviderSlot(
        {&p.allCustomerProvider, &p.transitionProvider, &p.purchaseTransitionProvider},
        [this](QWidget* parent) { return build(parent); }, m_frame->content());
    m_slot->setCardFollowsRecords(
        [this](ProviderBase* provider, const QStringList& keys) { return follow(provider, keys); });
    // The "Montrer >" cells are muted until the profile is there. Their colour is worked out at
    // each call, so it is enough to announce a change of that one column; before the first build()
    // there is no model to tell.
    connect(&p.profileDetailsProvider, &ProviderBase::changed, this, [this] {
        if (m_model)
            Q_EMIT m_model->dataChanged(m_model->index(0, kShowColumn),
                                        m_model->index(m_model->rowCount() - 1, kShowColumn));
    });
    auto* content = new QVBoxLayout(m_frame->content());
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(m_slot);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

LedgerScreen::~LedgerScreen()
{
    // As a child, the dialog would otherwise live until the base class destructor, when the
    // members of this class are already gone.
    delete m_details.data();
    if (m_ahead)
        freeOnPool(std::move(m_ahead));
    // Figures that follow the lists in hand stay for the next page, while the lists stand.
    if (m_slot->cardCurrent())
        KeptFigures::keep(kKeptFigures, countedLists(m_app.providers), std::move(m_figures));
    else
        freeOnPool(std::move(m_figures));
}

struct LedgerScreen::FiguresAhead {
    // Copies that share the providers' lists: a list changed meanwhile is copied by its
    // provider, these standing as they were counted.
    QList<CustomerModel> parties;
    QList<SaleTransactionModel> sales;
    QList<PurchaseTransactionModel> purchases;
    // Must stay the last member. Members are initialised in order, so the lists are in place
    // before the count can read them, and destroyed in reverse, so they outlast it. The function
    // reads them through `this`, which is why the struct lives on the heap and is handed on by
    // pointer.
    Ahead<LedgerFigures> figures{[this] {
        return LedgerFigures(parties, sales, purchases);
    }};
};

void LedgerScreen::countAhead()
{
    ProviderScope& p = m_app.providers;
    // Called from the constructor, for lists already loaded, and again from build(), for those
    // that came later. The second call does nothing when a count is already under way or kept
    // figures can serve.
    if (m_ahead || KeptFigures::find(p.transitionProvider, kKeptFigures) ||
        !allInHand(countedLists(p)))
        return;
    m_ahead.reset(new FiguresAhead{recordsOf(p.allCustomerProvider).records,
                                   recordsOf(p.transitionProvider).records,
                                   recordsOf(p.purchaseTransitionProvider).records});
}

LedgerFigures LedgerScreen::takeFigures()
{
    const ProviderScope& p = m_app.providers;
    const QList<CustomerModel>& parties = recordsOf(p.allCustomerProvider).records;
    const QList<SaleTransactionModel>& sales = recordsOf(p.transitionProvider).records;
    const QList<PurchaseTransactionModel>& purchases =
        recordsOf(p.purchaseTransitionProvider).records;
    // Figures left by an earlier screen's destructor come first, since they need no counting; a
    // count started meanwhile is dropped.
    if (KeptFigures* kept = KeptFigures::find(p.transitionProvider, kKeptFigures)) {
        if (m_ahead)
            freeOnPool(std::move(m_ahead));
        return kept->take();
    }
    // Moving the pointer out leaves m_ahead empty, so the next build() can start a new count. The
    // copies still share their data with the providers' lists only if those were not modified or
    // replaced since, so comparing the sharing stands in for comparing the records.
    if (std::unique_ptr<FiguresAhead> ahead = std::move(m_ahead)) {
        if (ahead->parties.isSharedWith(parties) && ahead->sales.isSharedWith(sales) &&
            ahead->purchases.isSharedWith(purchases))
            return ahead->figures.take();
        freeOnPool(std::move(ahead)); // counted from lists that have changed since
    }
    return LedgerFigures(parties, sales, purchases);
}

bool LedgerScreen::standsAsOpened() const
{
    // The pointer clears itself when the dialog is destroyed on closing. A dialog merely hidden
    // behind its invoice still counts as open.
    return !m_details;
}

void LedgerScreen::reopened()
{
    // Goes through setType() and not selectType(), which would show a toast. It is skipped when
    // the first type is already chosen, because setType() makes the cards and the table anew.
    if (m_type != ledgerPartyTypes().constFirst())
        setType(ledgerPartyTypes().constFirst());
    m_frame->scrollToStart(m_box ? m_box->table() : nullptr);
}

QWidget* LedgerScreen::emptyView() const
{
    return m_box ? m_box->emptyView() : nullptr;
}

QList<QLabel*> LedgerScreen::skippedLabels() const
{
    QList<QLabel*> labels;
    for (const QPointer<QLabel>& label : m_skipped) {
        // The labels go with the page that holds them, and their pointers then read null.
        if (label)
            labels.append(label);
    }
    return labels;
}

QWidget* LedgerScreen::build(QWidget* parent)
{
    // The parts of an earlier page belong to that page's view. Forgetting them here keeps
    // showType() from deleting them, and makes follow() refuse until the new ones stand.
    m_cards = nullptr;
    m_box = nullptr;
    m_model = nullptr;
    const ProviderScope& p = m_app.providers;
    const RecordList<CustomerModel>& parties = recordsOf(p.allCustomerProvider);
    const RecordList<SaleTransactionModel>& sales = recordsOf(p.transitionProvider);
    const RecordList<PurchaseTransactionModel>& purchases = recordsOf(p.purchaseTransitionProvider);
    // Counted on the pool while the page is made; taken once the cards need them.
    countAhead();
    // The lines on skipped records are made only in this method, so the counts they show are
    // remembered; follow() asks for a new page once they differ.
    m_skippedCounts = skippedCounts();

    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // This holder and m_boxHolder keep the places of the cards and the table. showType() replaces
    // what they hold at each choice of type, while the drop-down and the lines on skipped records
    // stay. Both must be inside the page's layouts by then, as it asks them for their parent
    // widget.
    m_cardsHolder = new QVBoxLayout;
    m_cardsHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_cardsHolder);

    auto* panel = new QFrame(view);
    panel->setObjectName(u"ledgerParties"_s);
    panel->setProperty("card", true);
    auto* inside = new QVBoxLayout(panel);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(12);
    m_typeBox = new QComboBox;
    m_typeBox->setObjectName(u"ledgerPartyType"_s);
    inside->addWidget(choiceRow(m_typeBox, ledgerPartyTypes(), m_type, panel));
    connect(m_typeBox, &QComboBox::textActivated, this, &LedgerScreen::selectType);
    m_skipped.clear();
    const QList<QPair<QString, int>> skipped = {
        {u"Ventes illisibles non affichées"_s, sales.skipped},
        {u"Achats illisibles non affichés"_s, purchases.skipped},
        {u"Parties illisibles non affichées"_s, parties.skipped}};
    for (const auto& [words, count] : skipped) {
        if (QLabel* label = skippedRecordsLabel(words, count)) {
            inside->addWidget(label);
            m_skipped.append(label);
        }
    }
    m_boxHolder = new QVBoxLayout;
    m_boxHolder->setContentsMargins(0, 0, 0, 0);
    inside->addLayout(m_boxHolder, 1);
    // The panel is as tall as its table lets it be, the rest of the page staying below.
    inside->setSizeConstraint(QLayout::SetMinAndMaxSize);
    // With Maximum, a line grows no taller than its size hint, which leaves the spare height to
    // the table.
    for (QLabel* label : std::as_const(m_skipped))
        label->setSizePolicy(label->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    column->addWidget(panel, 1);
    column->addStretch(0);
    // takeFigures() runs before the exchange, which then gives back the old figures to be freed.
    // This has to precede showType(), which reads m_figures for both the cards and the rows.
    freeOnPool(std::exchange(m_figures, takeFigures()));
    showType();
    return view;
}

void LedgerScreen::selectType(const QString& type)
{
    // setType() takes its argument as it comes, so an unknown type is stopped here.
    if (!ledgerPartyTypes().contains(type))
        return;
    setType(type);
    m_app.overlay.showToast(type);
}

void LedgerScreen::setType(const QString& type)
{
    m_type = type;
    // Before the first page there is no box and showType() returns at once. The type is still
    // kept, and build() starts from it.
    if (m_typeBox)
        m_typeBox->setCurrentText(type);
    showType();
}

QList<QPair<QString, QString>> LedgerScreen::cardTexts() const
{
    const LedgerCards figures = m_figures.cards(m_type);
    QList<QPair<QString, QString>> shown;
    const QList<QPair<std::optional<Money>, QString>> all = {
        {figures.totalSale, u"Vente totale"_s},
        {figures.totalPurchase, u"Achat total"_s},
        {figures.received, u"Montant reçu"_s},
        {figures.customerDue, u"Client dû"_s},
        {figures.supplierDue, u"Fournisseur dû"_s}};
    for (const auto& [amount, label] : all) {
        // The test is for presence and not for the amount: a total of zero still gets its card,
        // while a figure that the type does not have gets none.
        if (amount)
            shown.append({xof(*amount), label});
    }
    return shown;
}

void LedgerScreen::showType()
{
    if (!m_cardsHolder || !m_boxHolder)
        return;
    delete m_cards.data();
    // Made in place: the holders stand in the page already.
    m_cards = new ReportCards(cardTexts(), m_cardsHolder->parentWidget());
    m_cardsHolder->addWidget(m_cards);
    m_cards->show(); // at once, not at the next turn of the event loop

    // A party can yield no row for the chosen type, so a row number is not an index into the
    // parties. Whatever goes from a row back to its party uses the row's key.
    m_rows.reset(recordsOf(m_app.providers.allCustomerProvider).records,
                 [this](const CustomerModel& party) { return m_figures.row(party, m_type); });
    m_model = new ReportTableModel({{QString()},
                                    {u"Nom"_s},
                                    {u"Type de la partie"_s},
                                    {u"Montant total"_s},
                                    {u"Montant dû"_s},
                                    {u"Détails >"_s}});
    // The rows as they stand at each call: they follow the parties and their records.
    m_model->setRows(m_rows.size(), [this](int r, int c, int role) -> QVariant {
        // m_rows is reset above while the previous table still stands with its old count. If it
        // had 10 rows and there are now 4, its rows 4 to 9 read as blank instead of running past
        // the end.
        if (r < 0 || r >= m_rows.size())
            return {};
        const LedgerRow& row = m_rows.at(r);
        if (role == Qt::FontRole)
            return c == 1 ? boldFont() : QVariant();
        if (role == Qt::ForegroundRole) {
            if (c != kShowColumn)
                return {};
            return canShowDetails(r) ? theme::primary() : theme::textMuted();
        }
        if (role != Qt::DisplayRole)
            return {};
        switch (c) {
        case 0:
            return QString::number(r + 1);
        case 1:
            return row.name;
        case 2:
            return row.type;
        case 3:
            return row.total.toString();
        case 4:
            return row.due;
        case 5:
            return u"Montrer >"_s;
        }
        return {};
    });
    delete m_box.data();
    m_box = new ReportBox(QString(), nullptr, m_model, kPartyLines, u"Aucune transaction trouvée"_s,
                          m_boxHolder->parentWidget());
    ReportTableView* table = m_box->table();
    table->fixColumn(0, 48);
    table->setCursor(Qt::PointingHandCursor);
    connect(table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // Only the "Montrer >" column reacts; clicks on the other cells do nothing.
        if (index.column() == kShowColumn)
            showDetails(index.row());
    });
    // The panel from build() is already the card, with its own margins and the drop-down on top,
    // so the box inside gives up its heading, frame and margins.
    m_box->heading()->hide();
    m_box->setProperty("card", false);
    m_box->layout()->setContentsMargins(0, 0, 0, 0);
    m_boxHolder->addWidget(m_box);
    m_box->show();
}

QList<int> LedgerScreen::skippedCounts() const
{
    const ProviderScope& p = m_app.providers;
    return {recordsOf(p.transitionProvider).skipped,
            recordsOf(p.purchaseTransitionProvider).skipped,
            recordsOf(p.allCustomerProvider).skipped};
}

bool LedgerScreen::follow(ProviderBase* provider, const QStringList& keys)
{
    ProviderScope& p = m_app.providers;
    // Without the parts to update or one of the lists, or with other skipped counts, the page
    // cannot be adjusted in place.
    if (!m_model || !m_cards || !p.allCustomerProvider.data() || !p.transitionProvider.data() ||
        !p.purchaseTransitionProvider.data() || skippedCounts() != m_skippedCounts)
        return false;
    const QList<CustomerModel>& parties = p.allCustomerProvider.data()->records;
    if (provider == &p.allCustomerProvider) {
        // The empty picture coming or going in the table's place: made again, rarely.
        const bool any = std::any_of(parties.cbegin(), parties.cend(), [this](const auto& party) {
            return m_figures.row(party, m_type).has_value();
        });
        // m_rows still shows the state before the change. If its single row belongs to a party
        // just deleted, `any` is false against one row, and the page is made again.
        if (any != (m_rows.size() > 0))
            return false;
        // The dues are summed over the whole list, not just the changed keys, and before
        // cardTexts() reads them below.
        m_figures.sumDues(parties);
        followRows(parties, keys);
    } else {
        const bool supplier = provider == &p.purchaseTransitionProvider;
        const QSet<QString> phones =
            supplier ? m_figures.followPurchases(p.purchaseTransitionProvider.data()->records, keys)
                     : m_figures.followSales(p.transitionProvider.data()->records, keys);
        // The rows of the parties whose totals moved: a buyer's by its sales, a supplier's by
        // its purchases.
        QStringList touched;
        // The keys are gathered first because followRows() changes m_rows, which must not happen
        // while this loop goes through it.
        for (const LedgerRow& row : m_rows.rows()) {
            // The phone alone is not enough: if a buyer and a supplier share one, a changed sale
            // touches the buyer's row and leaves the supplier's.
            if (row.supplier == supplier && phones.contains(row.phone))
                touched.append(row.key);
        }
        followRows(parties, touched);
    }
    // Values are set by position on the cards that showType() made from this same function and
    // type, so its order has to be the same on both occasions.
    const QList<QPair<QString, QString>> cards = cardTexts();
    for (int card = 0; card < cards.size(); ++card)
        m_cards->setValue(card, cards.at(card).first);
    return true;
}

void LedgerScreen::followRows(const QList<CustomerModel>& parties, const QStringList& keys)
{
    // It starts past the end, so that without an insertion or a removal the range at the bottom is
    // empty: 5 rows give 5 to 4. An insertion at row 2 gives 2 to 5, the rows whose displayed
    // number, r + 1, is new.
    int first = m_rows.size(); // the first row whose position moved
    FollowedRows<LedgerRow>::Told told;
    told.inserted = [&](int row) {
        m_model->insertRowsAt(row, 1);
        first = std::min(first, row);
    };
    told.removed = [&](int row, const LedgerRow&) {
        m_model->removeRowsAt(row, 1);
        first = std::min(first, row);
    };
    told.changed = [&](int row, const LedgerRow&) {
        m_model->changeRows(row, row);
    };
    m_rows.follow(
        parties, keys, [this](const CustomerModel& party) { return m_figures.row(party, m_type); },
        told);
    // The rows below an insertion or a removal show other positions.
    m_model->changePositions(first, m_rows.size() - 1);
}

bool LedgerScreen::canShowDetails(int row) const
{
    // The dialog is built from the profile itself, hence the test. The table colours its cells by
    // this same answer, so a muted cell is one whose click does nothing.
    return row >= 0 && row < m_rows.size() && m_app.providers.profileDetailsProvider.data() &&
           m_app.providers.transitionProvider.data();
}

LedgerDetailsDialog* LedgerScreen::showDetails(int row)
{
    if (!canShowDetails(row))
        return nullptr;
    return showDetailsFor(m_rows.at(row).key);
}

LedgerDetailsDialog* LedgerScreen::showDetailsFor(const QString& key)
{
    const ProviderScope& p = m_app.providers;
    const QList<CustomerModel>& parties = recordsOf(p.allCustomerProvider).records;
    bool found = false;
    const qsizetype at = livetree::indexOfKey(parties, key, &found);
    if (!found) {
        rowrecord::reportGone(m_app.overlay);
        return nullptr;
    }
    // Tested again because this method can be called with a key directly, without
    // canShowDetails(), and the profile is dereferenced below.
    if (!p.profileDetailsProvider.data() || !p.transitionProvider.data())
        return nullptr;
    const CustomerModel& party = parties.at(at);
    // The dialog holds the party's own records, not the lists: it stays as it opened.
    const QStringList own = m_figures.recordsOf(party).keys;
    const bool supplier = isSupplierParty(party);
    // One dialog at a time: an earlier one, even hidden behind its invoice, goes before the new
    // one is made.
    delete m_details.data();
    m_details = new LedgerDetailsDialog(
        m_app, party, *p.profileDetailsProvider.data(),
        supplier ? QList<SaleTransactionModel>()
                 : recordsUnder(recordsOf(p.transitionProvider).records, own),
        supplier ? recordsUnder(recordsOf(p.purchaseTransitionProvider).records, own)
                 : QList<PurchaseTransactionModel>(),
        m_clock, this);
    m_details->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec(), so the caller gets the dialog while it is showing.
    m_details->open();
    return m_details;
}

} // namespace tq
