#pragma once

#include "core/money.h"
#include "model/product_model.h"
#include "model/transaction_model.h"
#include "ui/purchase/purchase_cart.h"
#include "ui/sale/edit_screen.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace tq {

struct AppContext;
class PurchaseCartPanel;

// How a stored purchase is reopened, apart from any widget.
namespace purchaseedit {

// The cart of the edit screen: copies of the stored lines, each once, with their stored
// quantity and prices, in the catalogue's order of the first product with each line's code,
// then the lines whose product is gone, in stored order. None without a product list.
QList<ProductModel> cartLines(const PurchaseTransactionModel& stored,
                              const QList<ProductModel>& products);
// The "%" field at opening: the stored discount on the stored sum before it (total plus
// discount), with one decimal; "0.0" on a sum of 0.
QString openingPercent(const PurchaseTransactionModel& stored);
// What "Paiement" hands on: the stored supplier, number, date and due with the cart's copies,
// its discount and its total less the discount; nothing returned, paid, "cash".
PurchaseTransactionModel editedPurchase(const PurchaseTransactionModel& stored,
                                        const PurchaseCart& cart);
// The amount already paid on the stored purchase: its total less its due.
using editscreen::previousPaid;

} // namespace purchaseedit

// A stored purchase reopened on screen (pushed by the purchase list's "Modifier"): the purchase
// screen's cart panel without line editor, category panel and product grid in their edit
// texts, the header with the stored date, due, supplier, type and invoice number, and the cart
// loaded once from the stored lines. Nothing of it is stored: "Paiement" opens a payment page
// that only works the amounts out. It works on its own copy of the purchase.
class PurchaseEdit final : public EditScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseEdit)

public:
    PurchaseEdit(AppContext& app, PurchaseTransactionModel purchaseTransaction,
                 QWidget* parent = nullptr);
    ~PurchaseEdit() override;

    const PurchaseTransactionModel& storedPurchase() const { return m_stored; }
    PurchaseCart& cart() { return m_cart; }
    PurchaseCartPanel* cartPanel() const { return m_cartPanel; }
    QLabel* supplierLabel() const { return partyLabel(); }

protected:
    TradeCartPanel* makeCartPanel() override;
    void pageBuilt() override;
    void loadCart(const QList<ProductModel>& products) override;
    void addToCart(const ProductModel& product) override;
    QString paymentRefusal() const override { return m_cart.editRefusal(); }
    QWidget* paymentPage() override;

private:
    PurchaseTransactionModel m_stored;
    PurchaseCart m_cart;
    PurchaseCartPanel* m_cartPanel = nullptr;
};

} // namespace tq
