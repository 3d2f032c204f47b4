#include "ui/sale/pos_sale.h"

#include "cloud/sign_in_state.h"
#include "core/text.h"
#include "provider/provider_scope.h"
#include "routine/routine_factory.h"
#include "routine/sale_storing.h"
#include "ui/customer/add_customer.h"
#include "ui/product/add_product.h"
#include "ui/sale/cart_panel.h"
#include "ui/sale/product_grid.h"
#include "ui/sale/sale_header.h"
#include "ui/sale/sale_pricing.h"
#include "ui/sale/serial_picker.h"
#include "ui/shell/app_context.h"
#include "ui/shell/calc_button.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

namespace {

using saleheader::card;
using saleheader::cardButton;
using saleheader::label;
using saleheader::setColour;

const QString kWalkIn = u"Indéfini"_s;

QStringList levels()
{
    return {QStringView(salepricing::kRetail).toString(),
            QStringView(salepricing::kWholesale).toString(),
            QStringView(salepricing::kDealer).toString()};
}

// What makes one sale the same sale: its lines, amounts and customer, not the moment nor the
// number "Paiement" gave it.
QByteArray saleSignature(const SaleCheckout& checkout)
{
    QJsonObject sale = checkout.sale.toJson();
    for (const QString& key : {u"purchaseDate"_s, u"invoiceNumber"_s, u"time"_s})
        sale.remove(key);
    QJsonArray keys;
    if (checkout.sale.productList) {
        for (const AddToCartModel& line : *checkout.sale.productList)
            keys.append(line.storeKey);
    }
    sale.insert(u"productKeys"_s, keys);
    sale.insert(u"customerKey"_s, checkout.customer.storeKey);
    return QJsonDocument(sale).toJson(QJsonDocument::Compact);
}

} // namespace

CustomerModel PosSale::walkInCustomer(const QString& picture)
{
    CustomerModel walkIn;
    walkIn.customerName = kWalkIn;
    walkIn.phoneNumber = u"00"_s;
    walkIn.type = QStringView(salepricing::kRetail).toString();
    walkIn.profilePicture = picture;
    walkIn.emailAddress = kWalkIn;
    walkIn.customerAddress = kWalkIn;
    walkIn.dueAmount = u"0"_s;
    walkIn.openingBalance = u"0"_s;
    walkIn.remainedBalance = u"0"_s;
    return walkIn;
}

PosSale::PosSale(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_customer(walkInCustomer(defaultProfilePicture()))
    , m_level(QStringView(salepricing::kRetail).toString())
    , m_category(QStringView(salepricing::kAllCategories).toString())
    , m_shownDate(QDateTime::currentDateTime())
    , m_stack(new QStackedLayout(this))
    , m_loading(loadingView())
    , m_failure(failureView(QString()))
{
    setObjectName(u"posSale"_s);
    m_failure->setObjectName(u"posSaleFailure"_s);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);

    Provider<PersonalInformationModel>& profile = m_app.providers.profileDetailsProvider;
    connect(&profile, &ProviderBase::changed, this, &PosSale::onProfileChanged);
    m_profileWatch = profile.watch();
    // Another till's documents move the counter: the number shown follows it.
    m_counter = saleheader::followCounter(m_app.providers.live, u"saleInvoiceCounter"_s, this,
                                          [this] { onProfileChanged(); });
    onProfileChanged();
}

PosSale::~PosSale()
{
    // Letting go of a provider may announce its drop: not to this half-destroyed screen.
    disconnect(&m_app.providers.profileDetailsProvider, nullptr, this, nullptr);
    disconnect(&m_app.providers.allCustomerProvider, nullptr, this, nullptr);
    disconnect(&m_app.providers.productProvider, nullptr, this, nullptr);
    disconnect(m_counter.get(), nullptr, this, nullptr);
}

QString PosSale::failureText() const
{
    return m_stack->currentWidget() == m_failure ? m_failure->text() : QString();
}

