#include "ui/purchase/purchase.h"

#include "cloud/sign_in_state.h"
#include "core/text.h"
#include "provider/provider_scope.h"
#include "routine/purchase_storing.h"
#include "routine/routine_factory.h"
#include "ui/customer/add_customer.h"
#include "ui/product/add_product.h"
#include "ui/purchase/product_edit_pop_up.h"
#include "ui/purchase/purchase_cart_panel.h"
#include "ui/sale/product_grid.h"
#include "ui/sale/sale_header.h"
#include "ui/sale/sale_pricing.h"
#include "ui/shell/app_context.h"
#include "ui/shell/calc_button.h"
#include "ui/shell/overlay.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"
#include "ui/shell/text_widgets.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

using namespace saleheader;

namespace {

const QString kSupplierType = u"Fournisseur"_s;

} // namespace

Purchase::Purchase(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_category(QStringView(salepricing::kAllCategories).toString())
    , m_shownDate(QDateTime::currentDateTime())
    , m_stack(new QStackedLayout(this))
    , m_loading(loadingView())
    , m_failure(failureView(QString()))
{
    setObjectName(u"purchase"_s);
    m_failure->setObjectName(u"purchaseFailure"_s);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);

    Provider<PersonalInformationModel>& profile = m_app.providers.profileDetailsProvider;
    connect(&profile, &ProviderBase::changed, this, &Purchase::onProfileChanged);
    m_profileWatch = profile.watch();
    // Another till's documents move the counter: the number shown follows it.
    m_counter = saleheader::followCounter(m_app.providers.live, u"purchaseInvoiceCounter"_s, this,
                                          [this] { onProfileChanged(); });
    onProfileChanged();
}

Purchase::~Purchase()
{
    // Letting go of a provider may announce its drop: not to this half-destroyed screen.
    disconnect(&m_app.providers.profileDetailsProvider, nullptr, this, nullptr);
    disconnect(&m_app.providers.allCustomerProvider, nullptr, this, nullptr);
    disconnect(&m_app.providers.productProvider, nullptr, this, nullptr);
    disconnect(m_counter.get(), nullptr, this, nullptr);
}

ProductEditPopUp* Purchase::lineEditor() const
{
    return m_editor;
}

QString Purchase::failureText() const
{
    return m_stack->currentWidget() == m_failure ? m_failure->text() : QString();
}

void Purchase::onProfileChanged()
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
    if (!m_content)
        build();
    m_welcome->setText(u"Bienvenue "_s + profile->companyName);
    m_welcome->setToolTip(plaintext::toolTip(m_welcome->text()));
    m_invoice->setText(u"#"_s + QString::number(saleheader::counterNumber(
                                    m_counter.get(), profile->purchaseInvoiceCounter)));
    m_stack->setCurrentWidget(m_content);
}

void Purchase::build()
{
    QVBoxLayout* layout = nullptr;
    QScrollArea* scroll = screenPage(u"purchaseScroll"_s, layout);
    layout->addWidget(buildHeader());
    layout->addWidget(buildSecondRow());

    m_cartPanel = new PurchaseCartPanel(m_cart, m_app.overlay);
    m_categories = new CategoryPanel(m_app);
    m_categories->setSelected(m_category);
    ProductGridTexts texts;
    texts.outOfStock = u"Out of stock"_s;
    texts.pricePrefix = QString();
    texts.addProduct = u"Ajouter le produit"_s;
    texts.purchasePrices = true;
    m_grid = new ProductGrid(m_app, nullptr, texts);
    layout->addLayout(mainRow(m_cartPanel, m_categories, m_grid), 1);
    m_content = scroll;
    m_stack->addWidget(m_content);

    connect(m_cartPanel, &PurchaseCartPanel::paymentRequested, this, &Purchase::onPaymentClicked);
    connect(m_cartPanel, &PurchaseCartPanel::cancelRequested, this, [this] { m_app.router.pop(); });
    connect(m_cartPanel, &PurchaseCartPanel::editRequested, this, &Purchase::onEditRequested);
    connect(m_categories, &CategoryPanel::categoryChosen, this, &Purchase::onCategoryChosen);
    connect(m_grid, &ProductGrid::productTapped, this, &Purchase::onProductTapped);
    connect(m_grid, &ProductGrid::addProductRequested, this, &Purchase::onAddProductClicked);

    Provider<RecordList<CustomerModel>>& customers = m_app.providers.allCustomerProvider;
    connect(&customers, &ProviderBase::changed, this, &Purchase::fillSuppliers);
    m_customerWatch = customers.watch();
    m_productWatch = m_app.providers.productProvider.watch();
    fillSuppliers();
    applyFilter();

    // From the code field the keyboard reaches the discount and then "Paiement" directly.
    setTabOrder(m_code, m_cartPanel->discountPercentEntry());
    auto* pay = new QShortcut(QKeySequence(Qt::Key_F12), this);
    pay->setContext(Qt::WidgetWithChildrenShortcut);
    connect(pay, &QShortcut::activated, this, &Purchase::onPaymentClicked);
    auto* scan = new QShortcut(QKeySequence(Qt::Key_F2), this);
    scan->setContext(Qt::WidgetWithChildrenShortcut);
    connect(scan, &QShortcut::activated, this, [this] { m_code->setFocus(); });
    m_code->setFocus();
}

