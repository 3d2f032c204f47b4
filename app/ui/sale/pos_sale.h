#pragma once

#include "core/live_source.h"
#include "model/customer_model.h"
#include "model/transaction_model.h"
#include "provider/provider.h"
#include "ui/sale/sale_cart.h"
#include "ui/sale/serial_picker.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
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
class CartPanel;
class CategoryPanel;
class ProductGrid;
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

// The counter's sale screen ("/posSale"): the header (date, due, calculator, dashboard,
// welcome), the customer and price-level choice, the invoice number, the code field for typing
// or scanning a code, the cart panel, and the category panel and product grid. Nothing of it
// is kept: each opening starts an empty cart for the walk-in customer at "Détaillant".
class PosSale final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosSale)

public:
    // Where "Paiement" leads; without one, the payment page's route is opened with the
    // checkout as its argument.
    using PaymentHook = std::function<void(const SaleCheckout&)>;
    static constexpr char16_t kPaymentRoute[] = u"/posSale/payment";

    explicit PosSale(AppContext& app, QWidget* parent = nullptr);
    ~PosSale() override;

    void setPaymentHook(PaymentHook hook) { m_paymentHook = std::move(hook); }

    QLineEdit* codeField() const { return m_code; }
    ProductGrid* grid() const { return m_grid; }
    CategoryPanel* categoryPanel() const { return m_categories; }
    CartPanel* cartPanel() const { return m_cartPanel; }
    QComboBox* customerBox() const { return m_customerBox; }
    QComboBox* levelBox() const { return m_levelBox; }
    QLabel* dueLabel() const { return m_due; }
    QLabel* invoiceLabel() const { return m_invoice; }
    QLabel* welcomeLabel() const { return m_welcome; }
    QPushButton* addCustomerButton() const { return m_addCustomer; }
    QPushButton* addProductButton() const { return m_addProduct; }
    // The profile's failure in place of the screen; "" otherwise.
    QString failureText() const;
    bool isReady() const { return m_content != nullptr; }

    const QList<AddToCartModel>& cart() const { return m_cart.lines(); }
    SaleCart& saleCart() { return m_cart; }
    const CustomerModel& selectedCustomer() const { return m_customer; }
    QString level() const { return m_level; }
    // The serial picker while one is open.
    SerialPicker* serialPicker() const { return m_picker; }

    // The handlers of the screen's controls, reachable for the keyboard tests.
    void onCustomerChosen(int index);
    void onLevelChosen(const QString& level);
    void onCodeSubmitted();
    void onProductTapped(const QString& storeKey);
    void onCategoryChosen(const QString& name);
    void onPaymentClicked();

    // The walk-in customer: never stored.
    static CustomerModel walkInCustomer(const QString& picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onProfileChanged();
    void build();
    // Gives the code field the keyboard focus, for the scanner, once the screen shows.
    void focusCode();
    QWidget* buildHeader();
    QWidget* buildSecondRow();
    void fillCustomers();
    void applyFilter();
    void setLevel(const QString& level);
    void emptyCart();
    void showDue(const QString& due);
    void cartChanged();
    const QList<ProductModel>* products() const;
    const ProductModel* productByKey(const QString& storeKey) const;
    // A card tapped or a code scanned: a serial product opens the picker.
    void addProduct(const ProductModel& product);
    void openSerialPicker(const ProductModel& product);
    void onSerialLineRequested(int row);
    void onAddCustomerClicked();
    void onAddProductClicked();
    void onDateClicked();

    AppContext& m_app;
    ProviderWatch m_profileWatch;
    std::shared_ptr<LiveSource<QJsonValue>> m_counter; // the profile's invoice counter, live
    ProviderWatch m_customerWatch;
    ProviderWatch m_productWatch;
    SaleCart m_cart;
    CustomerModel m_customer;
    QString m_level;
    QString m_search;
    QString m_category;
    QDateTime m_shownDate;
    PaymentHook m_paymentHook;
    bool m_customersFilled = false;
    std::shared_ptr<SaleStoring> m_storing;
    QByteArray m_storingFor; // the sale m_storing serves, apart from its date and number

    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_date = nullptr;
    QLabel* m_due = nullptr;
    QLabel* m_welcome = nullptr;
    QLabel* m_invoice = nullptr;
    QComboBox* m_customerBox = nullptr;
    QLabel* m_customerState = nullptr;
    QPushButton* m_addCustomer = nullptr;
    QLineEdit* m_code = nullptr;
    QPushButton* m_addProduct = nullptr;
    QComboBox* m_levelBox = nullptr;
    CartPanel* m_cartPanel = nullptr;
    CategoryPanel* m_categories = nullptr;
    ProductGrid* m_grid = nullptr;
    QPointer<SerialPicker> m_picker;
};

} // namespace tq

Q_DECLARE_METATYPE(tq::SaleCheckout)
