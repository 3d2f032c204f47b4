/*
 * Books an expense or income together with its cash journal entry, and edits one already booked.
 * store() fixes the shop and two keys on its first call, then has storeOnce() run attempt(), with
 * storedEntry() at hand to look for an earlier try. The keys, `m_tried` and `m_stored` carry over
 * between calls, so one object serves one entry. updateMoneyEntry() stands apart: it keeps no
 * state and writes fields of the entry's record, not of its journal entry.
 */
#include "routine/money_entry_storing.h"

#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "model/record_json.h"
#include "routine/atomic_update.h"
#include "routine/due_collection.h"
#include "routine/store_routines.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kJournal = u"Daily Transaction"_s;

Error failure(const QString& code, const QString& message, int status = 0)
{
    return {code, message, status};
}

QString whatOf(MoneySide side)
{
    return side == MoneySide::Expense ? u"la dépense"_s : u"le revenu"_s;
}

Error readFailed(MoneySide side, int status)
{
    return failure(u"READ_FAILED"_s,
                   u"Impossible de relire %1 (erreur %2)."_s.arg(whatOf(side)).arg(status), status);
}

Error gone(MoneySide side)
{
    return failure(u"NOT_FOUND"_s, side == MoneySide::Expense ? u"Cette dépense n'existe plus."_s
                                                              : u"Ce revenu n'existe plus."_s);
}

} // namespace

MoneyEntryStoring::MoneyEntryStoring(RestClient& rest, const SignInState& state,
                                     StoreRoutines& routines, MoneySide side)
    : m_rest(rest)
    , m_state(state)
    , m_routines(routines)
    , m_side(side)
{
}

// Zero is accepted and a negative amount is not: "0" gives a value, "-5" gives none, just like
// text that cannot be read.
std::optional<Money> MoneyEntryStoring::parseAmount(QStringView typed)
{
    const std::optional<Money> amount = Money::parse(typed, Money::Grammar::Typed);
    if (!amount || *amount < Money())
        return std::nullopt;
    return amount;
}

QString MoneyEntryStoring::amountText(Money amount)
{
    // Entries share the text form of the dues, so a whole amount is stored without decimals, as
    // "1500".
    return DueCollection::storedText(amount);
}

DailyTransactionModel MoneyEntryStoring::journalEntry(MoneySide side, const MoneyEntry& entry)
{
    // An unreadable amount counts as zero here. store() refuses such an entry before it gets this
    // far.
    const Money amount = parseAmount(entry.amount).value_or(Money());
    DailyTransactionModel journal;
    journal.name = entry.party;
    journal.date = entry.date;
    // The entry's date fills the id as well as the date of the journal line.
    journal.id = entry.date;
    journal.type = keysOf(side).journalType;
    journal.total = amount;
    if (side == MoneySide::Expense) {
        journal.paymentOut = amount;
        journal.expenseModel = entry.toExpense();
        // The copy inside the journal carries no key; storedEntry() puts it back from
        // `m_recordKey` when it reads the copy again.
        journal.expenseModel->storeKey.clear();
    } else {
        journal.paymentIn = amount;
        journal.incomeModel = entry.toIncome();
        journal.incomeModel->storeKey.clear();
    }
    return journal;
}

// Finds out whether an earlier try was stored by looking for its journal entry. That entry and the
// record are written in one update, so finding one shows that both were stored.
QCoro::Task<Result<std::optional<MoneyEntry>>> MoneyEntryStoring::storedEntry()
{
    const QUrl url =
        StoreAddress::record(m_state.databaseBaseUrl(), m_node, kJournal, m_journalKey);
    const Result<RestReply> read = co_await m_rest.get(url, false);
    if (!read)
        co_return read.error();
    if (!read.value().isOk())
        co_return readFailed(m_side, read.value().status);
    const QJsonValue stored = read.value().json();
    // Nothing under the key is a successful result with no entry: that try wrote nothing. A failed
    // read is returned as an error instead, because the outcome is then still unknown.
    if (stored.isNull())
        co_return std::optional<MoneyEntry>();
    const Result<DailyTransactionModel> journal = DailyTransactionModel::fromJson(stored);
    if (!journal)
        co_return journal.error();
    std::optional<MoneyEntry> entry;
    // Just the part that matches this side counts; a journal entry without it is refused below as
    // INVALID_RECORD.
    if (m_side == MoneySide::Expense && journal.value().expenseModel)
        entry = MoneyEntry::of(*journal.value().expenseModel);
    else if (m_side == MoneySide::Income && journal.value().incomeModel)
        entry = MoneyEntry::of(*journal.value().incomeModel);
    if (!entry)
        co_return failure(u"INVALID_RECORD"_s,
                          u"L’écriture de caisse ne porte pas %1."_s.arg(whatOf(m_side)));
    entry->storeKey = m_recordKey;
    co_return entry;
}

