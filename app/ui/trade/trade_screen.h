#pragma once

#include "core/live_source.h"
#include "model/customer_model.h"
#include "model/personal_information_model.h"
#include "model/product_model.h"
#include "provider/provider.h"
#include "routine/booking.h"
#include "routine/routine_factory.h"
#include "ui/sale/product_grid.h"
#include "ui/shell/app_context.h"
#include "ui/shell/side_bar_widget.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractItemView;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace tq {

class CategoryPanel;
class TradeCartPanel;

// What tells the sale screen's frame from the purchase screen's: its names, texts and counter.
struct TradeScreenSide {
    // The screen's; its parts are named after it ("posSaleFailure", "posSaleScroll",
    // "posSalePage").
    QString objectName;
    QString counterKey; // the profile's invoice counter ("saleInvoiceCounter")
    qint64 PersonalInformationModel::*counter = nullptr;
    QString paymentRoute; // where "Paiement" leads without a hook
    QString dateHint;     // the date card's tooltip
    QString dueCaption;   // "Impayé:"
    QString party;        // what names the party's drop-down and "+" ("customerBox", "addCustomer")
    QString partyNoun;    // what their texts call the party ("client")
    int partyBoxWidth = 0;
    QString partyKind; // what "+" beside the party adds ("Acheteur")
    SideBarEntry sidebarEntry = SideBarEntry::Dashboard; // where the add pages go back to
    ProductGridTexts grid;
    // The code field takes the focus once the screen shows; else as soon as it is built.
    bool focusWhenShown = false;
};

// What the sale and purchase screens share: the header (date, the party's due, calculator,
// dashboard, welcome), the party drop-down with its "+", the invoice number followed live, the
// code field with its "+", the cart panel beside the category panel and product grid, "F12" for
// "Paiement" and "F2" for the code field. Each side adds what it alone has and keeps its cart;
// "Paiement" checks the cart, then the side builds its record and hands it on (see handOn).
class TradeScreen : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TradeScreen)

public:
    ~TradeScreen() override;

    QLineEdit* codeField() const { return m_code; }
    ProductGrid* grid() const { return m_grid; }
    CategoryPanel* categoryPanel() const { return m_categories; }
    QLabel* dueLabel() const { return m_due; }
    QLabel* invoiceLabel() const { return m_invoice; }
    QLabel* welcomeLabel() const { return m_welcome; }
    QPushButton* addProductButton() const { return m_addProduct; }
    // The profile's failure in place of the screen; "" otherwise.
    QString failureText() const;
    bool isReady() const { return m_content != nullptr; }

    // The handlers of the screen's controls, reachable for the keyboard tests.
    void onCodeSubmitted();
    void onProductTapped(const QString& storeKey);
    void onCategoryChosen(const QString& name);
    void onPaymentClicked();

protected:
    TradeScreen(AppContext& app, TradeScreenSide side, QWidget* parent);

    // Follows the profile and the counter, and builds the screen once the profile is there;
    // called by the side's constructor, once it can build.
    void start();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // The side's cart panel, its own signals connected.
    virtual TradeCartPanel* makeCartPanel() = 0;
    // Cards of the second row after the code field's.
    virtual void addRowCards(QHBoxLayout* row) { Q_UNUSED(row) }
    // How what is typed into the code field filters the grid.
    virtual void followCode() = 0;
    // What the keyboard reaches from the code field, in order.
    virtual QList<QWidget*> tabsAfterCode() const = 0;
    // Fills the party drop-down from the parties as read.
    virtual void fillPartyBox(const QList<CustomerModel>& customers) = 0;
    virtual void onPartyChosen(int index) = 0;
    // The price level the grid shows; "" for none.
    virtual QString filterLevel() const { return {}; }
    virtual void addToCart(const ProductModel& product) = 0;
    // What "Paiement" refuses of the cart; "" when nothing.
    virtual QString paymentRefusal() const = 0;
    // Builds the record dated `date` and hands it on.
    virtual void checkOut(const PersonalInformationModel& profile, const QString& date) = 0;

    // Hands on `record` for the party as a `Checkout` (the record, the party, and the storing
    // `kept` keeps for that record, a new one made by `makeStoring`): to `hook`, or without one
    // to the payment page's route.
    template <typename Checkout, typename Storing, typename Record>
    void handOn(Record record, KeptBooking<Storing>& kept,
                std::shared_ptr<Storing> (RoutineFactory::*makeStoring)() const,
                const std::function<void(const Checkout&)>& hook)
    {
        std::shared_ptr<Storing> storing =
            kept.forRecord(tradeSignature(record, m_party.storeKey),
                           [this, makeStoring] { return (m_app.factory.*makeStoring)(); });
        const Checkout checkout{std::move(record), m_party, std::move(storing)};
        if (hook) {
            hook(checkout);
            return;
        }
        pushPayment(QVariant::fromValue(checkout));
    }

    QComboBox* partyBox() const { return m_partyBox; }
    QPushButton* addPartyButton() const { return m_addParty; }
    // Turns a wheel over the closed `box` into nothing.
    void guardWheel(QComboBox* box);
    // The code field's text as the search: every category shown again.
    void searchFor(const QString& text);
    void applyFilter();
    void showDue(const QString& due);
    const QList<ProductModel>* products() const;
    const ProductModel* productByKey(const QString& storeKey) const;
    // The stored party with `key`, null while the parties are not read or when it is gone.
    const CustomerModel* partyWithKey(const QString& key) const;
    // Fills the drop-down again: `walkIn` first unless "" (chosen with `walkInChosen`), then the
    // parties of `customers` that `isParty` keeps, each with its store key. The one with
    // `chosenKey` is chosen and becomes the party, its due shown. Gives the entry chosen, -1
    // for none.
    int refillPartyBox(const QList<CustomerModel>& customers,
                       const std::function<bool(const CustomerModel&)>& isParty,
                       const QString& chosenKey, const QString& walkIn, bool walkInChosen);

    AppContext& m_app;
    CustomerModel m_party; // the customer or supplier the record bears

private:
    void onProfileChanged();
    void build();
    // Gives the code field the keyboard focus, for the scanner, once the screen shows.
    void focusCode();
    QWidget* buildHeader();
    QWidget* buildSecondRow();
    void fillParties();
    void pushPayment(const QVariant& checkout);
    void onAddPartyClicked();
    void onAddProductClicked();
    void onDateClicked();

    TradeScreenSide m_side;
    QString m_partyHint; // the party drop-down's placeholder
    ProviderWatch m_profileWatch;
    std::shared_ptr<LiveSource<QJsonValue>> m_counter; // the profile's invoice counter, live
    ProviderWatch m_customerWatch;
    ProviderWatch m_productWatch;
    QString m_search;
    QString m_category;
    QDateTime m_shownDate;
    QList<QComboBox*> m_wheelGuarded;
    QAbstractItemView* m_partyView = nullptr; // the drop-down's list
    bool m_partiesHeld = false;               // the parties changed while the drop-down lay open

    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_date = nullptr;
    QLabel* m_due = nullptr;
    QLabel* m_welcome = nullptr;
    QLabel* m_invoice = nullptr;
    QComboBox* m_partyBox = nullptr;
    QLabel* m_partyState = nullptr;
    QPushButton* m_addParty = nullptr;
    QLineEdit* m_code = nullptr;
    QPushButton* m_addProduct = nullptr;
    TradeCartPanel* m_cartPanel = nullptr;
    CategoryPanel* m_categories = nullptr;
    ProductGrid* m_grid = nullptr;
};

} // namespace tq