QWidget* Purchase::buildHeader()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_date = cardButton(m_shownDate.toString(u"d/M/yyyy"_s),
                        theme::icon(theme::Glyph::Calendar, theme::primary()));
    m_date->setObjectName(u"dateCard"_s);
    m_date->setToolTip(u"L'achat porte la date et l'heure du paiement."_s);
    connect(m_date, &QPushButton::clicked, this, [this] {
        pickDate(this, m_shownDate.date(), [this](QDate picked) {
            if (picked != m_shownDate.date()) {
                m_shownDate = QDateTime(picked, QTime());
                m_date->setText(picked.toString(u"d/M/yyyy"_s));
            }
        });
    });
    layout->addWidget(m_date);

    m_due = label(u"XOF 0"_s, 15, QFont::Bold);
    m_due->setObjectName(u"dueCard"_s);
    m_due->setTextFormat(Qt::PlainText);
    setColour(m_due, theme::danger());
    layout->addWidget(card({label(u"Arriéré:"_s, 14), m_due}));

    layout->addWidget(calculatorCard(this));

    auto* dashboard =
        cardButton(u"Tableau de bord"_s, theme::icon(theme::Glyph::Dashboard, theme::primary()));
    dashboard->setObjectName(u"dashboardCard"_s);
    connect(dashboard, &QPushButton::clicked, this, [this] { m_app.router.push(u"/dashBoard"_s); });
    layout->addWidget(dashboard);

    m_welcome = saleheader::welcomeLabel();
    layout->addWidget(card({m_welcome}, 0), 1);
    return row;
}

QWidget* Purchase::buildSecondRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_supplierBox = new QComboBox;
    m_supplierBox->setObjectName(u"supplierBox"_s);
    m_supplierBox->setPlaceholderText(u"Sélectioner ou ajouter le fournisseur"_s);
    m_supplierBox->setMinimumWidth(260);
    m_supplierBox->setMinimumHeight(34);
    m_supplierBox->installEventFilter(this);
    m_supplierState = label(QString(), 12);
    m_supplierState->setWordWrap(true);
    setColour(m_supplierState, theme::danger());
    m_supplierState->hide();
    m_addSupplier = new QPushButton(theme::icon(theme::Glyph::Add, theme::card()), QString());
    m_addSupplier->setObjectName(u"addSupplier"_s);
    m_addSupplier->setProperty("chip", true);
    m_addSupplier->setToolTip(u"Ajouter un fournisseur"_s);
    m_addSupplier->setFixedSize(34, 34);
    m_addSupplier->setFocusPolicy(Qt::NoFocus);
    connect(m_supplierBox, &QComboBox::activated, this, &Purchase::onSupplierChosen);
    connect(m_addSupplier, &QPushButton::clicked, this, &Purchase::onAddSupplierClicked);
    layout->addWidget(card({m_supplierBox, m_supplierState, m_addSupplier}, 0), 3);

    m_invoice = label(QString(), 15, QFont::Bold);
    m_invoice->setObjectName(u"invoiceCard"_s);
    setColour(m_invoice, theme::primary());
    layout->addWidget(card({label(u"Facture:"_s, 14), m_invoice}));

    // The sale screen's code field, with the magnifier and the purchase screen's hint.
    m_code = saleheader::codeField();
    m_code->setPlaceholderText(u"Nom ou code ou catégorie"_s);
    if (!m_code->actions().isEmpty())
        m_code->actions().constFirst()->setIcon(
            theme::icon(theme::Glyph::Search, theme::textMuted()));
    m_addProduct = new QPushButton(theme::icon(theme::Glyph::Add, theme::card()), QString());
    m_addProduct->setObjectName(u"addProduct"_s);
    m_addProduct->setProperty("chip", true);
    m_addProduct->setToolTip(u"Ajouter un produit"_s);
    m_addProduct->setFixedSize(34, 34);
    m_addProduct->setFocusPolicy(Qt::NoFocus);
    connect(m_code, &QLineEdit::textChanged, this, [this](const QString& typed) {
        m_search = typed;
        m_category = QStringView(salepricing::kAllCategories).toString();
        m_categories->setSelected(m_category);
        // As on the sale screen, a scanned code is filtered once, on what the field holds when
        // the key events already queued are handled, not at each digit.
        if (m_filterQueued)
            return;
        m_filterQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_filterQueued = false;
                applyFilter();
            },
            Qt::QueuedConnection);
    });
    connect(m_code, &QLineEdit::returnPressed, this, &Purchase::onCodeSubmitted);
    connect(m_addProduct, &QPushButton::clicked, this, &Purchase::onAddProductClicked);
    layout->addWidget(card({m_code, m_addProduct}, 0), 4);
    return row;
}