void PosSale::onProfileChanged()
{
    const Provider<PersonalInformationModel>& provider = m_app.providers.profileDetailsProvider;
    const PersonalInformationModel* profile = provider.data();
    if (!profile) {
        if (provider.state() == ProviderBase::State::Error) {
            m_failure->setText(provider.error().message);
            m_stack->setCurrentWidget(m_failure);
        } else {
            m_stack->setCurrentWidget(m_loading);
        }
        return;
    }
    const bool first = !m_content;
    if (first)
        build();
    m_welcome->setText(u"Bienvenue "_s + profile->companyName);
    m_welcome->setToolTip(plaintext::toolTip(m_welcome->text()));
    m_invoice->setText(u"#"_s + QString::number(saleheader::counterNumber(
                                    m_counter.get(), profile->saleInvoiceCounter)));
    m_stack->setCurrentWidget(m_content);
    if (first)
        focusCode();
}

void PosSale::build()
{
    QVBoxLayout* layout = nullptr;
    QScrollArea* scroll = saleheader::screenPage(u"posSaleScroll"_s, layout);
    scroll->widget()->setObjectName(u"posSalePage"_s);
    layout->addWidget(buildHeader());
    layout->addWidget(buildSecondRow());
    m_cartPanel = new CartPanel(m_cart, m_app.overlay);
    m_categories = new CategoryPanel(m_app);
    m_categories->setSelected(m_category);
    m_grid = new ProductGrid(m_app);
    layout->addLayout(saleheader::mainRow(m_cartPanel, m_categories, m_grid), 1);
    m_content = scroll;
    m_stack->addWidget(m_content);

    connect(m_cartPanel, &CartPanel::paymentRequested, this, &PosSale::onPaymentClicked);
    connect(m_cartPanel, &CartPanel::cancelRequested, this, [this] { m_app.router.pop(); });
    connect(m_cartPanel, &CartPanel::serialLineRequested, this, &PosSale::onSerialLineRequested);
    connect(m_categories, &CategoryPanel::categoryChosen, this, &PosSale::onCategoryChosen);
    connect(m_grid, &ProductGrid::productTapped, this, &PosSale::onProductTapped);
    connect(m_grid, &ProductGrid::addProductRequested, this, &PosSale::onAddProductClicked);

    Provider<RecordList<CustomerModel>>& customers = m_app.providers.allCustomerProvider;
    connect(&customers, &ProviderBase::changed, this, &PosSale::fillCustomers);
    m_customerWatch = customers.watch();
    m_productWatch = m_app.providers.productProvider.watch();
    fillCustomers();
    applyFilter();

    // From the code field the keyboard reaches the amounts and then "Paiement" directly; the
    // cart's rows and the grid come after, so a cashier never tabs through a long cart.
    setTabOrder(m_code, m_levelBox);
    setTabOrder(m_levelBox, m_cartPanel->serviceEntry());
    auto* pay = new QShortcut(QKeySequence(Qt::Key_F12), this);
    pay->setContext(Qt::WidgetWithChildrenShortcut);
    connect(pay, &QShortcut::activated, this, &PosSale::onPaymentClicked);
    auto* scan = new QShortcut(QKeySequence(Qt::Key_F2), this);
    scan->setContext(Qt::WidgetWithChildrenShortcut);
    connect(scan, &QShortcut::activated, this, [this] { m_code->setFocus(); });
}

void PosSale::focusCode()
{
    // Built before its page stands in the window, the screen cannot take the focus yet: it
    // takes it once shown, after the page stack has settled what it shows.
    QTimer::singleShot(0, this, [this] {
        if (m_code && m_code->isVisible() && !QApplication::activeModalWidget())
            m_code->setFocus(Qt::OtherFocusReason);
    });
}

void PosSale::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        focusCode();
}

QWidget* PosSale::buildHeader()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_date = cardButton(m_shownDate.toString(u"d/M/yyyy"_s),
                        theme::icon(theme::Glyph::Calendar, theme::primary()));
    m_date->setObjectName(u"dateCard"_s);
    m_date->setToolTip(u"La vente porte la date et l'heure du paiement."_s);
    connect(m_date, &QPushButton::clicked, this, &PosSale::onDateClicked);
    layout->addWidget(m_date);

    m_due = label(u"XOF 0"_s, 15, QFont::Bold);
    m_due->setObjectName(u"dueCard"_s);
    setColour(m_due, theme::danger());
    layout->addWidget(card({label(u"Impayé:"_s, 14), m_due}));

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

