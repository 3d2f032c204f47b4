/*
 * Moves the invoice counters and the running balance of a shop's profile, and writes its cash
 * journal, while other tills may be doing the same. A counter is read with its etag and written
 * back on condition that the etag still holds; when it does not, the loop reads again. The balance
 * moves instead by an increment that travels in one AtomicUpdate with the journal entry.
 * prepareDailyTransaction() only fills an update its caller must commit, while
 * postDailyTransaction() also commits it. No figure is kept between calls: each call starts from
 * what the store holds.
 */
#include "routine/store_routines.h"

#include "cloud/http_exchange.h"
#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "model/personal_information_model.h"
#include "model/record_json.h"
#include "routine/atomic_update.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// These are names as the store holds them, spaces included. Both the addresses and the paths
// inside an update are built from them, so changing one points the code at other data.
const QString kProfile = u"Personal Information"_s;
const QString kBalance = u"remainingShopBalance"_s;
const QString kJournal = u"Daily Transaction"_s;

// Conditional writes that keep meeting another till's change give up after this many tries.
constexpr int kConditionalAttempts = 16;
// Journal updates that surely did not reach the store are sent again this many times.
constexpr int kJournalAttempts = 3;
// A counter write whose answer never came may have taken its number: after this many such
// writes the reservation gives up rather than skip one number after another.
constexpr int kUnansweredCounterWrites = 2;

Error noProfile()
{
    return {u"NO_PROFILE"_s,
            u"Le profil de la boutique n’est pas encore enregistré : complétez-le avant "
            u"d’enregistrer une opération."_s,
            0};
}

// The status goes into the text and into the error's last field; errors that stem from no refused
// answer put 0 there.
Error readFailed(int status)
{
    return {u"READ_FAILED"_s,
            u"Impossible de lire le profil de la boutique (erreur %1)."_s.arg(status), status};
}

// A full disk gets its own error, so that the user learns the cause instead of a bare number.
Error writeFailed(int status)
{
    if (status == kDiskFullStatus)
        return diskFullError();
    return {u"WRITE_FAILED"_s,
            u"Le profil de la boutique n’a pas pu être mis à jour (erreur %1)."_s.arg(status),
            status};
}

Error busy()
{
    return {u"BUSY"_s,
            u"D’autres caisses modifient la boutique en même temps : réessayez dans un "
            u"instant."_s,
            0};
}

Error connectionLost()
{
    return {u"CONNECTION_LOST"_s,
            u"La connexion a été perdue : rien n’a été enregistré. Réessayez."_s, 0};
}

// Also given for a key that is not one of the invoice counters, before any request is sent.
Error unreadableCounter(const QString& key)
{
    return {u"INVALID_RECORD"_s,
            u"Le compteur « %1 » du profil de la boutique est illisible."_s.arg(key), 0};
}

} // namespace

StoreRoutines::StoreRoutines(RestClient& rest, const SignInState& state)
    : m_rest(rest)
    , m_state(state)
{
}

// The key ends up in the address of a write, so this list keeps the counter routines away from the
// other profile fields, such as the balance.
bool StoreRoutines::isInvoiceCounterKey(const QString& key)
{
    return key == u"saleInvoiceCounter"_s || key == u"purchaseInvoiceCounter"_s ||
           key == u"dueInvoiceCounter"_s;
}

QCoro::Task<Result<bool>> StoreRoutines::profileExists()
{
    // A shallow read brings the keys without what lies below them, which is enough to tell whether
    // anything is there. A missing node answers with JSON null and not with an error status.
    const StoreAddress::Query query = {{u"shallow"_s, true}};
    const QUrl url = StoreAddress::collection(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                              kProfile, query);
    const Result<RestReply> reply = co_await m_rest.get(url);
    if (!reply)
        co_return reply.error();
    if (!reply.value().isOk())
        co_return readFailed(reply.value().status);
    co_return !reply.value().json().isNull();
}

