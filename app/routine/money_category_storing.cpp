/*
 * Adds, edits and removes the categories of one money side, with the side given at construction
 * choosing the collections. add() and edit() read the categories again and pass the name through
 * nameRefusal(); a rename and a removal also read the side's entries and ask isInUse(). Entries
 * point to a category by its name, not by its key, which is why a name in use is locked. Nothing
 * read is kept between calls, and a failed read ends the call before its write.
 */
#include "routine/money_category_storing.h"

#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "core/text.h"
#include "model/record_json.h"
#include "routine/atomic_update.h"

#include <QJsonObject>

#include <optional>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kEmptyName = u"Entrez le nom de la catégorie"_s;
const QString kTaken = u"Le nom de la catégorie existe déjà"_s;
const QString kNotRenamed = u"Cette catégorie ne peut pas être modifiée"_s;

// The status stays 0 for refusals decided here; readFailed() passes on the one from the store's
// answer.
Error failure(const QString& code, const QString& message, int status = 0)
{
    return {code, message, status};
}

Error readFailed(const QString& what, int status)
{
    return failure(u"READ_FAILED"_s, u"Impossible de lire %1 (erreur %2)."_s.arg(what).arg(status),
                   status);
}

// Serves both for a key that cannot be an address segment and for a category that edit() no longer
// finds.
Error gone()
{
    return failure(u"NOT_FOUND"_s, u"Cette catégorie n'existe plus."_s);
}

// The records of a collection's answer, each with its key; a damaged one is left out.
template <typename T, typename Read> QList<T> recordsOf(const QJsonValue& answer, Read read)
{
    QList<T> records;
    // An answer that is not an object, such as null for an empty collection, turns into an empty
    // object here and so gives an empty list, not an error.
    const QJsonObject all = answer.toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        Result<T> record = read(it.value());
        if (!record)
            continue;
        // The key comes from the enclosing object, not from the record's value. nameRefusal() and
        // edit() recognise a category by it.
        record.value().storeKey = it.key();
        records.append(std::move(record).value());
    }
    return records;
}

} // namespace

MoneyCategoryStoring::MoneyCategoryStoring(RestClient& rest, const SignInState& state,
                                           MoneySide side)
    : m_rest(rest)
    , m_state(state)
    , m_side(side)
{
}

QString MoneyCategoryStoring::nameRefusal(const QString& name,
                                          const QList<MoneyCategory>& categories,
                                          const QString& ownKey)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return kEmptyName;
    // Both sides of the comparison are trimmed and reduced to their duplicate key, so spellings
    // that share a key count as one name.
    const QString key = text::duplicateKey(trimmed);
    for (const MoneyCategory& category : categories) {
        // With an empty `ownKey`, as from add(), every category is compared. edit() passes its own
        // key, so a new spelling of the same name does not clash with the record being edited.
        if (!ownKey.isEmpty() && category.storeKey == ownKey)
            continue;
        if (text::duplicateKey(category.categoryName.trimmed()) == key)
            return kTaken;
    }
    return {};
}

// Blanks around a name do not hide a use: an entry stored with " Loyer " still counts for "Loyer".
// An empty list of entries means the category is free.
bool MoneyCategoryStoring::isInUse(const QList<MoneyEntry>& entries, const QString& category)
{
    const QString key = text::duplicateKey(category.trimmed());
    for (const MoneyEntry& entry : entries) {
        if (text::duplicateKey(entry.category.trimmed()) == key)
            return true;
    }
    return false;
}

QCoro::Task<Result<QList<MoneyCategory>>> MoneyCategoryStoring::readCategories()
{
    // The side is copied so that the lambda below carries the value and needs no `this`.
    const MoneySide side = m_side;
    const QUrl url = StoreAddress::collection(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                              keysOf(side).categories);
    const Result<RestReply> read = co_await m_rest.get(url, false);
    // A request that fails outright keeps its own error, and an answer with a bad status becomes
    // READ_FAILED. Neither may pass as an empty list, which would let a duplicate name through.
    if (!read)
        co_return read.error();
    if (!read.value().isOk())
        co_return readFailed(u"les catégories"_s, read.value().status);
    co_return recordsOf<MoneyCategory>(read.value().json(), [side](const QJsonValue& json) {
        return MoneyCategory::fromJson(side, json);
    });
}

// This fetches the side's whole collection, so edit() calls it just for a changed name, after the
// duplicate check. An empty list from here reads as "not in use", so errors must reach the caller.
QCoro::Task<Result<QList<MoneyEntry>>> MoneyCategoryStoring::readEntries()
{
    const MoneySide side = m_side;
    const QUrl url = StoreAddress::collection(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                              keysOf(side).entries);
    const Result<RestReply> read = co_await m_rest.get(url, false);
    if (!read)
        co_return read.error();
    if (!read.value().isOk())
        co_return readFailed(side == MoneySide::Expense ? u"les dépenses"_s : u"les revenus"_s,
                             read.value().status);
    co_return recordsOf<MoneyEntry>(read.value().json(), [side](const QJsonValue& json) {
        return MoneyEntry::fromJson(side, json);
    });
}

