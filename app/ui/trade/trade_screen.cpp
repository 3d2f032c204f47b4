/*
 * Drives a till screen from live data. start() follows the profile and the invoice counter, and
 * the first profile to arrive sets off build(), so the controls do not exist before then. After
 * that, a change of the parties refills the drop-down, while the search text and the category meet
 * in applyFilter(), which passes both to the grid. A tapped product or a submitted code is looked
 * up among the products read and given to the side's addToCart(). Payment goes through
 * paymentRefusal() and checkOut(), and a record given to handOn() without a hook ends in
 * pushPayment().
 */
#include "ui/trade/trade_screen.h"

#include "cloud/sign_in_state.h"
#include "core/text.h"
#include "provider/provider_scope.h"
#include "ui/customer/add_customer.h"
#include "ui/product/add_product.h"
#include "ui/sale/sale_header.h"
#include "ui/sale/sale_pricing.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"
#include "ui/trade/trade_cart_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

using saleheader::card;
using saleheader::cardButton;
using saleheader::label;
using saleheader::setColour;

namespace {

// Makes a small "+" button, without a parent until the card it is put in takes it over. It takes
// no focus, so a click leaves the keyboard where it was, say in the code field, and Tab passes
// over it.
QPushButton* addChip(const QString& name, const QString& hint)
{
    auto* chip = new QPushButton(theme::icon(theme::Glyph::Add, theme::card()), QString());
    chip->setObjectName(name);
    chip->setProperty("chip", true);
    chip->setToolTip(hint);
    chip->setFixedSize(34, 34);
    chip->setFocusPolicy(Qt::NoFocus);
    return chip;
}

} // namespace