QCoro::Task<Result<StoreRoutines::StoredCounter>> StoreRoutines::readCounter(QUrl url,
                                                                             QString counterKey)
{
    // The true asks for the etag along with the value; the conditional writes of the callers
    // depend on it.
    const Result<RestReply> read = co_await m_rest.get(url, true);
    if (!read)
        co_return read.error();
    if (!read.value().isOk())
        co_return readFailed(read.value().status);
    const QJsonValue stored = read.value().json();
    // A null may mean a missing counter or a missing profile, so a second request tells them
    // apart. The etag read with the null is handed on, which makes the very first write of a
    // counter conditional too.
    if (stored.isNull()) {
        const Result<bool> exists = co_await profileExists();
        if (!exists)
            co_return exists.error();
        if (!exists.value())
            co_return noProfile();
        co_return StoredCounter{std::nullopt, read.value().etag};
    }
    // A counter that is present but unreadable is an error. Taking it as missing would start again
    // from 1 and give out numbers already used.
    if (!recordjson::isWholeNumber(stored))
        co_return unreadableCounter(counterKey);
    co_return StoredCounter{stored.toInteger(), read.value().etag};
}

// The stored counter is the next free number, not the last one used. If it holds 41, the routine
// writes 42 and returns 41; with no counter yet, it writes 2 and returns 1.
QCoro::Task<Result<qint64>> StoreRoutines::reserveInvoiceNumber(QString counterKey)
{
    if (!isInvoiceCounterKey(counterKey))
        co_return unreadableCounter(counterKey);
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    const QUrl url = StoreAddress::record(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                          kProfile, counterKey);
    // Counts over the whole loop and is not reset, so two lost answers end the reservation even
    // when another till's change came between them.
    int unanswered = 0;
    for (int attempt = 0; attempt < kConditionalAttempts; ++attempt) {
        const Result<StoredCounter> read = co_await readCounter(url, counterKey);
        if (!read)
            co_return read.error();
        // A profile without the counter starts from 1.
        const qint64 current = read.value().number.value_or(1);

        const QJsonValue next = current + 1;
        const std::optional<QByteArray> etag = read.value().etag;
        const Result<RestReply> written = co_await m_rest.put(url, next, etag);
        // An answer that never came may hide a write that took place: the number is then
        // left unused, and the next try starts from what the store holds. While answers keep
        // getting lost, each try would skip one more number.
        if (!written) {
            // Only a lost answer may hide a write; any other failure sent nothing.
            if (written.error().code != networkError().code)
                co_return written.error();
            // Suppose the write of 42 got no answer. If it took place, the next read finds 42 and
            // number 41 stays unused; if it did not, the next read finds 41 again. Both cases are
            // sound, so one more try is allowed.
            if (++unanswered >= kUnansweredCounterWrites)
                co_return connectionLost();
            continue;
        }
        // Status 412 says that the etag no longer matches: another till wrote first and this write
        // changed nothing. The next round reads the new value and its new etag.
        if (written.value().status == 412)
            continue;
        if (!written.value().isOk())
            co_return writeFailed(written.value().status);
        co_return current;
    }
    co_return busy();
}

QCoro::Task<Result<Done>> StoreRoutines::updateInvoice(qint64 counter, QString counterKey)
{
    if (!isInvoiceCounterKey(counterKey))
        co_return unreadableCounter(counterKey);
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    const QUrl url = StoreAddress::record(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                          kProfile, counterKey);
    // `counter` is a number already used. For 41 the target is 42: a stored 42 or 50 ends at once
    // without a write, while a stored 40 or a missing counter is set to 42.
    const qint64 target = counter + 1;
    for (int attempt = 0; attempt < kConditionalAttempts; ++attempt) {
        const Result<StoredCounter> read = co_await readCounter(url, counterKey);
        if (!read)
            co_return read.error();
        const std::optional<qint64> stored = read.value().number;
        if (stored && *stored >= target)
            co_return Done{};

        const QJsonValue next = target;
        const std::optional<QByteArray> etag = read.value().etag;
        const Result<RestReply> written = co_await m_rest.put(url, next, etag);
        // A lost answer needs no count here, unlike in reserveInvoiceNumber(). If the write did
        // take place, the next read finds the target reached and ends with success, and no number
        // is skipped. A failed read, by contrast, ends the routine at once.
        if (!written || written.value().status == 412)
            continue;
        if (!written.value().isOk())
            co_return writeFailed(written.value().status);
        co_return Done{};
    }
    co_return busy();
}

