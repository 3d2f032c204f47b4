#include "ui/purchase/purchase_edit.h"

#include "provider/provider_scope.h"
#include "ui/purchase/purchase_cart_panel.h"
#include "ui/purchase/show_edit_purchase_payment_pop_up.h"
#include "ui/sale/product_grid.h"
#include "ui/sale/sale_cart.h"
#include "ui/sale/sale_edit.h"
#include "ui/sale/sale_header.h"
#include "ui/sale/sale_pricing.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace purchaseedit {

QList<ProductModel> cartLines(const PurchaseTransactionModel& stored,
                              const QList<ProductModel>& products)
{
    if (!stored.productList)
        return {};
    const QList<ProductModel>& lines = *stored.productList;
    QStringList codes;
    codes.reserve(lines.size());
    for (const ProductModel& line : lines)
        codes.append(line.productCode);
    const saleedit::StoredOrder order = saleedit::storedOrder(codes, products);
    QList<ProductModel> cart;
    cart.reserve(lines.size());
    for (const auto& placed : order.found)
        cart.append(lines.at(placed.second));
    for (const int lineAt : order.gone)
        cart.append(lines.at(lineAt));
    return cart;
}

QString openingPercent(const PurchaseTransactionModel& stored)
{
    return SaleCart::percentText(stored.discountAmount, stored.totalAmount + stored.discountAmount);
}

PurchaseTransactionModel editedPurchase(const PurchaseTransactionModel& stored,
                                        const PurchaseCart& cart)
{
    PurchaseTransactionModel purchase;
    purchase.customerName = stored.customerName;
    purchase.customerType = stored.customerType;
    purchase.customerPhone = stored.customerPhone;
    purchase.invoiceNumber = stored.invoiceNumber;
    purchase.purchaseDate = stored.purchaseDate;
    purchase.dueAmount = stored.dueAmount;
    purchase.totalAmount = cart.toPay();
    purchase.returnAmount = Money();
    purchase.discountAmount = cart.discount();
    purchase.isPaid = true;
    purchase.paymentType = u"cash"_s;
    purchase.productList = cart.lines();
    return purchase;
}

Money previousPaid(const PurchaseTransactionModel& stored)
{
    return stored.totalAmount - stored.dueAmount;
}

} // namespace purchaseedit

namespace {

PurchaseCartPanelTexts cartTexts()
{
    PurchaseCartPanelTexts texts;
    texts.name = u"Nom du produit"_s;
    texts.price = u"Achat"_s;
    texts.total = u"Sous-total"_s;
    texts.totalPrefix = QString();
    texts.discount = u"Réduction"_s;
    texts.lineEditor = false;
    texts.nameLines = 2;
    return texts;
}

ProductGridTexts gridTexts()
{
    ProductGridTexts texts;
    texts.outOfStock = u"Out of stock"_s;
    texts.pricePrefix = QString();
    texts.addProduct = u"Ajouter le produit"_s;
    texts.canAddProduct = false;
    texts.purchasePrices = true;
    return texts;
}

} // namespace