void Purchase::fillSuppliers()
{
    const Provider<RecordList<CustomerModel>>& provider = m_app.providers.allCustomerProvider;
    const RecordList<CustomerModel>* customers = provider.data();
    m_supplierBox->setEnabled(customers != nullptr);
    if (!customers) {
        const bool failed = provider.state() == ProviderBase::State::Error;
        m_supplierState->setText(failed ? provider.error().message : QString());
        m_supplierState->setVisible(failed);
        m_supplierBox->setVisible(!failed);
        if (!failed)
            m_supplierBox->setPlaceholderText(u"Chargement..."_s);
        return;
    }
    m_supplierState->hide();
    m_supplierBox->show();
    m_supplierBox->setPlaceholderText(u"Sélectioner ou ajouter le fournisseur"_s);
    // Each entry carries its supplier's store key, so a choice is exactly that supplier, and a
    // reload finds the choice again.
    const QString chosenKey = m_supplier.storeKey;
    QSignalBlocker blocker(m_supplierBox);
    m_supplierBox->clear();
    int chosen = -1;
    for (const CustomerModel& customer : customers->records) {
        if (customer.type != kSupplierType)
            continue;
        m_supplierBox->addItem(customer.customerName + u' ' + customer.phoneNumber,
                               customer.storeKey);
        if (!chosenKey.isEmpty() && customer.storeKey == chosenKey) {
            chosen = m_supplierBox->count() - 1;
            m_supplier = customer;
            showDue(customer.dueAmount);
        }
    }
    m_supplierBox->setCurrentIndex(chosen);
    if (chosen < 0 && !chosenKey.isEmpty()) {
        m_supplier = CustomerModel();
        showDue(u"0"_s);
    }
}

