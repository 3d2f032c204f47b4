#pragma once

#include "model/customer_model.h"
#include "model/transaction_model.h"
#include "routine/booking.h"
#include "ui/sale/sale_adding.h"
#include "ui/sale/sale_cart.h"
#include "ui/sale/serial_picker.h"
#include "ui/trade/trade_screen.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;

namespace tq {

struct AppContext;
class CartPanel;
class SaleStoring;

// What "Paiement" hands on: the sale, and the customer it bears, whose store key (empty for
// the walk-in customer) says whose due the sale may raise.
struct SaleCheckout {
    SaleTransactionModel sale;
    CustomerModel customer;
    // The storing of this very sale: a payment page left after a try whose outcome is unknown
    // hands it on to the next one, which settles that try before storing anything.
    std::shared_ptr<SaleStoring> storing;
};

// The counter's sale screen ("/posSale"): the frame every trade screen has (see TradeScreen),
// with the customer as its party, the price-level choice, and the serial picker for a product
// sold by serial number. Nothing of it is kept: each opening starts an empty cart for the
// walk-in customer at "Détaillant".
class PosSale final : public TradeScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosSale)

public:
    // Where "Paiement" leads; without one, the payment page's route is opened with the
    // checkout as its argument.
    using PaymentHook = std::function<void(const SaleCheckout&)>;
    static constexpr char16_t kPaymentRoute[] = u"/posSale/payment";

    explicit PosSale(AppContext& app, QWidget* parent = nullptr);

    void setPaymentHook(PaymentHook hook) { m_paymentHook = std::move(hook); }

    CartPanel* cartPanel() const { return m_cartPanel; }
    QComboBox* customerBox() const { return partyBox(); }
    QComboBox* levelBox() const { return m_levelBox; }
    QPushButton* addCustomerButton() const { return addPartyButton(); }

    const QList<AddToCartModel>& cart() const { return m_cart.lines(); }
    SaleCart& saleCart() { return m_cart; }
    const CustomerModel& selectedCustomer() const { return m_party; }
    QString level() const { return m_level; }
    // The serial picker while one is open.
    SerialPicker* serialPicker() const { return m_adding.picker(); }

    // The handlers of the screen's controls, reachable for the keyboard tests.
    void onCustomerChosen(int index);
    void onLevelChosen(const QString& level);

    // The walk-in customer: never stored.
    static CustomerModel walkInCustomer(const QString& picture);

protected:
    TradeCartPanel* makeCartPanel() override;
    void addRowCards(QHBoxLayout* row) override;
    void followCode() override;
    QList<QWidget*> tabsAfterCode() const override;
    void fillPartyBox(const QList<CustomerModel>& customers) override;
    void onPartyChosen(int index) override { onCustomerChosen(index); }
    QString filterLevel() const override { return m_level; }
    // A card tapped or a code scanned: a serial product opens the picker.
    void addToCart(const ProductModel& product) override { m_adding.add(product); }
    QString paymentRefusal() const override;
    void checkOut(const PersonalInformationModel& profile, const QString& date) override;

private:
    void setLevel(const QString& level);
    void emptyCart();
    void onSerialLineRequested(int row);

    SaleCart m_cart;
    QString m_level;
    SaleAdding m_adding; // after the cart and level it reads
    PaymentHook m_paymentHook;
    bool m_customersFilled = false;

    QComboBox* m_levelBox = nullptr;
    CartPanel* m_cartPanel = nullptr;
};

} // namespace tq

Q_DECLARE_METATYPE(tq::SaleCheckout)