PurchaseEdit::PurchaseEdit(AppContext& app, PurchaseTransactionModel purchaseTransaction,
                           QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_stored(std::move(purchaseTransaction))
    , m_category(QStringView(salepricing::kAllCategories).toString())
    , m_stack(new QStackedLayout(this))
    , m_loading(loadingView())
    , m_failure(failureView(QString()))
{
    setObjectName(u"purchaseEdit"_s);
    m_failure->setObjectName(u"purchaseEditFailure"_s);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
    m_cart.setDiscountError(QStringView(purchasecart::kInvalidEditDiscount).toString());
    m_cart.setDiscount(m_stored.discountAmount);

    Provider<PersonalInformationModel>& profile = m_app.providers.profileDetailsProvider;
    connect(&profile, &ProviderBase::changed, this, &PurchaseEdit::onProfileChanged);
    m_profileWatch = profile.watch();
    onProfileChanged();
}

PurchaseEdit::~PurchaseEdit()
{
    disconnect(&m_app.providers.profileDetailsProvider, nullptr, this, nullptr);
    disconnect(&m_app.providers.productProvider, nullptr, this, nullptr);
}

QString PurchaseEdit::failureText() const
{
    return m_stack->currentWidget() == m_failure ? m_failure->text() : QString();
}

void PurchaseEdit::onProfileChanged()
{
    const PersonalInformationModel* profile =
        saleheader::followProfile(m_app.providers.profileDetailsProvider, m_stack, m_loading,
                                  m_failure, m_content != nullptr);
    if (!profile)
        return;
    if (!m_content)
        build();
    m_welcome->setText(u"Bienvenue "_s + profile->companyName);
    m_welcome->setToolTip(m_welcome->text());
    m_stack->setCurrentWidget(m_content);
}

void PurchaseEdit::build()
{
    QVBoxLayout* layout = nullptr;
    m_content = saleheader::screenPage(u"purchaseEditScroll"_s, layout);
    buildRows(layout);
    m_cartPanel = new PurchaseCartPanel(m_cart, m_app.overlay, nullptr, cartTexts());
    m_categories = new CategoryPanel(m_app);
    m_categories->setSelected(m_category);
    m_grid = new ProductGrid(m_app, nullptr, gridTexts());
    layout->addLayout(saleheader::mainRow(m_cartPanel, m_categories, m_grid), 1);
    m_stack->addWidget(m_content);

    // The stored discount, its % worked out on the stored sum before it.
    m_cartPanel->discountAmountEntry()->setText(m_stored.discountAmount.toString());
    m_cartPanel->discountPercentEntry()->setText(purchaseedit::openingPercent(m_stored));
    m_cartPanel->refreshTotals();

    connect(m_cartPanel, &PurchaseCartPanel::paymentRequested, this,
            &PurchaseEdit::onPaymentClicked);
    connect(m_cartPanel, &PurchaseCartPanel::cancelRequested, this, [this] { m_app.router.pop(); });
    connect(m_categories, &CategoryPanel::categoryChosen, this, &PurchaseEdit::onCategoryChosen);
    connect(m_grid, &ProductGrid::productTapped, this, &PurchaseEdit::onProductTapped);

    Provider<RecordList<ProductModel>>& products = m_app.providers.productProvider;
    connect(&products, &ProviderBase::changed, this, &PurchaseEdit::loadCart);
    m_productWatch = products.watch();
    applyFilter();
    loadCart();
    m_code->setFocus();
}

void PurchaseEdit::buildRows(QVBoxLayout* layout)
{
    const saleheader::EditRows rows =
        saleheader::editRows(this,
                             {m_stored.purchaseDate, m_stored.dueAmount.toString(),
                              m_stored.customerName, m_stored.invoiceNumber, m_stored.customerType},
                             u"Tableau de bord"_s);
    m_due = rows.due;
    m_welcome = rows.welcome;
    m_supplier = rows.party;
    m_invoice = rows.invoice;
    m_code = rows.code;
    m_type = rows.type;
    // The purchase screen's magnifier in the code field.
    if (!m_code->actions().isEmpty())
        m_code->actions().constFirst()->setIcon(
            theme::icon(theme::Glyph::Search, theme::textMuted()));
    connect(rows.dashboard, &QPushButton::clicked, this,
            [this] { m_app.router.push(u"/dashBoard"_s); });
    saleheader::onCodeTyped(m_code, this, [this] {
        m_search = m_code->text();
        m_category = QStringView(salepricing::kAllCategories).toString();
        m_categories->setSelected(m_category);
        applyFilter();
    });
    connect(m_code, &QLineEdit::returnPressed, this, &PurchaseEdit::onCodeSubmitted);
    layout->addWidget(rows.header);
    layout->addWidget(rows.second);
}

void PurchaseEdit::loadCart()
{
    // Once, from the first catalogue there is: a reload later leaves the cart as edited.
    const RecordList<ProductModel>* products = m_app.providers.productProvider.data();
    if (m_loaded || products == nullptr || m_cartPanel == nullptr)
        return;
    m_cart.setLines(purchaseedit::cartLines(m_stored, products->records));
    m_loaded = true;
    m_cartPanel->redraw();
}

void PurchaseEdit::applyFilter()
{
    if (m_grid)
        m_grid->setFilter(m_search, m_category, QString());
}

void PurchaseEdit::onCategoryChosen(const QString& name)
{
    m_category = name;
    m_categories->setSelected(name);
    applyFilter();
}

void PurchaseEdit::onProductTapped(const QString& storeKey)
{
    if (const ProductModel* product =
            saleheader::productWithKey(m_app.providers.productProvider, storeKey)) {
        m_cart.add(*product, true);
        m_cartPanel->redraw();
    }
}

void PurchaseEdit::onCodeSubmitted()
{
    if (const ProductModel* found =
            saleheader::submitCode(m_code, m_app.providers.productProvider, m_app.overlay)) {
        m_cart.add(*found, true);
        m_cartPanel->redraw();
    }
}

void PurchaseEdit::onPaymentClicked()
{
    const QString refusal = m_cart.editRefusal();
    if (!refusal.isEmpty()) {
        m_app.overlay.showError(refusal);
        return;
    }
    m_app.router.pushPage(
        new ShowEditPurchasePaymentPopUp(m_app, purchaseedit::editedPurchase(m_stored, m_cart),
                                         purchaseedit::previousPaid(m_stored)));
}

} // namespace tq