QWidget* PosSale::buildSecondRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_customerBox = new QComboBox;
    m_customerBox->setObjectName(u"customerBox"_s);
    m_customerBox->setPlaceholderText(u"Sélectioner ou ajouter le client"_s);
    m_customerBox->setMinimumWidth(240);
    m_customerBox->setMinimumHeight(34);
    m_customerState = label(QString(), 12);
    m_customerState->setWordWrap(true);
    setColour(m_customerState, theme::danger());
    m_customerState->hide();
    m_addCustomer = new QPushButton(theme::icon(theme::Glyph::Add, theme::card()), QString());
    m_addCustomer->setObjectName(u"addCustomer"_s);
    m_addCustomer->setProperty("chip", true);
    m_addCustomer->setToolTip(u"Ajouter un client"_s);
    m_addCustomer->setFixedSize(34, 34);
    m_addCustomer->setFocusPolicy(Qt::NoFocus);
    m_customerBox->installEventFilter(this);
    connect(m_customerBox, &QComboBox::activated, this, &PosSale::onCustomerChosen);
    connect(m_addCustomer, &QPushButton::clicked, this, &PosSale::onAddCustomerClicked);
    layout->addWidget(card({m_customerBox, m_customerState, m_addCustomer}, 0), 3);

    m_invoice = label(QString(), 15, QFont::Bold);
    m_invoice->setObjectName(u"invoiceCard"_s);
    setColour(m_invoice, theme::primary());
    layout->addWidget(card({label(u"Facture:"_s, 14), m_invoice}));

    m_code = saleheader::codeField();
    m_addProduct = new QPushButton(theme::icon(theme::Glyph::Add, theme::card()), QString());
    m_addProduct->setObjectName(u"addProduct"_s);
    m_addProduct->setProperty("chip", true);
    m_addProduct->setToolTip(u"Ajouter un produit"_s);
    m_addProduct->setFixedSize(34, 34);
    m_addProduct->setFocusPolicy(Qt::NoFocus);
    saleheader::onCodeTyped(m_code, this, [this] {
        m_search = m_code->text();
        m_category = QStringView(salepricing::kAllCategories).toString();
        m_categories->setSelected(m_category);
        applyFilter();
    });
    connect(m_code, &QLineEdit::returnPressed, this, &PosSale::onCodeSubmitted);
    connect(m_addProduct, &QPushButton::clicked, this, &PosSale::onAddProductClicked);
    layout->addWidget(card({m_code, m_addProduct}, 0), 4);

    m_levelBox = new QComboBox;
    m_levelBox->setObjectName(u"levelBox"_s);
    m_levelBox->addItems(levels());
    m_levelBox->setCurrentText(m_level);
    m_levelBox->setMinimumHeight(34);
    m_levelBox->setMinimumWidth(140);
    m_levelBox->installEventFilter(this);
    connect(m_levelBox, &QComboBox::activated, this,
            [this](int index) { onLevelChosen(m_levelBox->itemText(index)); });
    layout->addWidget(card({label(u"Niveau de prix:"_s, 14), m_levelBox}));
    return row;
}

void PosSale::fillCustomers()
{
    const Provider<RecordList<CustomerModel>>& provider = m_app.providers.allCustomerProvider;
    const RecordList<CustomerModel>* customers = provider.data();
    m_customerBox->setEnabled(customers != nullptr);
    if (!customers) {
        const bool failed = provider.state() == ProviderBase::State::Error;
        m_customerState->setText(failed ? provider.error().message : QString());
        m_customerState->setVisible(failed);
        m_customerBox->setVisible(!failed);
        if (!failed)
            m_customerBox->setPlaceholderText(u"Chargement..."_s);
        return;
    }
    m_customerState->hide();
    m_customerBox->show();
    m_customerBox->setPlaceholderText(u"Sélectioner ou ajouter le client"_s);
    // The chosen entry is found again by its key, so a reload keeps the choice in sight; the
    // first fill shows the walk-in customer.
    const bool shown = m_customerBox->currentIndex() >= 0 || !m_customersFilled;
    m_customersFilled = true;
    const QString chosenKey = shown ? m_customer.storeKey : QString();
    QSignalBlocker blocker(m_customerBox);
    m_customerBox->clear();
    m_customerBox->addItem(kWalkIn, QString());
    int chosen = shown && chosenKey.isEmpty() ? 0 : -1;
    for (const CustomerModel& customer : customers->records) {
        if (customer.type == u"Fournisseur"_s)
            continue;
        m_customerBox->addItem(customer.customerName + u' ' + customer.phoneNumber,
                               customer.storeKey);
        if (!chosenKey.isEmpty() && customer.storeKey == chosenKey) {
            chosen = m_customerBox->count() - 1;
            m_customer = customer;
            showDue(customer.dueAmount);
        }
    }
    m_customerBox->setCurrentIndex(chosen);
    // A chosen customer that is no longer stored: the sale falls back to the walk-in one.
    if (chosen < 0 && !m_customer.storeKey.isEmpty()) {
        m_customer = walkInCustomer(defaultProfilePicture());
        showDue(u"0"_s);
    }
}

