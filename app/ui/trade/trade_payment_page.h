#pragma once

#include "core/money.h"
#include "core/result.h"
#include "model/personal_information_model.h"
#include "routine/atomic_update.h"
#include "routine/routine_factory.h"
#include "ui/shell/app_context.h"
#include "ui/trade/payment_form_page.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLineEdit;

namespace tq {

struct AppContext;

// What tells the payment page of a sale from a purchase's: its texts and the figures of the
// record it pays.
struct TradePaymentSide {
    QString objectName;
    QString title;                          // "Paiement"
    QString receivedHint;                   // the placeholder of the amount received
    QString busy;                           // what the overlay says while the record is stored
    QList<QPair<QString, QString>> summary; // the captions and values beside the entry
    // The record's, which TradeCheckoutPage reads from it.
    Money total{};
    QString customerType{};
};

// What storing the record came to: an error, or the invoice to open (the earlier try's, said
// in `earlier`, when one was found stored with another payment).
struct TradeBooked {
    std::optional<Error> error;
    QString earlier;
    std::function<QWidget*(AppContext& app, const PersonalInformationModel& profile)> invoice;
};

// Stores `request` with `storing`, which outlives the page until it ends.
template <typename Invoice, typename Storing>
QCoro::Task<TradeBooked> bookTrade(std::shared_ptr<Storing> storing,
                                   typename Storing::Request request)
{
    auto storingTask = storing->store(request);
    const auto done = co_await storingTask;
    // An earlier try found stored with another payment: that one is what the store holds,
    // and what the invoice shows, with what was stored said in place of the success.
    const bool earlier =
        !done && done.error().code == QStringView(kEarlierStored) && storing->stored().has_value();
    TradeBooked booked;
    if (!done && !earlier) {
        booked.error = done.error();
        co_return booked;
    }
    if (earlier)
        booked.earlier = done.error().message;
    const auto stored = earlier ? *storing->stored() : done.value();
    // The earlier record's invoice closes back to the cart, which nothing stored yet.
    booked.invoice = [stored, earlier](AppContext& app, const PersonalInformationModel& profile) {
        return static_cast<QWidget*>(new Invoice(app, stored, profile, !earlier));
    };
    co_return booked;
}

// "Paiement" of a sale or a purchase, a page over its screen: the amount received (or paid)
// with the change or the rest due worked out as it is typed, the payment type, and the summary
// of the record. "Soumettre" stores the record as one update and opens its invoice; on a
// failure the page stays with the error, and "Soumettre" again retries.
class TradePaymentPage : public PaymentFormPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TradePaymentPage)

public:
    // The amount received as typed: "." or "," as the decimal mark, an empty entry counting as
    // 0; none for a negative or unreadable entry.
    static std::optional<Money> receivedAmount(const QString& text);
    // An amount as the summary shows it ("XOF 1500").
    static QString summaryAmount(Money amount);

    ~TradePaymentPage() override;

    QLineEdit* receivedField() const { return amountField(); }

    // What "Soumettre" runs; true once the record is stored and its invoice opened.
    QCoro::Task<bool> submit();

protected:
    TradePaymentPage(AppContext& app, TradePaymentSide side, QWidget* parent);

    // Stores the record for what was received and how; touches nothing of the page after it
    // starts, as the page may be gone when it ends.
    virtual QCoro::Task<TradeBooked> book(Money received, QString paymentType) = 0;

    void onCancelClicked() override;

private:
    void onReceivedEdited(const QString& text);

    TradePaymentSide m_side;
    bool m_running = false;
    bool m_stored = false;
};

// The payment page of a new sale or purchase: it stores its `Checkout` with the checkout's own
// `Storing` (the one a page left after a try whose outcome is unknown) or else a new one, and
// opens an `Invoice`. A checkout is the record, its party and its storing, in that order, and a
// storing's request the record, the party's store key, what was received and how.
template <typename Checkout, typename Storing, typename Invoice>
class TradeCheckoutPage : public TradePaymentPage {
protected:
    // What makes a new storing of the side's records.
    using MakeStoring = std::shared_ptr<Storing> (RoutineFactory::*)() const;

    // `side` without the record's total and customer type, which the page reads from it.
    TradeCheckoutPage(AppContext& app, TradePaymentSide side, Checkout&& checkout,
                      MakeStoring makeStoring, QWidget* parent)
        : TradePaymentPage(app, withRecord(std::move(side), checkout), parent)
        , m_checkout(std::move(checkout))
        , m_storing(m_checkout.storing ? m_checkout.storing : (app.factory.*makeStoring)())
    {
    }

    QCoro::Task<TradeBooked> book(Money received, QString paymentType) final
    {
        [[maybe_unused]] const auto& [record, party, storing] = m_checkout;
        return bookTrade<Invoice>(
            m_storing,
            typename Storing::Request{record, party.storeKey, received, std::move(paymentType)});
    }

private:
    static TradePaymentSide withRecord(TradePaymentSide side, const Checkout& checkout)
    {
        [[maybe_unused]] const auto& [record, party, storing] = checkout;
        side.total = record.totalAmount;
        side.customerType = record.customerType;
        return side;
    }

    Checkout m_checkout;
    std::shared_ptr<Storing> m_storing;
};

} // namespace tq