// The hint is built from m_side, as `side` is already moved from by then; this relies on m_side
// being declared before m_partyHint. The loading view is added to the stack first and so is the
// one shown at the start. Nothing is built here, because the side's overrides cannot be called
// while this constructor runs.
TradeScreen::TradeScreen(AppContext& app, TradeScreenSide side, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_side(std::move(side))
    , m_partyHint(u"Sélectioner ou ajouter le "_s + m_side.partyNoun)
    , m_category(QStringView(salepricing::kAllCategories).toString())
    , m_shownDate(QDateTime::currentDateTime())
    , m_stack(new QStackedLayout(this))
    , m_loading(loadingView())
    , m_failure(failureView(QString()))
{
    setObjectName(m_side.objectName);
    m_failure->setObjectName(m_side.objectName + u"Failure"_s);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
}

// The signal is connected before the watch is taken, so that a change announced by taking it is
// not missed. The closing call covers a profile that was already there and would announce nothing
// more; it can run build() at once, and with it the pure virtual methods.
void TradeScreen::start()
{
    Provider<PersonalInformationModel>& profile = m_app.providers.profileDetailsProvider;
    connect(&profile, &ProviderBase::changed, this, &TradeScreen::onProfileChanged);
    m_profileWatch = profile.watch();
    // Another till's documents move the counter: the number shown follows it.
    m_counter = saleheader::followCounter(m_app.providers.live, m_side.counterKey, this,
                                          [this] { onProfileChanged(); });
    onProfileChanged();
}

TradeScreen::~TradeScreen()
{
    // Letting go of a provider may announce its drop: not to this half-destroyed screen.
    disconnect(&m_app.providers.profileDetailsProvider, nullptr, this, nullptr);
    // The watches and the counter are members, let go after this body but before the QObject base
    // cuts the remaining connections. Without these lines a late signal could still reach a slot
    // whose members are being destroyed.
    disconnect(&m_app.providers.allCustomerProvider, nullptr, this, nullptr);
    disconnect(&m_app.providers.productProvider, nullptr, this, nullptr);
    disconnect(m_counter.get(), nullptr, this, nullptr);
}

QString TradeScreen::failureText() const
{
    return m_stack->currentWidget() == m_failure ? m_failure->text() : QString();
}

void TradeScreen::onProfileChanged()
{
    const PersonalInformationModel* profile = saleheader::followProfile(
        m_app.providers.profileDetailsProvider, m_stack, m_loading, m_failure, false);
    if (!profile)
        return;
    // Read before build(), which sets m_content. Later changes of the profile or the counter find
    // it set and refresh just the texts below, leaving the cart, the search and the focus alone.
    const bool first = !m_content;
    if (first)
        build();
    m_welcome->setText(u"Bienvenue "_s + profile->companyName);
    m_welcome->setToolTip(plaintext::toolTip(m_welcome->text()));
    m_invoice->setText(u"#"_s + QString::number(saleheader::counterNumber(
                                    m_counter.get(), profile->*m_side.counter)));
    m_stack->setCurrentWidget(m_content);
    if (first && m_side.focusWhenShown)
        focusCode();
}

// Order matters here: the header and the second row make m_due, m_partyBox and m_code, which
// fillParties() and the tab order use, and the grid must exist before applyFilter() can reach it.
// fillParties() is called once by hand because parties already read may not be announced again.
void TradeScreen::build()
{
    QVBoxLayout* layout = nullptr;
    QScrollArea* scroll = saleheader::screenPage(m_side.objectName + u"Scroll"_s, layout);
    scroll->widget()->setObjectName(m_side.objectName + u"Page"_s);
    layout->addWidget(buildHeader());
    layout->addWidget(buildSecondRow());
    m_cartPanel = makeCartPanel();
    m_categories = new CategoryPanel(m_app);
    m_categories->setSelected(m_category);
    m_grid = new ProductGrid(m_app, nullptr, m_side.grid);
    layout->addLayout(saleheader::mainRow(m_cartPanel, m_categories, m_grid), 1);
    m_content = scroll;
    m_stack->addWidget(m_content);

    connect(m_cartPanel, &TradeCartPanel::paymentRequested, this, &TradeScreen::onPaymentClicked);
    connect(m_cartPanel, &TradeCartPanel::cancelRequested, this, [this] { m_app.router.pop(); });
    connect(m_categories, &CategoryPanel::categoryChosen, this, &TradeScreen::onCategoryChosen);
    connect(m_grid, &ProductGrid::productTapped, this, &TradeScreen::onProductTapped);
    connect(m_grid, &ProductGrid::addProductRequested, this, &TradeScreen::onAddProductClicked);

    Provider<RecordList<CustomerModel>>& customers = m_app.providers.allCustomerProvider;
    connect(&customers, &ProviderBase::changed, this, &TradeScreen::fillParties);
    m_customerWatch = customers.watch();
    m_productWatch = m_app.providers.productProvider.watch();
    fillParties();
    applyFilter();

    // From the code field the keyboard reaches the amounts and then "Paiement" directly; the
    // cart's rows and the grid come after, so a cashier never tabs through a long cart.
    QWidget* previous = m_code;
    for (QWidget* next : tabsAfterCode()) {
        setTabOrder(previous, next);
        previous = next;
    }
    auto* pay = new QShortcut(QKeySequence(Qt::Key_F12), this);
    // The shortcut works while the focus is on this screen or on something inside it, so another
    // page holding the focus does not set off a payment here.
    pay->setContext(Qt::WidgetWithChildrenShortcut);
    connect(pay, &QShortcut::activated, this, &TradeScreen::onPaymentClicked);
    auto* scan = new QShortcut(QKeySequence(Qt::Key_F2), this);
    scan->setContext(Qt::WidgetWithChildrenShortcut);
    connect(scan, &QShortcut::activated, this, [this] { m_code->setFocus(); });
    if (!m_side.focusWhenShown)
        m_code->setFocus();
}

void TradeScreen::focusCode()
{
    // Built before its page stands in the window, the screen cannot take the focus yet: it
    // takes it once shown, after the page stack has settled what it shows.
    QTimer::singleShot(0, this, [this] {
        // The checks are made when the timer fires, as the screen may have been hidden or a dialog
        // opened since. With `this` as the timer's context, the call is dropped if the screen is
        // gone.
        if (m_code && m_code->isVisible() && !QApplication::activeModalWidget())
            m_code->setFocus(Qt::OtherFocusReason);
    });
}

void TradeScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a minimised window being restored;
    // the focus then stays where the cashier left it.
    if (!event->spontaneous() && m_side.focusWhenShown)
        focusCode();
}

