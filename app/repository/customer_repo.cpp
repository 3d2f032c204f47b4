/*
 * Reads, adds, edits and deletes the parties of one collection that holds customers and suppliers
 * together, told apart by their type text. Reads go through collectionread, which leaves damaged
 * records out and counts them, while writes go to the REST client once the node in use is known to
 * be valid. Other tills write to the same collection, so each write first reads what is stored:
 * adding looks for a taken phone number, updating for a record that still exists, deleting for a
 * zero balance. Failures come back as errors with a code and a French text.
 */
#include "repository/customer_repo.h"

#include "core/money.h"
#include "core/text.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kCustomers = u"Customers"_s;
// Serves both as the query's value and in isSupplier's exact comparison, so it must stay equal to
// the text in stored records.
const QString kSupplierType = u"Fournisseur"_s;
const QString kDuplicatePhone = u"DUPLICATE_PHONE"_s;
// Conditional deletes that keep meeting another till's change give up after this many tries.
constexpr int kDeleteAttempts = 4;

Error badKey()
{
    return {u"INVALID_REQUEST"_s, u"Ce client ou fournisseur est introuvable."_s, 0};
}

} // namespace

using collectionread::readRecords;

CustomerRepo::CustomerRepo(RestClient& rest, const SignInState& state)
    : m_rest(rest)
    , m_state(state)
{
}

// An empty or unknown type is no supplier, so getAllBuyer keeps such a party.
bool CustomerRepo::isSupplier(const CustomerModel& party)
{
    return party.type == kSupplierType;
}

QCoro::Task<Result<RecordList<CustomerModel>>> CustomerRepo::getAllSupplier()
{
    const QString what = u"les fournisseurs"_s;
    const StoreAddress::Query query = {{u"orderBy"_s, u"type"_s}, {u"equalTo"_s, kSupplierType}};
    Result<RestReply> reply = co_await collectionread::fetch(m_rest, m_state, kCustomers, query);
    // A 400 means the store refused the filtered query, so everyone is read instead. A failed
    // request or another status is not retried.
    if (reply && reply.value().status == 400)
        reply = co_await collectionread::fetch(m_rest, m_state, kCustomers);
    if (!reply)
        co_return reply.error();
    if (!reply.value().isOk())
        co_return collectionread::readFailed(what, reply.value().status);
    // The filter is applied here too: the answer of the unfiltered fallback holds everyone.
    co_return readRecords<CustomerModel>(reply.value().json(), what, &CustomerRepo::isSupplier);
}

QCoro::Task<Result<RecordList<CustomerModel>>> CustomerRepo::getAllCustomer()
{
    const QString collection = kCustomers;
    const QString what = u"les clients"_s;
    Result<RecordList<CustomerModel>> list =
        co_await collectionread::readCollection<CustomerModel>(m_rest, m_state, collection, what);
    co_return list;
}

// The filter sees only records that decoded, so the skipped count can include damaged suppliers,
// while readable suppliers are dropped uncounted.
QCoro::Task<Result<RecordList<CustomerModel>>> CustomerRepo::getAllBuyer()
{
    const QString collection = kCustomers;
    const QString what = u"les clients"_s;
    Result<RecordList<CustomerModel>> list = co_await collectionread::readCollection<CustomerModel>(
        m_rest, m_state, collection, what,
        [](const CustomerModel& party) { return !isSupplier(party); });
    co_return list;
}

// Text that does not parse as an amount is not zero, which makes deleteCustomer refuse rather than
// lose an unknown balance.
bool CustomerRepo::isZeroDue(const QString& due)
{
    const std::optional<Money> amount = Money::parse(due.trimmed(), Money::Grammar::Stored);
    return amount && *amount == Money();
}

bool CustomerRepo::isDuplicatePhone(const Error& error)
{
    return error.code == kDuplicatePhone;
}