QCoro::Task<Result<MoneyCategory>> MoneyCategoryStoring::add(QString name, QString description)
{
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    // Blank names stop here, before any read. What nameRefusal() can still refuse below is a taken
    // name, so DUPLICATE_NAME is the right code for it.
    if (name.trimmed().isEmpty())
        co_return failure(u"EMPTY_NAME"_s, kEmptyName);
    const Result<QList<MoneyCategory>> stored = co_await readCategories();
    if (!stored)
        co_return stored.error();
    const QString refusal = nameRefusal(name, stored.value());
    if (!refusal.isEmpty())
        co_return failure(u"DUPLICATE_NAME"_s, refusal);

    // The key stays empty until the store has chosen one.
    MoneyCategory category{name.trimmed(), description, {}};
    const QUrl url = StoreAddress::collection(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                              keysOf(m_side).categories);
    const QJsonValue body = category.toJson();
    const Result<RestReply> posted = co_await m_rest.post(url, body);
    if (!posted)
        co_return posted.error();
    if (!posted.value().isOk())
        co_return refusedWrite(posted.value().status);
    // The `name` in the answer to a post is the new record's key, not the category's name. The
    // caller needs it to edit or remove the category later.
    category.storeKey = posted.value().json().toObject().value(u"name"_s).toString();
    co_return category;
}

QCoro::Task<Result<MoneyCategory>> MoneyCategoryStoring::edit(MoneyCategory category, QString name,
                                                              QString description)
{
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    // The key becomes part of the path written below, so it must be a valid segment before
    // anything else happens.
    if (!StoreAddress::isValidSegment(category.storeKey))
        co_return gone();
    if (name.trimmed().isEmpty())
        co_return failure(u"EMPTY_NAME"_s, kEmptyName);
    const Result<QList<MoneyCategory>> stored = co_await readCategories();
    if (!stored)
        co_return stored.error();
    // Being optional, this tells a category that is missing from one stored with an empty name.
    // The stored name is used because the caller's copy may be older than a rename made elsewhere.
    std::optional<QString> storedName;
    for (const MoneyCategory& other : stored.value()) {
        if (other.storeKey == category.storeKey)
            storedName = other.categoryName;
    }
    if (!storedName)
        co_return gone();
    // An unchanged name needs no check, even where an older record shares its key.
    if (name.trimmed() != *storedName) {
        // The comparison above is exact, so turning "Loyer" into "loyer" is already a rename and
        // has to pass both checks.
        const QString refusal = nameRefusal(name, stored.value(), category.storeKey);
        if (!refusal.isEmpty())
            co_return failure(u"DUPLICATE_NAME"_s, refusal);
        // A booked record names the category: a new name would leave it naming none.
        const Result<QList<MoneyEntry>> entries = co_await readEntries();
        if (!entries)
            co_return entries.error();
        // The question is about the stored name, since that is the one booked entries carry.
        if (isInUse(entries.value(), *storedName))
            co_return failure(u"IN_USE"_s, kNotRenamed);
    }

    // The name and description are set as two separate paths under the record, so its other fields
    // keep their values. Both go in one commit, so neither changes without the other.
    AtomicUpdate update;
    const QStringList record = {keysOf(m_side).categories, category.storeKey};
    category.categoryName = name.trimmed();
    category.categoryDescription = description;
    update.set(record + QStringList{u"categoryName"_s}, category.categoryName);
    update.set(record + QStringList{u"categoryDescription"_s}, category.categoryDescription);
    const Result<Done> written = co_await update.commit(m_rest, m_state);
    if (!written)
        co_return written.error();
    co_return category;
}

// Writes nothing, so it can be asked on its own; remove() runs it again in any case.
QCoro::Task<Result<Done>> MoneyCategoryStoring::checkRemovable(MoneyCategory category)
{
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    if (!StoreAddress::isValidSegment(category.storeKey))
        co_return gone();
    const Result<QList<MoneyEntry>> entries = co_await readEntries();
    if (!entries)
        co_return entries.error();
    // The name compared is the one in `category`, so the caller must pass the category under its
    // current name.
    if (isInUse(entries.value(), category.categoryName))
        co_return failure(u"IN_USE"_s, m_side == MoneySide::Expense
                                           ? u"Cette catégorie ne peut pas être supprimée"_s
                                           : u"Cette catégorie ne peut pas être supprimé"_s);
    co_return Done{};
}

QCoro::Task<Result<Done>> MoneyCategoryStoring::remove(MoneyCategory category)
{
    // This runs right before the deletion, so an entry booked since an earlier check still blocks
    // it.
    const Result<Done> removable = co_await checkRemovable(category);
    if (!removable)
        co_return removable.error();
    // checkRemovable() has already validated the shop id and the key, so both can go into the
    // address.
    const QUrl url = StoreAddress::record(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                          keysOf(m_side).categories, category.storeKey);
    const Result<RestReply> removed = co_await m_rest.remove(url);
    if (!removed)
        co_return removed.error();
    if (!removed.value().isOk())
        co_return refusedWrite(removed.value().status);
    co_return Done{};
}

} // namespace tq