// Reads the whole profile and not the balance alone, so that a missing or unreadable profile stops
// the entry before anything is written. It may itself write, but only to turn a balance into a
// whole number.
QCoro::Task<Result<qint64>> StoreRoutines::readBalance()
{
    const QUrl profileUrl =
        StoreAddress::collection(m_state.databaseBaseUrl(), m_state.activeDatabaseId(), kProfile);
    const QUrl balanceUrl = StoreAddress::record(m_state.databaseBaseUrl(),
                                                 m_state.activeDatabaseId(), kProfile, kBalance);
    for (int attempt = 0; attempt < kConditionalAttempts; ++attempt) {
        const Result<RestReply> read = co_await m_rest.get(profileUrl);
        if (!read)
            co_return read.error();
        if (!read.value().isOk())
            co_return readFailed(read.value().status);
        const QJsonValue body = read.value().json();
        if (body.isNull())
            co_return noProfile();
        const Result<PersonalInformationModel> profile = PersonalInformationModel::fromJson(body);
        if (!profile)
            co_return profile.error();
        const QJsonValue stored = body.toObject().value(kBalance);
        if (stored.isUndefined() || recordjson::isWholeNumber(stored))
            co_return profile.value().remainingShopBalance;

        // A text or a fraction cannot take a server-side increment (a text would be replaced
        // by the movement alone): it is first rewritten as the whole number it reads as,
        // unless another till changed it meanwhile.
        const Result<RestReply> field = co_await m_rest.get(balanceUrl, true);
        if (!field)
            co_return field.error();
        if (!field.value().isOk())
            co_return readFailed(field.value().status);
        // The profile and the field are read at two different moments, and the whole number to
        // write comes from the first. If the profile said "1500" and the field now says "1700",
        // writing 1500 would lose 200, so everything is read again.
        if (field.value().json() != stored)
            continue;
        const QJsonValue whole = profile.value().remainingShopBalance;
        const std::optional<QByteArray> etag = field.value().etag;
        const Result<RestReply> written = co_await m_rest.put(balanceUrl, whole, etag);
        // After a lost answer the next round settles the matter: it finds either a whole number,
        // and returns it, or the old value, and rewrites it.
        if (!written || written.value().status == 412)
            continue;
        if (!written.value().isOk())
            co_return writeFailed(written.value().status);
        co_return profile.value().remainingShopBalance;
    }
    co_return busy();
}

QCoro::Task<Result<DailyTransactionModel>>
StoreRoutines::prepareDailyTransaction(AtomicUpdate& update, DailyTransactionModel entry,
                                       QString entryKey)
{
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    const Result<qint64> balance = co_await readBalance();
    if (!balance)
        co_return balance.error();
    // The balance moves in whole francs; the entry's running balance moves as it does.
    const qint64 movement = entry.movement().toWhole(Rounding::HalfAwayFromZero);
    // With a balance of 10000 and a movement of -250.5, the movement rounds to -251, the entry
    // shows 9749 and the increment is -251. Using the rounded figure in both places keeps the
    // journal and the balance in step.
    entry.remainingBalance = Money::fromWhole(balance.value() + movement);
    entry.storeKey = entryKey;
    // The update receives the JSON made at this point, so the running balance has to be set on the
    // entry first; a later change to the entry would not be stored.
    update.set({kJournal, entryKey}, entry.toJson());
    // The movement is sent and not the total worked out above, so that what another till adds
    // between the read and the commit is kept.
    update.increment({kProfile, kBalance}, movement);
    // The journal entry serves as witness because its key belongs to this one movement, whereas
    // the balance is also changed by others.
    update.setWitness({kJournal, entryKey});
    co_return entry;
}

QCoro::Task<Result<DailyTransactionModel>>
StoreRoutines::postDailyTransaction(DailyTransactionModel entry)
{
    // Made once, outside the loop: a new key for each try could leave two entries for one
    // movement.
    const QString key = m_rest.newPushId();
    // The variable needs a value, but this one is not returned: the loop runs out only after
    // NOT_STORED failures, and each of them replaces it.
    Error last = StoreAddress::noShop();
    for (int attempt = 0; attempt < kJournalAttempts; ++attempt) {
        // Each try starts from an empty update and the untouched entry. The increment is thus held
        // once, and the running balance takes in what other tills moved since the last try.
        AtomicUpdate update;
        Result<DailyTransactionModel> prepared =
            co_await prepareDailyTransaction(update, entry, key);
        if (!prepared)
            co_return prepared.error();
        const Result<Done> stored = co_await update.commit(m_rest, m_state);
        if (stored)
            co_return prepared;
        // Only NOT_STORED makes another try harmless. After any other failure the update might
        // already be in the store, and sending a movement of 500 again would then move the balance
        // by 1000.
        if (stored.error().code != u"NOT_STORED"_s)
            co_return stored.error();
        last = stored.error();
    }
    co_return last;
}

} // namespace tq
