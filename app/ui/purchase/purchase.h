#pragma once

#include "core/live_source.h"
#include "model/customer_model.h"
#include "model/transaction_model.h"
#include "provider/provider.h"
#include "ui/purchase/purchase_cart.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace tq {

struct AppContext;
class CategoryPanel;
class ProductEditPopUp;
class ProductGrid;
class PurchaseCartPanel;
class PurchaseStoring;

// What "Paiement" hands on: the purchase, the supplier it bears (whose store key says whose due
// it may raise), and the storing that serves the screen until a purchase is stored.
struct PurchaseCheckout {
    PurchaseTransactionModel purchase;
    CustomerModel supplier;
    std::shared_ptr<PurchaseStoring> storing;
};

// The purchase screen ("/purchase"): the header (date, the supplier's due, calculator,
// dashboard, welcome), the supplier, the invoice number, the code field, the cart panel with its
// line editor, and the category panel and product grid of the sale screen showing every
// product at its purchase price.
class Purchase final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Purchase)

public:
    using PaymentHook = std::function<void(const PurchaseCheckout&)>;
    static constexpr char16_t kPaymentRoute[] = u"/purchase/payment";

    explicit Purchase(AppContext& app, QWidget* parent = nullptr);
    ~Purchase() override;

    void setPaymentHook(PaymentHook hook) { m_paymentHook = std::move(hook); }

    QLineEdit* codeField() const { return m_code; }
    ProductGrid* grid() const { return m_grid; }
    CategoryPanel* categoryPanel() const { return m_categories; }
    PurchaseCartPanel* cartPanel() const { return m_cartPanel; }
    QComboBox* supplierBox() const { return m_supplierBox; }
    QLabel* dueLabel() const { return m_due; }
    QLabel* invoiceLabel() const { return m_invoice; }
    QLabel* welcomeLabel() const { return m_welcome; }
    QPushButton* addSupplierButton() const { return m_addSupplier; }
    QPushButton* addProductButton() const { return m_addProduct; }
    QString failureText() const;
    bool isReady() const { return m_content != nullptr; }

    PurchaseCart& cart() { return m_cart; }
    const CustomerModel& selectedSupplier() const { return m_supplier; }
    // The line editor while one is open.
    ProductEditPopUp* lineEditor() const;

    void onSupplierChosen(int index);
    void onCodeSubmitted();
    void onProductTapped(const QString& storeKey);
    void onCategoryChosen(const QString& name);
    void onEditRequested(int row);
    void onPaymentClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onProfileChanged();
    void build();
    QWidget* buildHeader();
    QWidget* buildSecondRow();
    void fillSuppliers();
    void applyFilter();
    void showDue(const QString& due);
    const QList<ProductModel>* products() const;
    const ProductModel* productByKey(const QString& storeKey) const;
    void onAddSupplierClicked();
    void onAddProductClicked();

    AppContext& m_app;
    ProviderWatch m_profileWatch;
    std::shared_ptr<LiveSource<QJsonValue>> m_counter; // the profile's invoice counter, live
    ProviderWatch m_customerWatch;
    ProviderWatch m_productWatch;
    PurchaseCart m_cart;
    CustomerModel m_supplier; // no store key: none chosen
    QString m_search;
    QString m_category;
    QDateTime m_shownDate;
    PaymentHook m_paymentHook;
    std::shared_ptr<PurchaseStoring> m_storing;
    bool m_filterQueued = false;

    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_date = nullptr;
    QLabel* m_due = nullptr;
    QLabel* m_welcome = nullptr;
    QLabel* m_invoice = nullptr;
    QComboBox* m_supplierBox = nullptr;
    QLabel* m_supplierState = nullptr;
    QPushButton* m_addSupplier = nullptr;
    QLineEdit* m_code = nullptr;
    QPushButton* m_addProduct = nullptr;
    PurchaseCartPanel* m_cartPanel = nullptr;
    CategoryPanel* m_categories = nullptr;
    ProductGrid* m_grid = nullptr;
    QPointer<ProductEditPopUp> m_editor;
};

} // namespace tq

Q_DECLARE_METATYPE(tq::PurchaseCheckout)