QWidget* TradeScreen::buildHeader()
{
    auto* row = new QWidget;
    QHBoxLayout* layout = saleheader::rowLayout(row);

    m_date = cardButton(m_shownDate.toString(u"d/M/yyyy"_s),
                        theme::icon(theme::Glyph::Calendar, theme::primary()));
    m_date->setObjectName(u"dateCard"_s);
    m_date->setToolTip(m_side.dateHint);
    connect(m_date, &QPushButton::clicked, this, &TradeScreen::onDateClicked);
    layout->addWidget(m_date);

    m_due = label(u"XOF 0"_s, 15, QFont::Bold);
    m_due->setObjectName(u"dueCard"_s);
    setColour(m_due, theme::danger());
    layout->addWidget(card({label(m_side.dueCaption, 14), m_due}));

    layout->addWidget(saleheader::calculatorCard(this));

    auto* dashboard =
        cardButton(u"Tableau de bord"_s, theme::icon(theme::Glyph::Dashboard, theme::primary()));
    dashboard->setObjectName(u"dashboardCard"_s);
    connect(dashboard, &QPushButton::clicked, this, [this] { m_app.router.push(u"/dashBoard"_s); });
    layout->addWidget(dashboard);

    m_welcome = saleheader::welcomeLabel();
    layout->addWidget(card({m_welcome}, 0), 1);
    return row;
}

QWidget* TradeScreen::buildSecondRow()
{
    auto* row = new QWidget;
    QHBoxLayout* layout = saleheader::rowLayout(row);

    m_partyBox = new QComboBox;
    m_partyBox->setObjectName(m_side.party.toLower() + u"Box"_s);
    m_partyBox->setPlaceholderText(m_partyHint);
    m_partyBox->setMinimumWidth(m_side.partyBoxWidth);
    m_partyBox->setMinimumHeight(34);
    m_partyState = label(QString(), 12);
    m_partyState->setWordWrap(true);
    setColour(m_partyState, theme::danger());
    m_partyState->hide();
    m_addParty = addChip(u"add"_s + m_side.party, u"Ajouter un "_s + m_side.partyNoun);
    guardWheel(m_partyBox);
    m_partyView = m_partyBox->view();
    m_partyView->installEventFilter(this);
    // activated is sent for a user's choice alone, so refilling the box or setting its index from
    // code does not pass for a choice of party.
    connect(m_partyBox, &QComboBox::activated, this, [this](int index) { onPartyChosen(index); });
    connect(m_addParty, &QPushButton::clicked, this, &TradeScreen::onAddPartyClicked);
    layout->addWidget(card({m_partyBox, m_partyState, m_addParty}, 0), 3);

    m_invoice = label(QString(), 15, QFont::Bold);
    m_invoice->setObjectName(u"invoiceCard"_s);
    setColour(m_invoice, theme::primary());
    layout->addWidget(card({label(u"Facture:"_s, 14), m_invoice}));

    m_code = saleheader::codeField();
    m_addProduct = addChip(u"addProduct"_s, u"Ajouter un produit"_s);
    // Called once m_code exists but before the panels and the grid do, so the side may connect to
    // the field here but must not yet filter through them.
    followCode();
    connect(m_code, &QLineEdit::returnPressed, this, &TradeScreen::onCodeSubmitted);
    connect(m_addProduct, &QPushButton::clicked, this, &TradeScreen::onAddProductClicked);
    layout->addWidget(card({m_code, m_addProduct}, 0), 4);

    addRowCards(layout);
    return row;
}

void TradeScreen::guardWheel(QComboBox* box)
{
    box->installEventFilter(this);
    m_wheelGuarded.append(box);
}