bool Purchase::eventFilter(QObject* watched, QEvent* event)
{
    // A wheel turned over the closed drop-down would choose another supplier unseen.
    if (event->type() == QEvent::Wheel && watched == m_supplierBox) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Purchase::onSupplierChosen(int index)
{
    if (index < 0)
        return;
    const QString key = m_supplierBox->itemData(index).toString();
    const RecordList<CustomerModel>* customers = m_app.providers.allCustomerProvider.data();
    if (!customers)
        return;
    const auto found =
        std::find_if(customers->records.cbegin(), customers->records.cend(),
                     [&key](const CustomerModel& customer) { return customer.storeKey == key; });
    if (found == customers->records.cend())
        return;
    m_supplierBox->setCurrentIndex(index);
    m_supplier = *found;
    showDue(found->dueAmount);
}

void Purchase::showDue(const QString& due)
{
    m_due->setText(u"XOF "_s + due);
}

void Purchase::applyFilter()
{
    if (m_grid)
        m_grid->setFilter(m_search, m_category, QString());
}

void Purchase::onCategoryChosen(const QString& name)
{
    m_category = name;
    m_categories->setSelected(name);
    applyFilter();
}

const QList<ProductModel>* Purchase::products() const
{
    const RecordList<ProductModel>* list = m_app.providers.productProvider.data();
    return list ? &list->records : nullptr;
}

const ProductModel* Purchase::productByKey(const QString& storeKey) const
{
    return productWithKey(m_app.providers.productProvider, storeKey);
}

void Purchase::onProductTapped(const QString& storeKey)
{
    if (const ProductModel* product = productByKey(storeKey)) {
        m_cart.add(*product);
        m_cartPanel->redraw();
    }
}

void Purchase::onCodeSubmitted()
{
    if (const ProductModel* found =
            submitCode(m_code, m_app.providers.productProvider, m_app.overlay)) {
        m_cart.add(*found);
        m_cartPanel->redraw();
    }
}

void Purchase::onEditRequested(int row)
{
    if (row < 0 || row >= m_cart.lineCount())
        return;
    // Asked as the owner types: the catalogue and the cart as they stand then.
    ProductEditPopUp::Checks checks;
    const QString lineKey = m_cart.lines().at(row).storeKey;
    const auto rowNow = [this, row, lineKey] {
        return row < m_cart.lineCount() && m_cart.lines().at(row).storeKey == lineKey ? row : -1;
    };
    checks.priceRefusal = [this, rowNow](const QString& price) {
        return m_cart.priceRefusal(rowNow(), price);
    };
    checks.heldSerials = [this, rowNow] {
        const QList<ProductModel>* all = products();
        return m_cart.serialsHeldElsewhere(rowNow(), all ? *all : QList<ProductModel>());
    };
    auto* editor =
        new ProductEditPopUp(m_cart.lines().at(row), m_app.overlay, this, std::move(checks));
    editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor = editor;
    // The line is found again by its product: the cart cannot change under a modal dialog,
    // but the key keeps the edit on its line whatever happens.
    const QString key = m_cart.lines().at(row).storeKey;
    const QString code = m_cart.lines().at(row).productCode;
    connect(editor, &ProductEditPopUp::submitted, this,
            [this, row, key, code](const PurchaseCart::LineEdit& edit) {
                if (row >= m_cart.lineCount() || m_cart.lines().at(row).storeKey != key ||
                    m_cart.lines().at(row).productCode != code)
                    return;
                m_cart.applyEdit(row, edit);
                m_cartPanel->redraw();
            });
    connect(editor, &QDialog::finished, this, [this] {
        if (m_code)
            m_code->setFocus();
    });
    editor->open();
}

void Purchase::onPaymentClicked()
{
    const QList<ProductModel>* all = products();
    const QString refusal =
        m_cart.paymentRefusal(!m_supplier.storeKey.isEmpty(), all ? *all : QList<ProductModel>());
    if (!refusal.isEmpty()) {
        m_app.overlay.showError(refusal);
        return;
    }
    const PersonalInformationModel* profile = m_app.providers.profileDetailsProvider.data();
    if (!profile)
        return;
    PurchaseCheckout checkout;
    checkout.supplier = m_supplier;
    checkout.purchase =
        m_cart.purchaseRecord(m_supplier, profile->purchaseInvoiceCounter,
                              QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s));
    // One storing serves the screen until a purchase is stored, so that a number reserved by a
    // try that wrote nothing is kept whatever the cart becomes, and a try whose outcome is
    // unknown is settled first whatever the cart: found stored, it is what the page shows,
    // with nothing of the new cart stored.
    if (!m_storing || m_storing->isStored())
        m_storing = m_app.factory.purchaseStoring();
    checkout.storing = m_storing;
    if (m_paymentHook) {
        m_paymentHook(checkout);
        return;
    }
    m_app.router.push(QStringView(kPaymentRoute).toString(), QVariant::fromValue(checkout));
}

void Purchase::onAddSupplierClicked()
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
    m_app.router.pushPage(new AddCustomer(m_app, kSupplierType, phones, SideBarEntry::Purchase));
}

void Purchase::onAddProductClicked()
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
    m_app.router.pushPage(new AddProduct(m_app, names, codes, SideBarEntry::Purchase));
}

} // namespace tq
