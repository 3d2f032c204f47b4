/*
 * Reopens a stored purchase in the shared edit screen. Free functions turn the stored record into
 * cart lines, an opening percentage and, at payment, a revised purchase; the screen class connects
 * them to its cart and cart panel. m_stored is only read once the screen is built, while m_cart
 * takes the changes. makeCartPanel() has to run before pageBuilt() and addToCart(), since both
 * reach the panel through m_cartPanel.
 */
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
    // The list is optional in the record, so it is tested before it is dereferenced below.
    if (!stored.productList)
        return {};
    const QList<ProductModel>& lines = *stored.productList;
    QStringList codes;
    codes.reserve(lines.size());
    for (const ProductModel& line : lines)
        codes.append(line.productCode);
    // The order holds positions in `lines`, not products: the second of each found pair, and each
    // entry of gone. With lines A, B, C, found positions 2 and 0 and gone position 1, the cart
    // becomes C, A, B.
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
    // The stored total is already less the discount, so the discount is added back to get the
    // base. A total of 9500 with a discount of 500 gives 500 on 10000, shown as 5.0.
    return SaleCart::percentText(stored.discountAmount, stored.totalAmount + stored.discountAmount);
}

PurchaseTransactionModel editedPurchase(const PurchaseTransactionModel& stored,
                                        const PurchaseCart& cart)
{
    PurchaseTransactionModel purchase;
    // The heading is copied first, so the amounts and lines set below win over whatever it brings
    // along.
    editscreen::copyHeading(stored, purchase);
    purchase.totalAmount = cart.toPay();
    purchase.returnAmount = Money();
    purchase.discountAmount = cart.discount();
    purchase.isPaid = true;
    purchase.paymentType = u"cash"_s;
    purchase.productList = cart.lines();
    return purchase;
}

} // namespace purchaseedit

namespace {

PurchaseCartPanelTexts cartTexts()
{
    // The struct's defaults are the purchase screen's. Each field is replaced here, so a field
    // added to the struct shows its purchase default on this screen until it is set here too.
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

} // namespace

// The base is initialised before m_stored, so record() reads the parameter while it is still
// whole; the move into m_stored has to stay its last use.
PurchaseEdit::PurchaseEdit(AppContext& app, PurchaseTransactionModel purchaseTransaction,
                           QWidget* parent)
    : EditScreen(app,
                 {u"purchaseEdit"_s, editscreen::record(purchaseTransaction), u"Tableau de bord"_s,
                  u"Bienvenue "_s, QString(), editscreen::gridTexts(true)},
                 parent)
    , m_stored(std::move(purchaseTransaction))
{
    m_cart.setDiscountError(QStringView(purchasecart::kInvalidEditDiscount).toString());
    m_cart.setDiscount(m_stored.discountAmount);
    // Called here and not from the base constructor: only now do m_stored and the filled m_cart
    // exist and do virtual calls reach this class's overrides.
    start();
}

PurchaseEdit::~PurchaseEdit() = default;

TradeCartPanel* PurchaseEdit::makeCartPanel()
{
    // The pointer is kept in its own type as well, because the discount fields are not part of
    // what the base is handed.
    m_cartPanel = new PurchaseCartPanel(m_cart, m_app.overlay, nullptr, cartTexts());
    return m_cartPanel;
}

void PurchaseEdit::pageBuilt()
{
    // The purchase screen's magnifier in the code field.
    QLineEdit* code = codeField();
    // constFirst() needs a list that is not empty, so a field without an action keeps its look.
    if (!code->actions().isEmpty())
        code->actions().constFirst()->setIcon(
            theme::icon(theme::Glyph::Search, theme::textMuted()));
    // The stored discount, its % worked out on the stored sum before it.
    m_cartPanel->discountAmountEntry()->setText(m_stored.discountAmount.toString());
    // This is text with one decimal: 333 on 10000 shows as 3.3. The exact amount went to the cart
    // in the constructor.
    m_cartPanel->discountPercentEntry()->setText(purchaseedit::openingPercent(m_stored));
    m_cartPanel->refreshTotals();
}

void PurchaseEdit::loadCart(const QList<ProductModel>& products)
{
    m_cart.setLines(purchaseedit::cartLines(m_stored, products));
}

void PurchaseEdit::addToCart(const ProductModel& product)
{
    m_cart.add(product, true);
    m_cartPanel->redraw();
}

QWidget* PurchaseEdit::paymentPage()
{
    // The page gets a copy of the cart as it stands now, while the amount already paid comes from
    // the stored purchase, not from the revised one.
    return new ShowEditPurchasePaymentPopUp(m_app, purchaseedit::editedPurchase(m_stored, m_cart),
                                            purchaseedit::previousPaid(m_stored));
}

} // namespace tq