bool PosSale::eventFilter(QObject* watched, QEvent* event)
{
    // A wheel turned over a closed drop-down would choose its neighbour and so empty the
    // cart: the drop-downs change only when one is opened or keyed.
    if (event->type() == QEvent::Wheel && (watched == m_customerBox || watched == m_levelBox)) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PosSale::onCustomerChosen(int index)
{
    if (index < 0)
        return;
    m_customerBox->setCurrentIndex(index);
    const QString key = m_customerBox->itemData(index).toString();
    CustomerModel chosen = m_customer;
    if (key.isEmpty()) {
        chosen = walkInCustomer(defaultProfilePicture());
    } else {
        const RecordList<CustomerModel>* customers = m_app.providers.allCustomerProvider.data();
        if (!customers)
            return;
        const auto found = std::find_if(
            customers->records.cbegin(), customers->records.cend(),
            [&key](const CustomerModel& customer) { return customer.storeKey == key; });
        if (found == customers->records.cend())
            return;
        chosen = *found;
    }
    m_customer = chosen;
    showDue(key.isEmpty() ? u"0"_s : chosen.dueAmount);
    const QString level = salepricing::effectiveLevel(chosen.type);
    if (level != m_level) {
        setLevel(level);
        emptyCart();
    }
}

void PosSale::onLevelChosen(const QString& level)
{
    setLevel(level);
    emptyCart();
    // The drop-down shows no customer now: the sale bears none but the walk-in customer.
    m_customer = walkInCustomer(defaultProfilePicture());
    m_customerBox->setCurrentIndex(-1);
    showDue(u"0"_s);
}

void PosSale::setLevel(const QString& level)
{
    m_level = level;
    m_levelBox->setCurrentText(level);
    applyFilter();
}

void PosSale::emptyCart()
{
    m_cart.clear();
    m_cartPanel->redraw();
}

void PosSale::showDue(const QString& due)
{
    m_due->setText(u"XOF "_s + due);
}

void PosSale::applyFilter()
{
    if (m_grid)
        m_grid->setFilter(m_search, m_category, m_level);
}

void PosSale::onCategoryChosen(const QString& name)
{
    m_category = name;
    m_categories->setSelected(name);
    applyFilter();
}

const QList<ProductModel>* PosSale::products() const
{
    const RecordList<ProductModel>* list = m_app.providers.productProvider.data();
    return list ? &list->records : nullptr;
}

const ProductModel* PosSale::productByKey(const QString& storeKey) const
{
    return saleheader::productWithKey(m_app.providers.productProvider, storeKey);
}

void PosSale::onProductTapped(const QString& storeKey)
{
    if (const ProductModel* product = productByKey(storeKey))
        addProduct(*product);
}

void PosSale::onCodeSubmitted()
{
    if (const ProductModel* found =
            saleheader::submitCode(m_code, m_app.providers.productProvider, m_app.overlay))
        addProduct(*found);
}

void PosSale::addProduct(const ProductModel& product)
{
    const std::optional<Money> price = salepricing::unitPrice(m_level, product);
    if (!price) {
        m_app.overlay.showError(u"Prix invalide"_s);
        return;
    }
    if (!product.serialNumber.isEmpty()) {
        openSerialPicker(product);
        return;
    }
    const QString error = m_cart.addOne(product, *price);
    if (!error.isEmpty()) {
        m_app.overlay.showError(error);
        return;
    }
    cartChanged();
}

void PosSale::openSerialPicker(const ProductModel& product)
{
    const int row = m_cart.lineOf(product.productCode);
    const QStringList selection = row >= 0 ? m_cart.serialsOf(row) : QStringList();
    auto* picker = new SerialPicker(product.serialNumber, selection, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = picker;
    const QString key = product.storeKey;
    connect(picker, &SerialPicker::submitted, this, [this, key](const QStringList& chosen) {
        if (chosen.isEmpty()) {
            m_app.overlay.showError(QStringView(salecart::kPickSerial).toString());
            return;
        }
        if (m_picker)
            m_picker->accept();
        const ProductModel* found = productByKey(key);
        const std::optional<Money> price =
            found ? salepricing::unitPrice(m_level, *found) : std::nullopt;
        if (!found || !price) {
            m_app.overlay.showError(u"Prix invalide"_s);
            return;
        }
        const QString error = m_cart.submitSerials(*found, *price, chosen);
        if (!error.isEmpty()) {
            m_app.overlay.showError(error);
            return;
        }
        cartChanged();
    });
    connect(picker, &SerialPicker::notFound, this,
            [this] { m_app.overlay.showError(u"Pas trouvé"_s); });
    connect(picker, &QDialog::finished, this, [this] {
        if (m_code)
            m_code->setFocus();
    });
    picker->open();
}

void PosSale::onSerialLineRequested(int row)
{
    if (row < 0 || row >= m_cart.lineCount())
        return;
    const AddToCartModel& line = m_cart.lines().at(row);
    const ProductModel* product = productByKey(line.storeKey);
    if (!product) {
        m_app.overlay.showError(u"Pas trouvé"_s);
        return;
    }
    openSerialPicker(*product);
}

void PosSale::cartChanged()
{
    m_cartPanel->redraw();
}

void PosSale::onPaymentClicked()
{
    const QString refusal = m_cart.paymentRefusal();
    if (!refusal.isEmpty()) {
        m_app.overlay.showError(refusal);
        return;
    }
    const PersonalInformationModel* profile = m_app.providers.profileDetailsProvider.data();
    if (!profile)
        return;
    SaleCheckout checkout;
    checkout.customer = m_customer;
    checkout.sale =
        m_cart.saleRecord(m_customer, profile->saleInvoiceCounter,
                          QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s));
    // The same sale asked for again keeps its storing until it is known to be stored, and so
    // does another cart after a try whose outcome is unknown: that try is settled first, and
    // found stored, it is what the page shows, with nothing of the new cart stored. Another
    // sale bears the number that a try known to have written nothing left unused.
    const QByteArray signature = saleSignature(checkout);
    if (!m_storing || m_storing->isStored() ||
        (signature != m_storingFor && !m_storing->isUnsettled())) {
        auto next = m_app.factory.saleStoring();
        if (m_storing)
            next->takeUnusedNumber(*m_storing);
        m_storing = std::move(next);
        m_storingFor = signature;
    }
    checkout.storing = m_storing;
    if (m_paymentHook) {
        m_paymentHook(checkout);
        return;
    }
    m_app.router.push(QStringView(kPaymentRoute).toString(), QVariant::fromValue(checkout));
}

void PosSale::onAddCustomerClicked()
{
    if (!m_app.state.permissions().partiesPermission) {
        m_app.overlay.showError(u"Accès refusé"_s);
        return;
    }
    QStringList phones;
    if (const RecordList<CustomerModel>* customers = m_app.providers.allCustomerProvider.data()) {
        for (const CustomerModel& customer : customers->records)
            phones.append(text::duplicateKey(customer.phoneNumber));
    }
    m_app.router.pushPage(new AddCustomer(m_app, u"Acheteur"_s, phones, SideBarEntry::PointOfSale));
}

void PosSale::onAddProductClicked()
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
    m_app.router.pushPage(new AddProduct(m_app, names, codes, SideBarEntry::PointOfSale));
}

void PosSale::onDateClicked()
{
    saleheader::pickDate(this, m_shownDate.date(), [this](QDate picked) {
        if (picked != m_shownDate.date()) {
            m_shownDate = QDateTime(picked, QTime());
            m_date->setText(picked.toString(u"d/M/yyyy"_s));
        }
    });
}

} // namespace tq