bool TradeScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A wheel turned over a closed drop-down would choose its neighbour unseen (and on the
    // sale screen empty the cart): the drop-downs change only when one is opened or keyed.
    // Closed, the drop-down takes the parties that changed meanwhile, once its choice is made.
    if (watched == m_partyView && event->type() == QEvent::Hide &&
        std::exchange(m_partiesHeld, false))
        QTimer::singleShot(0, this, &TradeScreen::fillParties);
    if (event->type() == QEvent::Wheel && std::find(m_wheelGuarded.cbegin(), m_wheelGuarded.cend(),
                                                    watched) != m_wheelGuarded.cend()) {
        // Wheel events start out accepted; ignoring it while returning true keeps it from the
        // drop-down yet lets it go on to the parent, so the page can scroll under the pointer.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TradeScreen::fillParties()
{
    // Entries moving under the pointer of an open drop-down: it is refilled once closed.
    if (m_partyView->isVisible()) {
        m_partiesHeld = true;
        return;
    }
    const Provider<RecordList<CustomerModel>>& provider = m_app.providers.allCustomerProvider;
    const RecordList<CustomerModel>* customers = provider.data();
    m_partyBox->setEnabled(customers != nullptr);
    // Without records, a failure shows its message in place of the drop-down, and any other state
    // leaves the box disabled with a loading text. Records at hand are shown whatever the
    // provider's state.
    if (!customers) {
        const bool failed = provider.state() == ProviderBase::State::Error;
        m_partyState->setText(failed ? provider.error().message : QString());
        m_partyState->setVisible(failed);
        m_partyBox->setVisible(!failed);
        if (!failed)
            m_partyBox->setPlaceholderText(u"Chargement..."_s);
        return;
    }
    m_partyState->hide();
    m_partyBox->show();
    m_partyBox->setPlaceholderText(m_partyHint);
    fillPartyBox(customers->records);
}

// The entry's position is taken from the box's count, since skipped customers make it differ from
// the position in `customers`. With a walk-in entry and customers A, B and C, of which B is not
// kept, the entries are walk-in 0, A 1 and C 2; choosing C gives 3 - 1 = 2. A matching key wins
// over walkInChosen. When neither applies the result is -1, and m_party and the due shown stay as
// they were, for the caller to settle.
int TradeScreen::refillPartyBox(const QList<CustomerModel>& customers,
                                const std::function<bool(const CustomerModel&)>& isParty,
                                const QString& chosenKey, const QString& walkIn, bool walkInChosen)
{
    // Clearing and filling move the current index; blocked, these steps in between are not
    // announced as changes.
    QSignalBlocker blocker(m_partyBox);
    m_partyBox->clear();
    int chosen = -1;
    if (!walkIn.isEmpty()) {
        m_partyBox->addItem(walkIn, QString());
        if (walkInChosen)
            chosen = 0;
    }
    for (const CustomerModel& customer : customers) {
        if (!isParty(customer))
            continue;
        m_partyBox->addItem(customer.customerName + u' ' + customer.phoneNumber, customer.storeKey);
        if (!chosenKey.isEmpty() && customer.storeKey == chosenKey) {
            chosen = m_partyBox->count() - 1;
            m_party = customer;
            showDue(customer.dueAmount);
        }
    }
    m_partyBox->setCurrentIndex(chosen);
    return chosen;
}

// The pointer leads into the provider's own list, so use it at once or copy the party; it must not
// be kept across a change of the parties.
const CustomerModel* TradeScreen::partyWithKey(const QString& key) const
{
    const RecordList<CustomerModel>* customers = m_app.providers.allCustomerProvider.data();
    if (!customers)
        return nullptr;
    const auto found =
        std::find_if(customers->records.cbegin(), customers->records.cend(),
                     [&key](const CustomerModel& customer) { return customer.storeKey == key; });
    return found != customers->records.cend() ? &*found : nullptr;
}

// Sets the search without filtering: the caller follows with applyFilter(). It needs m_categories,
// so it must not run before build() has made the panel.
void TradeScreen::searchFor(const QString& text)
{
    m_search = text;
    m_category = QStringView(salepricing::kAllCategories).toString();
    m_categories->setSelected(m_category);
}

void TradeScreen::applyFilter()
{
    if (m_grid)
        m_grid->setFilter(m_search, m_category, filterLevel());
}

void TradeScreen::showDue(const QString& due)
{
    m_due->setText(u"XOF "_s + due);
}

// Keeps the search text, whereas searchFor() resets the category. Typing after choosing a category
// therefore searches them all, while choosing one after typing narrows the results of that search.
void TradeScreen::onCategoryChosen(const QString& name)
{
    m_category = name;
    m_categories->setSelected(name);
    applyFilter();
}

const QList<ProductModel>* TradeScreen::products() const
{
    const RecordList<ProductModel>* list = m_app.providers.productProvider.data();
    return list ? &list->records : nullptr;
}

const ProductModel* TradeScreen::productByKey(const QString& storeKey) const
{
    return saleheader::productWithKey(m_app.providers.productProvider, storeKey);
}

// The product is looked up again by its key, so one removed since the grid was drawn adds nothing.
void TradeScreen::onProductTapped(const QString& storeKey)
{
    if (const ProductModel* product = productByKey(storeKey))
        addToCart(*product);
}

void TradeScreen::onCodeSubmitted()
{
    if (const ProductModel* found =
            saleheader::submitCode(m_code, m_app.providers.productProvider, m_app.overlay))
        addToCart(*found);
}

void TradeScreen::onPaymentClicked()
{
    const QString refusal = paymentRefusal();
    if (!refusal.isEmpty()) {
        m_app.overlay.showError(refusal);
        return;
    }
    const PersonalInformationModel* profile = m_app.providers.profileDetailsProvider.data();
    if (!profile)
        return;
    // The record is dated at the moment of payment, to the millisecond; the day picked on the date
    // card is not used here. Year first and padded with zeros, these texts sort in order of time.
    checkOut(*profile, QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s));
}

void TradeScreen::pushPayment(const QVariant& checkout)
{
    m_app.router.push(m_side.paymentRoute, checkout);
}

void TradeScreen::onAddPartyClicked()
{
    if (!m_app.state.permissions().partiesPermission) {
        m_app.overlay.showError(u"Accès refusé"_s);
        return;
    }
    // Collects the phones of every party read, not just those of this side's kind, in the form
    // used for comparing duplicates. The list is a snapshot, and is empty while the parties are
    // not read.
    QStringList phones;
    if (const RecordList<CustomerModel>* customers = m_app.providers.allCustomerProvider.data()) {
        for (const CustomerModel& customer : customers->records)
            phones.append(text::duplicateKey(customer.phoneNumber));
    }
    m_app.router.pushPage(new AddCustomer(m_app, m_side.partyKind, phones, m_side.sidebarEntry));
}

void TradeScreen::onAddProductClicked()
{
    if (!m_app.state.permissions().productPermission) {
        m_app.overlay.showError(u"Accès refusé"_s);
        return;
    }
    QStringList names;
    QStringList codes;
    if (const QList<ProductModel>* all = products()) {
        for (const ProductModel& product : *all) {
            names.append(text::duplicateKey(product.productName));
            codes.append(text::duplicateKey(product.productCode));
        }
    }
    m_app.router.pushPage(new AddProduct(m_app, names, codes, m_side.sidebarEntry));
}

void TradeScreen::onDateClicked()
{
    saleheader::pickDate(this, m_shownDate.date(), [this](QDate picked) {
        if (picked != m_shownDate.date()) {
            // An invalid QTime beside a valid date gives midnight, so the time of opening is
            // dropped once another day is picked. Picking the same day again changes nothing.
            m_shownDate = QDateTime(picked, QTime());
            m_date->setText(picked.toString(u"d/M/yyyy"_s));
        }
    });
}

} // namespace tq
