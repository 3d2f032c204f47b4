#pragma once

#include "core/result.h"
#include "model/daily_transaction_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace tq {

class AtomicUpdate;
class RestClient;
class SignInState;

// The writes that every cash movement and every numbered document share: the daily cash
// journal with the shop's running balance, and the three invoice counters of the profile.
// Each reports its failure; none writes into a shop that has no profile yet, since a counter
// or a balance alone would make a profile that every later read refuses.
class StoreRoutines final {
public:
    StoreRoutines(RestClient& rest, const SignInState& state);

    static bool isInvoiceCounterKey(const QString& key);

    // Takes the next number of the counter `counterKey` ("saleInvoiceCounter",
    // "purchaseInvoiceCounter" or "dueInvoiceCounter") and raises the counter past it by a
    // conditional write, so that two tills never get the same number. A write whose answer
    // was lost is never trusted: its number is skipped, not given twice.
    QCoro::Task<Result<qint64>> reserveInvoiceNumber(QString counterKey);
    // Raises the counter to `counter` + 1 unless it already stands there or higher: a counter
    // never moves back.
    QCoro::Task<Result<Done>> updateInvoice(qint64 counter, QString counterKey);

    // Adds the journal entry under `entryKey` (a key made by the client) to `update`, with
    // the move of the balance by a server-side increment of its movement rounded half away
    // from zero. The entry's remainingBalance is the balance read just before plus that same
    // rounded movement. A balance stored as text or as a fraction is first rewritten as its whole
    // number. Gives the entry as it will be stored.
    QCoro::Task<Result<DailyTransactionModel>>
    prepareDailyTransaction(AtomicUpdate& update, DailyTransactionModel entry, QString entryKey);
    // The entry and the balance in one update of their own: both are stored or neither. An
    // update that surely did not reach the store is rebuilt and sent again, with the same key.
    QCoro::Task<Result<DailyTransactionModel>> postDailyTransaction(DailyTransactionModel entry);

private:
    // A counter of the profile as read, with the etag for a conditional write of it.
    struct StoredCounter {
        std::optional<qint64> number; // none: the profile exists but holds no such counter yet
        std::optional<QByteArray> etag;
    };
    // Fails when the profile does not exist or the counter is not a whole number.
    QCoro::Task<Result<StoredCounter>> readCounter(QUrl url, QString counterKey);
    QCoro::Task<Result<qint64>> readBalance();
    QCoro::Task<Result<bool>> profileExists();

    RestClient& m_rest;
    const SignInState& m_state;
};

} // namespace tq
