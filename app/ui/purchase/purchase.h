#pragma once

#include "model/customer_model.h"
#include "model/transaction_model.h"
#include "routine/booking.h"
#include "ui/purchase/purchase_cart.h"
#include "ui/trade/trade_screen.h"

#include <QMetaType>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;

namespace tq {

struct AppContext;
class ProductEditPopUp;
class PurchaseCartPanel;
class PurchaseStoring;

// What "Paiement" hands on: the purchase, the supplier it bears (whose store key says whose due
// it may raise), and the storing of this very purchase, kept across the screens' carts as
// KeptBooking says.
struct PurchaseCheckout {
    PurchaseTransactionModel purchase;
    CustomerModel supplier;
    std::shared_ptr<PurchaseStoring> storing;
};

// The purchase screen ("/purchase"): the frame every trade screen has (see TradeScreen), with
// the supplier as its party, the cart panel with its line editor, and the product grid showing
// every product at its purchase price.
class Purchase final : public TradeScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Purchase)

public:
    using PaymentHook = std::function<void(const PurchaseCheckout&)>;
    static constexpr char16_t kPaymentRoute[] = u"/purchase/payment";

    explicit Purchase(AppContext& app, QWidget* parent = nullptr);

    void setPaymentHook(PaymentHook hook) { m_paymentHook = std::move(hook); }

    PurchaseCartPanel* cartPanel() const { return m_cartPanel; }
    QComboBox* supplierBox() const { return partyBox(); }
    QPushButton* addSupplierButton() const { return addPartyButton(); }

    PurchaseCart& cart() { return m_cart; }
    // No store key: none chosen.
    const CustomerModel& selectedSupplier() const { return m_party; }
    // The line editor while one is open.
    ProductEditPopUp* lineEditor() const;

    void onSupplierChosen(int index);
    void onEditRequested(int row);

protected:
    TradeCartPanel* makeCartPanel() override;
    void followCode() override;
    QList<QWidget*> tabsAfterCode() const override;
    void fillPartyBox(const QList<CustomerModel>& customers) override;
    void onPartyChosen(int index) override { onSupplierChosen(index); }
    void addToCart(const ProductModel& product) override;
    QString paymentRefusal() const override;
    void checkOut(const PersonalInformationModel& profile, const QString& date) override;

private:
    PurchaseCart m_cart;
    PaymentHook m_paymentHook;

    PurchaseCartPanel* m_cartPanel = nullptr;
    QPointer<ProductEditPopUp> m_editor;
};

} // namespace tq

Q_DECLARE_METATYPE(tq::PurchaseCheckout)
