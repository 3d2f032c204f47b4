#pragma once

#include "core/money.h"
#include "core/result.h"
#include "model/daily_transaction_model.h"
#include "model/money_entry.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tq {

class RestClient;
class SignInState;
class StoreRoutines;

// A new expense or income stored as one update: the record under its new key, its journal
// entry ("Dépense" or "Revenu", the record inside it) and the move of the shop's balance. One
// object serves one entry: a retry after a failure keeps its keys and first finds out, from the
// journal entry, whether the earlier try was stored after all, so an entry is never booked
// twice.
class MoneyEntryStoring final {
public:
    MoneyEntryStoring(RestClient& rest, const SignInState& state, StoreRoutines& routines,
                      MoneySide side);

    // An amount as the forms take it: the typed grammar ("." or "," as the decimal mark, at
    // most two decimals), 0 or more. None otherwise.
    static std::optional<Money> parseAmount(QStringView typed);
    // The amount as the record stores it: "1500", "25.5".
    static QString amountText(Money amount);
    // The journal entry that books `entry`; its balance is set when it is stored.
    static DailyTransactionModel journalEntry(MoneySide side, const MoneyEntry& entry);

    // Stores `entry` (its amount a text that parseAmount() reads); gives it with its key.
    QCoro::Task<Result<MoneyEntry>> store(MoneyEntry entry);

    bool isStored() const { return m_stored.has_value(); }
    QString recordKey() const { return m_recordKey; }
    QString journalKey() const { return m_journalKey; }
    // The body of the update last sent, once one was.
    const std::optional<QJsonObject>& lastUpdate() const { return m_lastUpdate; }

private:
    QCoro::Task<Result<MoneyEntry>> attempt(MoneyEntry entry);
    // The record inside this entry's journal entry, when the store holds it.
    QCoro::Task<Result<std::optional<MoneyEntry>>> storedEntry();

    RestClient& m_rest;
    const SignInState& m_state;
    StoreRoutines& m_routines;
    MoneySide m_side;
    QString m_node; // the shop the entry belongs to, from its first try on
    QString m_recordKey;
    QString m_journalKey;
    bool m_tried = false;
    std::optional<MoneyEntry> m_stored;
    std::optional<QJsonObject> m_lastUpdate;
};

// Stores the change of a booked expense or income: the record is read again by its key (gone:
// refused, nothing written), then its seven edited texts and "time" go as leaf paths of one
// update; "account" is never written. The journal and the shop's balance stay as they are.
QCoro::Task<Result<MoneyEntry>> updateMoneyEntry(RestClient& rest, const SignInState& state,
                                                 MoneySide side, MoneyEntry edited);

} // namespace tq
