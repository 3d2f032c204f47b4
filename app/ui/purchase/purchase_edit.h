#pragma once

#include "core/money.h"
#include "model/product_model.h"
#include "model/transaction_model.h"
#include "provider/provider.h"
#include "ui/purchase/purchase_cart.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace tq {

struct AppContext;
class CategoryPanel;
class ProductGrid;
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
Money previousPaid(const PurchaseTransactionModel& stored);

} // namespace purchaseedit

// A stored purchase reopened on screen (pushed by the purchase list's "Modifier"): the purchase
// screen's cart panel without line editor, category panel and product grid in their edit
// texts, the header with the stored date, due, supplier, type and invoice number, and the cart
// loaded once from the stored lines. Nothing of it is stored: "Paiement" opens a payment page
// that only works the amounts out. It works on its own copy of the purchase.
class PurchaseEdit final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseEdit)

public:
    PurchaseEdit(AppContext& app, PurchaseTransactionModel purchaseTransaction,
                 QWidget* parent = nullptr);
    ~PurchaseEdit() override;

    const PurchaseTransactionModel& storedPurchase() const { return m_stored; }
    bool isReady() const { return m_content != nullptr; }
    // The cart has been loaded from the stored lines.
    bool isLoaded() const { return m_loaded; }
    QString failureText() const;

    PurchaseCart& cart() { return m_cart; }
    PurchaseCartPanel* cartPanel() const { return m_cartPanel; }
    ProductGrid* grid() const { return m_grid; }
    CategoryPanel* categoryPanel() const { return m_categories; }
    QLineEdit* codeField() const { return m_code; }
    QLabel* welcomeLabel() const { return m_welcome; }
    QLabel* dueLabel() const { return m_due; }
    QLabel* invoiceLabel() const { return m_invoice; }
    QLabel* supplierLabel() const { return m_supplier; }
    QLabel* typeLabel() const { return m_type; }

    void onCodeSubmitted();
    void onProductTapped(const QString& storeKey);
    void onCategoryChosen(const QString& name);
    void onPaymentClicked();

private:
    void onProfileChanged();
    void build();
    void buildRows(QVBoxLayout* layout);
    void loadCart();
    void applyFilter();

    AppContext& m_app;
    PurchaseTransactionModel m_stored;
    ProviderWatch m_profileWatch;
    ProviderWatch m_productWatch;
    PurchaseCart m_cart;
    bool m_loaded = false;
    QString m_search;
    QString m_category;

    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_welcome = nullptr;
    QLabel* m_due = nullptr;
    QLabel* m_invoice = nullptr;
    QLabel* m_supplier = nullptr;
    QLabel* m_type = nullptr;
    QLineEdit* m_code = nullptr;
    PurchaseCartPanel* m_cartPanel = nullptr;
    CategoryPanel* m_categories = nullptr;
    ProductGrid* m_grid = nullptr;
};

} // namespace tq
