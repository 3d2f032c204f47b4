/*
 * Runs an edit screen in two stages, each waiting for its provider. start() follows the shop
 * profile, and the first profile to arrive builds the page; build() then follows the catalogue,
 * and the first list to arrive fills the cart through loadCart(). Later profiles only renew the
 * welcome text. The subclass supplies the cart panel, the loading, the adding and the payment page
 * through virtual methods, so it must be fully constructed before start() is called.
 */
#include "ui/sale/edit_screen.h"

#include "provider/provider_scope.h"
#include "ui/sale/sale_pricing.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/trade/trade_cart_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

ProductGridTexts editscreen::gridTexts(bool purchasePrices)
{
    ProductGridTexts texts;
    texts.outOfStock = u"Out of stock"_s;
    texts.pricePrefix = QString();
    texts.addProduct = u"Ajouter le produit"_s;
    texts.canAddProduct = false;
    texts.purchasePrices = purchasePrices;
    return texts;
}

EditScreen::EditScreen(AppContext& app, Setup setup, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_setup(std::move(setup))
    , m_category(salepricing::kAllCategories.toString())
    , m_stack(new QStackedLayout(this))
    , m_loading(loadingView())
    , m_failure(failureView(QString()))
{
    setObjectName(m_setup.objectName);
    m_failure->setObjectName(m_setup.objectName + u"Failure"_s);
    // The first widget added to a stacked layout becomes the current one, so the screen opens on
    // the progress view.
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
}

// The watches are members, released after this body, while QObject drops its connections later
// still. Disconnecting first keeps a change signalled in between from reaching a screen that is
// half destroyed.
EditScreen::~EditScreen()
{
    disconnect(&m_app.providers.profileDetailsProvider, nullptr, this, nullptr);
    disconnect(&m_app.providers.productProvider, nullptr, this, nullptr);
}

// Kept out of the constructor because a profile already at hand leads straight to build(), which
// calls the pure virtual makeCartPanel().
void EditScreen::start()
{
    Provider<PersonalInformationModel>& profile = m_app.providers.profileDetailsProvider;
    connect(&profile, &ProviderBase::changed, this, &EditScreen::onProfileChanged);
    m_profileWatch = profile.watch();
    // A profile read earlier may send no further signal, so the present state is looked at once by
    // hand.
    onProfileChanged();
}

QString EditScreen::failureText() const
{
    // The label can hold a text while another view is shown; it counts only when it is the current
    // one.
    return m_stack->currentWidget() == m_failure ? m_failure->text() : QString();
}

QLabel* EditScreen::welcomeLabel() const
{
    return m_rows.welcome;
}

void EditScreen::onProfileChanged()
{
    // followProfile() is told whether the content exists. A null answer means there is no profile
    // to show, and the page is left as it is.
    const PersonalInformationModel* profile =
        saleheader::followProfile(m_app.providers.profileDetailsProvider, m_stack, m_loading,
                                  m_failure, m_content != nullptr);
    if (!profile)
        return;
    if (!m_content)
        build();
    m_rows.welcome->setText(m_setup.welcome + profile->companyName);
    m_rows.welcome->setToolTip(plaintext::toolTip(m_rows.welcome->text()));
    m_stack->setCurrentWidget(m_content);
}

void EditScreen::build()
{
    QVBoxLayout* layout = nullptr;
    m_content = saleheader::screenPage(m_setup.objectName + u"Scroll"_s, layout);
    m_rows = saleheader::editRows(this, m_setup.record, m_setup.dashboard);
    layout->addWidget(m_rows.header);
    layout->addWidget(m_rows.second);
    m_cartPanel = makeCartPanel();
    m_categories = new CategoryPanel(m_app);
    m_categories->setSelected(m_category);
    m_grid = new ProductGrid(m_app, nullptr, m_setup.grid);
    layout->addLayout(saleheader::mainRow(m_cartPanel, m_categories, m_grid), 1);
    m_stack->addWidget(m_content);

    connect(m_rows.dashboard, &QPushButton::clicked, this,
            [this] { m_app.router.push(u"/dashBoard"_s); });
    // Typing a code goes back to all categories, so that a category chosen earlier cannot hide the
    // product looked for.
    saleheader::onCodeTyped(m_rows.code, this, [this] {
        m_search = m_rows.code->text();
        m_category = salepricing::kAllCategories.toString();
        m_categories->setSelected(m_category);
        applyFilter();
    });
    connect(m_rows.code, &QLineEdit::returnPressed, this, &EditScreen::onCodeSubmitted);
    connect(m_categories, &CategoryPanel::categoryChosen, this, &EditScreen::onCategoryChosen);
    connect(m_grid, &ProductGrid::productTapped, this, &EditScreen::onProductTapped);
    connect(m_cartPanel, &TradeCartPanel::paymentRequested, this, &EditScreen::onPaymentClicked);
    connect(m_cartPanel, &TradeCartPanel::cancelRequested, this, [this] { m_app.router.pop(); });
    pageBuilt();

    // The signal is connected before the watch begins, so a change it sets off is not missed. The
    // call by hand below serves a catalogue that was already there.
    Provider<RecordList<ProductModel>>& catalogue = m_app.providers.productProvider;
    connect(&catalogue, &ProviderBase::changed, this, &EditScreen::onProductsChanged);
    m_productWatch = catalogue.watch();
    applyFilter();
    onProductsChanged();
    m_rows.code->setFocus();
}

void EditScreen::onProductsChanged()
{
    // Once, from the first catalogue there is: a reload later leaves the cart as edited.
    const QList<ProductModel>* all = products();
    // Null means that no catalogue has been read yet. An empty one is not null, and still loads
    // the cart.
    if (m_loaded || all == nullptr)
        return;
    // Set before loadCart(), so that a change signalled during the loading cannot load the lines
    // twice.
    m_loaded = true;
    loadCart(*all);
    m_cartPanel->redraw();
}

void EditScreen::onProductTapped(const QString& storeKey)
{
    // A key that matches no product adds nothing and shows no message.
    if (const ProductModel* product = productByKey(storeKey))
        addToCart(*product);
}

void EditScreen::onCodeSubmitted()
{
    if (const ProductModel* found =
            saleheader::submitCode(m_rows.code, m_app.providers.productProvider, m_app.overlay))
        addToCart(*found);
}

void EditScreen::onPaymentClicked()
{
    const QString refusal = paymentRefusal();
    if (!refusal.isEmpty()) {
        m_app.overlay.showError(refusal);
        return;
    }
    // The page is made only once the cart is accepted, from the cart as it stands at that moment.
    m_app.router.pushPage(paymentPage());
}

void EditScreen::applyFilter()
{
    if (m_grid)
        m_grid->setFilter(m_search, m_category, m_setup.level);
}

// The typed code is kept, so both filters then apply together.
void EditScreen::onCategoryChosen(const QString& name)
{
    m_category = name;
    m_categories->setSelected(name);
    applyFilter();
}

const QList<ProductModel>* EditScreen::products() const
{
    const RecordList<ProductModel>* list = m_app.providers.productProvider.data();
    return list ? &list->records : nullptr;
}

const ProductModel* EditScreen::productByKey(const QString& storeKey) const
{
    return saleheader::productWithKey(m_app.providers.productProvider, storeKey);
}

} // namespace tq