QCoro::Task<Result<QString>> CustomerRepo::addCustomer(CustomerModel party)
{
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    // The parties as they stand just before the write: another till may have added the same
    // number since the form opened.
    const Result<RecordList<CustomerModel>> stored = co_await getAllCustomer();
    if (!stored)
        co_return stored.error();
    // Both numbers go through duplicateKey, so they are compared in that form and not as typed.
    // Suppliers count too, since getAllCustomer does not filter.
    const QString phone = text::duplicateKey(party.phoneNumber);
    for (const CustomerModel& other : stored.value().records) {
        if (text::duplicateKey(other.phoneNumber) == phone)
            co_return Error{kDuplicatePhone, u"Le numéro de téléphone existe déjà"_s, 0};
    }
    const QUrl url =
        StoreAddress::collection(m_state.databaseBaseUrl(), m_state.activeDatabaseId(), kCustomers);
    const QJsonValue body = party.toJson();
    const Result<RestReply> reply = co_await m_rest.post(url, body);
    if (!reply)
        co_return reply.error();
    if (!reply.value().isOk())
        co_return refusedWrite(reply.value().status);
    // The store picks the new key and answers, for example, {"name":"-Nabc"}, which gives "-Nabc".
    // An answer without that text gives an empty key, not an error.
    const QString key = reply.value().json().toObject().value(u"name"_s).toString();
    co_return key;
}

QCoro::Task<Result<Done>> CustomerRepo::updateCustomer(QString key, CustomerModel party)
{
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    if (!StoreAddress::isValidSegment(key))
        co_return badKey();
    const QUrl url = StoreAddress::record(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                          kCustomers, key);
    // The PATCH changes the named fields alone, so the stored due stays as it is, even if another
    // till has just changed it.
    const QJsonValue body = QJsonObject{
        {u"customerName"_s, party.customerName},
        {u"phoneNumber"_s, party.phoneNumber},
        {u"type"_s, party.type},
        {u"emailAddress"_s, party.emailAddress},
        {u"customerAddress"_s, party.customerAddress},
        {u"profilePicture"_s, party.profilePicture},
    };
    // A PATCH would make a record anew from these six fields if another till removed it.
    const Result<RestReply> current = co_await m_rest.get(url, false);
    if (!current)
        co_return current.error();
    if (!current.value().isOk())
        co_return collectionread::readFailed(u"les clients"_s, current.value().status);
    // A missing record is answered with a success status and null, so the status check above does
    // not catch it.
    if (current.value().json().isNull())
        co_return Error{u"NOT_FOUND"_s, u"Ce client ou fournisseur n’existe plus."_s, 0};
    const Result<RestReply> reply = co_await m_rest.patch(url, body);
    if (!reply)
        co_return reply.error();
    if (!reply.value().isOk())
        co_return refusedWrite(reply.value().status);
    co_return Done{};
}

QCoro::Task<Result<Done>> CustomerRepo::deleteCustomer(QString key)
{
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    if (!StoreAddress::isValidSegment(key))
        co_return badKey();
    const QUrl url = StoreAddress::record(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                          kCustomers, key);
    // Each try reads the record afresh. With a 412 every time, tries 0 to 3 make four reads and
    // four removals, then BUSY is returned.
    for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
        const Result<RestReply> read = co_await m_rest.get(url, true);
        if (!read)
            co_return read.error();
        if (!read.value().isOk())
            co_return collectionread::readFailed(u"les clients"_s, read.value().status);
        const QJsonValue stored = read.value().json();
        // A record already gone is the result the caller wanted, so it counts as success.
        if (stored.isNull())
            co_return Done{};
        const QJsonValue due = stored.toObject().value(u"due"_s);
        // Only a text that parses to zero allows the delete: a missing due, or a JSON number 0, is
        // refused as well.
        if (!due.isString() || !isZeroDue(due.toString()))
            co_return Error{u"HAS_DUE"_s, u"Ce client a déjà dû"_s, 0};
        // The tag comes from the same answer as the due just checked, tying the removal to that
        // state of the record.
        const std::optional<QByteArray> etag = read.value().etag;
        const Result<RestReply> removed = co_await m_rest.remove(url, etag);
        if (!removed)
            co_return removed.error();
        // The record changed after it was read, so its due must be checked again: a debt added
        // meanwhile then ends in HAS_DUE.
        if (removed.value().status == 412)
            continue;
        if (!removed.value().isOk())
            co_return refusedWrite(removed.value().status);
        co_return Done{};
    }
    co_return Error{u"BUSY"_s,
                    u"D’autres caisses modifient ce client en même temps : réessayez dans un "
                    u"instant."_s,
                    0};
}

} // namespace tq