QCoro::Task<Result<MoneyEntry>> MoneyEntryStoring::attempt(MoneyEntry entry)
{
    // The key is already in the path, so the body is built without it. It is set again once the
    // commit has succeeded.
    entry.storeKey.clear();
    const MoneySideKeys& keys = keysOf(m_side);
    AtomicUpdate update;
    update.set({keys.entries, m_recordKey}, entry.toJson(m_side));
    const QString journalKey = m_journalKey;
    // The journal entry joins the same update as the record, so one commit stores both or neither.
    const Result<DailyTransactionModel> journal = co_await m_routines.prepareDailyTransaction(
        update, journalEntry(m_side, entry), journalKey);
    if (!journal)
        co_return journal.error();
    // Kept before the commit, so it is there even when the commit fails.
    if (const Result<QJsonObject> body = update.body())
        m_lastUpdate = body.value();
    // Set before the commit, not after it: a commit that reports an error may still have reached
    // the store, and the next store() must know to look. A failure before this line does not set
    // it.
    m_tried = true;
    const Result<Done> stored = co_await update.commit(m_rest, m_state);
    if (!stored)
        co_return stored.error();
    entry.storeKey = m_recordKey;
    co_return entry;
}

QCoro::Task<Result<MoneyEntry>> MoneyEntryStoring::store(MoneyEntry entry)
{
    // Once stored, the object answers with that first record, whatever entry it is given now.
    if (m_stored) {
        const MoneyEntry stored = *m_stored;
        co_return stored;
    }
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    // The first call ties the object to its shop. The keys and any earlier try belong there, so
    // going on after a change of shop could book the same entry in both.
    if (m_node.isEmpty())
        m_node = m_state.activeDatabaseId();
    else if (m_node != m_state.activeDatabaseId())
        co_return failure(u"SESSION_CHANGED"_s, u"La session a changé : recommencez la saisie."_s);
    const std::optional<Money> amount = parseAmount(entry.amount);
    if (!amount)
        co_return failure(u"INVALID_AMOUNT"_s, u"Entrez un montant valide"_s);
    // The amount is rewritten in its stored form before attempt() copies it into the record and
    // the journal.
    entry.amount = amountText(*amount);
    entry.account.clear();

    // Both keys are made together, so testing one is enough. A later try writes to the same two
    // places and does not add a second entry.
    if (m_recordKey.isEmpty()) {
        m_recordKey = m_rest.newPushId();
        m_journalKey = m_rest.newPushId();
    }
    QCoro::Task<Result<MoneyEntry>> storing = storeOnce<MoneyEntry>(
        m_tried, [this] { return storedEntry(); }, [this, entry] { return attempt(entry); });
    const Result<MoneyEntry> done = co_await storing;
    // A failure leaves `m_stored` empty, so the object can be asked again.
    if (done)
        m_stored = done.value();
    co_return done;
}

QCoro::Task<Result<MoneyEntry>> updateMoneyEntry(RestClient& rest, const SignInState& state,
                                                 MoneySide side, MoneyEntry edited)
{
    const QString node = state.activeDatabaseId();
    if (!StoreAddress::isValidNodeId(node))
        co_return StoreAddress::noShop();
    if (!StoreAddress::isValidSegment(edited.storeKey))
        co_return gone(side);
    const std::optional<Money> amount = MoneyEntryStoring::parseAmount(edited.amount);
    if (!amount)
        co_return failure(u"INVALID_AMOUNT"_s, u"Entrez un montant valide"_s);
    edited.amount = MoneyEntryStoring::amountText(*amount);

    const MoneySideKeys& keys = keysOf(side);
    const QUrl url =
        StoreAddress::record(state.databaseBaseUrl(), node, keys.entries, edited.storeKey);
    const Result<RestReply> read = co_await rest.get(url, false);
    if (!read)
        co_return read.error();
    if (!read.value().isOk())
        co_return readFailed(side, read.value().status);
    const QJsonValue stored = read.value().json();
    // A record removed meanwhile reads as null. Without this check the single fields set below
    // could bring it back with parts missing.
    if (!stored.isObject())
        co_return gone(side);
    const Result<MoneyEntry> current = MoneyEntry::fromJson(side, stored);
    if (!current)
        co_return current.error();

    AtomicUpdate update;
    const QStringList record = {keys.entries, edited.storeKey};
    // Each field gets its own path under the record, so what is not listed below, such as the
    // account, keeps its stored value.
    const auto leaf = [&update, &record](const QString& key, const QJsonValue& value) {
        update.set(record + QStringList{key}, value);
    };
    leaf(keys.dateKey, edited.date);
    leaf(u"category"_s, edited.category);
    leaf(keys.partyKey, edited.party);
    leaf(u"paymentType"_s, edited.paymentType);
    leaf(u"amount"_s, edited.amount);
    leaf(u"referenceNo"_s, edited.referenceNo);
    leaf(u"note"_s, edited.note);
    // The time is made anew at each edit and not taken from the edited entry.
    leaf(u"time"_s, recordjson::timeField().second);
    const Result<Done> written = co_await update.commit(rest, state);
    if (!written)
        co_return written.error();
    // The account was not written, so the result reports the stored one in place of whatever the
    // caller passed.
    edited.account = current.value().account;
    co_return edited;
}

} // namespace tq
