/*
 * Reads the catalogue collections of the node in use, adds new entries to them and edits stored
 * products. An add reads its whole collection, compares duplicate keys with takes(), and only then
 * hands the record to post(), which gives back the new store key. An edit runs in two steps:
 * updateProduct() patches plain fields, then writeSerials() merges serial changes into the stored
 * list under an etag. Failures travel as Error values in the Result, and the forms tell a taken
 * name or code apart by the error code.
 */
#include "repository/product_repo.h"

#include "cloud/rest_client.h"
#include "cloud/store_address.h"
#include "core/text.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

using collectionread::readCollection;

namespace {

// Both the writes and whatOf() use this name, so the error text follows the collection addressed.
const QString kProducts = u"Products"_s;
// These codes are what isDuplicateName() and isDuplicateCode() compare; the message text plays no
// part, so it can change freely.
const QString kDuplicateName = u"DUPLICATE_NAME"_s;
const QString kDuplicateCode = u"DUPLICATE_CODE"_s;
const QString kSerialNumber = u"serialNumber"_s;

// Another till keeps changing the serial numbers: give up after this many tries.
constexpr int kSerialAttempts = 8;

// Status 0 because this refusal comes from a local comparison, not from an answer of the store.
Error duplicate(const QString& code, const QString& message)
{
    return {code, message, 0};
}

// Turns the status of a refused write into an Error. A full disk and 401 get their own texts,
// since the user can act on them; other statuses share one text that shows the number.
Error writeFailed(const QString& what, int status)
{
    if (status == kDiskFullStatus)
        return diskFullError();
    if (status == 401)
        return {u"PERMISSION_DENIED"_s,
                u"Accès refusé à %1 : reconnectez-vous ou demandez l’accès au propriétaire."_s.arg(
                    what),
                status};
    return {u"WRITE_FAILED"_s, u"Impossible d’enregistrer %1 (erreur %2)."_s.arg(what).arg(status),
            status};
}

// Serves both for a store key that cannot be valid and for one that the fresh read no longer
// holds.
Error productGone()
{
    return {u"NOT_FOUND"_s, u"Ce produit n’existe plus : un autre poste l’a supprimé."_s, 0};
}

// Whether a record already has this key. `key` must have gone through text::duplicateKey()
// beforehand, because only the stored side is converted here; a raw name could miss its match.
// `name` picks the field to compare, so one function serves names and product codes alike.
template <typename T, typename Name>
bool takes(const QList<T>& records, const QString& key, Name name)
{
    for (const T& record : records) {
        if (text::duplicateKey(name(record)) == key)
            return true;
    }
    return false;
}

// What a collection write is called in its error text.
QString whatOf(const QString& collection)
{
    if (collection == kProducts)
        return u"le produit"_s;
    if (collection == u"Categories"_s)
        return u"la catégorie"_s;
    if (collection == u"Brands"_s)
        return u"la marque"_s;
    // Any collection not tested above is called a unit, so a new collection needs its own branch.
    return u"l’unité"_s;
}

} // namespace

// Keeps references, not copies: `rest` and `state` must outlive this object and its running tasks.
// Each call thereby sees the node that is active at that time.
ProductRepo::ProductRepo(RestClient& rest, const SignInState& state)
    : m_rest(rest)
    , m_state(state)
{
}

// The add and update methods rely on this read too, so a failure here stops them before they
// write. `what` is the wording for error texts, while `collection` is the name in the store.
QCoro::Task<Result<RecordList<ProductModel>>> ProductRepo::getAllProduct()
{
    const QString collection = u"Products"_s;
    const QString what = u"les produits"_s;
    Result<RecordList<ProductModel>> list =
        co_await readCollection<ProductModel>(m_rest, m_state, collection, what);
    co_return list;
}

QCoro::Task<Result<RecordList<CategoryModel>>> ProductRepo::getAllCategory()
{
    const QString collection = u"Categories"_s;
    const QString what = u"les catégories"_s;
    Result<RecordList<CategoryModel>> list =
        co_await readCollection<CategoryModel>(m_rest, m_state, collection, what);
    co_return list;
}

QCoro::Task<Result<RecordList<BrandsModel>>> ProductRepo::getAllBrands()
{
    const QString collection = u"Brands"_s;
    const QString what = u"les marques"_s;
    Result<RecordList<BrandsModel>> list =
        co_await readCollection<BrandsModel>(m_rest, m_state, collection, what);
    co_return list;
}

QCoro::Task<Result<RecordList<UnitModel>>> ProductRepo::getAllUnits()
{
    const QString collection = u"Units"_s;
    const QString what = u"les unités"_s;
    Result<RecordList<UnitModel>> list =
        co_await readCollection<UnitModel>(m_rest, m_state, collection, what);
    co_return list;
}

bool ProductRepo::isDuplicateName(const Error& error)
{
    return error.code == kDuplicateName;
}

bool ProductRepo::isDuplicateCode(const Error& error)
{
    return error.code == kDuplicateCode;
}

// Lower-casing comes first, so "SN1" and "sn1" reach duplicateKey() as the same text and give the
// same key.
QString ProductRepo::serialKey(const QString& serial)
{
    return text::duplicateKey(serial.toLower());
}

// Removals run first, so a serial retyped in another case can replace its old form: the old text
// is gone before the new one is tested. With stored A1, B2, removed A1 and added b2, C3, the
// result is B2, C3: b2 has the key of B2 and is skipped.
QStringList ProductRepo::mergedSerials(QStringList stored, const QStringList& added,
                                       const QStringList& removed)
{
    for (const QString& serial : removed)
        stored.removeOne(serial);
    for (const QString& serial : added) {
        // Tested against the growing list, so a serial typed twice in one edit is added once.
        const QString key = serialKey(serial);
        const bool held = std::any_of(stored.cbegin(), stored.cend(),
                                      [&key](const QString& s) { return serialKey(s) == key; });
        if (!held)
            stored.append(serial);
    }
    return stored;
}

// Sends one new record and gives back the key the store made for it. The parameters are taken by
// value because the coroutine is suspended during the request and a caller's temporary could be
// gone by then. It checks no duplicates; the add methods do that first.
QCoro::Task<Result<QString>> ProductRepo::post(QString collection, QJsonObject record)
{
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    const QUrl url =
        StoreAddress::collection(m_state.databaseBaseUrl(), m_state.activeDatabaseId(), collection);
    const Result<RestReply> reply = co_await m_rest.post(url, record);
    if (!reply)
        co_return reply.error();
    if (!reply.value().isOk())
        co_return writeFailed(whatOf(collection), reply.value().status);
    // The store answers a POST with an object whose "name" is the generated key, not the name of
    // the record.
    const QString key = reply.value().json().toObject().value(u"name"_s).toString();
    co_return key;
}

QCoro::Task<Result<QString>> ProductRepo::addProduct(ProductModel product)
{
    const Result<RecordList<ProductModel>> stored = co_await getAllProduct();
    if (!stored)
        co_return stored.error();
    // The name is tested before the code, so a product that clashes on both is reported as a
    // duplicate name.
    const QList<ProductModel>& products = stored.value().records;
    if (takes(products, text::duplicateKey(product.productName),
              [](const ProductModel& p) { return p.productName; }))
        co_return duplicate(kDuplicateName, u"Le nom du produit existe déjà."_s);
    if (takes(products, text::duplicateKey(product.productCode),
              [](const ProductModel& p) { return p.productCode; }))
        co_return duplicate(kDuplicateCode, u"Nom du produit already exist."_s);
    Result<QString> key = co_await post(kProducts, product.toJson());
    co_return key;
}

QCoro::Task<Result<QString>> ProductRepo::addCategory(CategoryModel category)
{
    const Result<RecordList<CategoryModel>> stored = co_await getAllCategory();
    if (!stored)
        co_return stored.error();
    if (takes(stored.value().records, text::duplicateKey(category.categoryName),
              [](const CategoryModel& c) { return c.categoryName; }))
        co_return duplicate(kDuplicateName, u"La catégorie existe déjà"_s);
    Result<QString> key = co_await post(u"Categories"_s, category.toJson());
    co_return key;
}

QCoro::Task<Result<QString>> ProductRepo::addBrand(BrandsModel brand)
{
    const Result<RecordList<BrandsModel>> stored = co_await getAllBrands();
    if (!stored)
        co_return stored.error();
    if (takes(stored.value().records, text::duplicateKey(brand.brandName),
              [](const BrandsModel& b) { return b.brandName; }))
        co_return duplicate(kDuplicateName, u"La marque existe déjà."_s);
    Result<QString> key = co_await post(u"Brands"_s, brand.toJson());
    co_return key;
}

// `takenKeys` must hold duplicate keys, not unit names as typed, since they are compared directly
// with the key of the new unit.
QCoro::Task<Result<QString>> ProductRepo::addUnit(UnitModel unit, QStringList takenKeys)
{
    const Result<RecordList<UnitModel>> stored = co_await getAllUnits();
    if (!stored)
        co_return stored.error();
    const QString key = text::duplicateKey(unit.unitName);
    if (takenKeys.contains(key) ||
        takes(stored.value().records, key, [](const UnitModel& u) { return u.unitName; }))
        co_return duplicate(kDuplicateName, u"L'unité existe déjà."_s);
    Result<QString> added = co_await post(u"Units"_s, unit.toJson());
    co_return added;
}

// Checks the edit against a fresh read, patches the fields, then changes the serials. The two
// writes are separate: when the serials fail, the fields are already stored, and sending the same
// edit again simply sets them to the same values.
QCoro::Task<Result<Done>> ProductRepo::updateProduct(ProductEdit edit)
{
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    // The key becomes part of the record's address, so it is checked before any request.
    if (!StoreAddress::isValidSegment(edit.storeKey))
        co_return productGone();
    const Result<RecordList<ProductModel>> stored = co_await getAllProduct();
    if (!stored)
        co_return stored.error();
    const QList<ProductModel>& products = stored.value().records;
    const bool present =
        std::any_of(products.cbegin(), products.cend(),
                    [&edit](const ProductModel& p) { return p.storeKey == edit.storeKey; });
    // A patch into a record that is gone would leave a product made of a few keys only.
    if (!present)
        co_return productGone();

    QJsonObject patch;
    for (const auto& [key, value] : std::as_const(edit.fields))
        patch.insert(key, value);
    // Stock and serials are dropped even if the form sent them: a patch would put the form's old
    // values over what a sale wrote meanwhile. Serials go through writeSerials() instead.
    patch.remove(u"productStock"_s);
    patch.remove(kSerialNumber);
    if (patch.contains(u"productName"_s)) {
        const QString nameKey = text::duplicateKey(patch.value(u"productName"_s).toString());
        for (const ProductModel& other : products) {
            // The product itself is passed over, so it can keep its name or change only its
            // spelling.
            if (other.storeKey != edit.storeKey && text::duplicateKey(other.productName) == nameKey)
                co_return duplicate(kDuplicateName, u"Nom du produit existe déjà."_s);
        }
    }
    // Empty when only serials changed; the patch request is then left out.
    if (!patch.isEmpty()) {
        const QUrl url = StoreAddress::record(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                              kProducts, edit.storeKey);
        const Result<RestReply> reply = co_await m_rest.patch(url, patch);
        if (!reply)
            co_return reply.error();
        if (!reply.value().isOk())
            co_return writeFailed(whatOf(kProducts), reply.value().status);
    }
    if (edit.addedSerials.isEmpty() && edit.removedSerials.isEmpty())
        co_return Done{};
    Result<Done> serials =
        co_await writeSerials(edit.storeKey, edit.addedSerials, edit.removedSerials);
    co_return serials;
}

// Read, merge and conditional write, repeated while other tills get in between. Each round merges
// into the list just read, so a serial sold in the meantime does not come back unless this edit
// adds it.
QCoro::Task<Result<Done>> ProductRepo::writeSerials(QString storeKey, QStringList added,
                                                    QStringList removed)
{
    const QUrl url = StoreAddress::field(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                         kProducts, storeKey, kSerialNumber);
    const QString what = u"les numéros de série"_s;
    for (int attempt = 0; attempt < kSerialAttempts; ++attempt) {
        const Result<RestReply> read = co_await m_rest.get(url, true);
        if (!read)
            co_return read.error();
        if (!read.value().isOk())
            co_return collectionread::readFailed(what, read.value().status);
        // Null means that the product has no serials yet, and `stored` stays empty. Any other
        // value that is not an array ends in an error, so it is not overwritten.
        const QJsonValue value = read.value().json();
        QStringList stored;
        if (value.isArray()) {
            for (const QJsonValue& serial : value.toArray()) {
                if (serial.isString())
                    stored.append(serial.toString());
            }
        } else if (!value.isNull()) {
            co_return Error{u"INVALID_RECORD"_s,
                            u"Les numéros de série de ce produit sont illisibles."_s, 0};
        }
        const QStringList merged = mergedSerials(stored, added, removed);
        // Nothing left to change. This also settles a put whose answer was lost: if it was stored,
        // the next read already holds the merged list and the loop ends here.
        if (merged == stored)
            co_return Done{};
        // An empty list is no value: null removes the key, as a sale of the last one does.
        const QJsonValue body =
            merged.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonArray::fromStringList(merged);
        // The etag ties the put to the list read in this round. If another till has changed it
        // since, the store answers 412, Precondition Failed, and the next round starts from the
        // new list.
        const std::optional<QByteArray> etag = read.value().etag;
        const Result<RestReply> written = co_await m_rest.put(url, body, etag);
        // An answer that never came is checked by the next read, as is a change meanwhile.
        if (!written || written.value().status == 412)
            continue;
        if (!written.value().isOk())
            co_return writeFailed(what, written.value().status);
        co_return Done{};
    }
    // Reached after 8 rounds that each ended in a 412 or without an answer; other refusals return
    // at once.
    co_return Error{u"BUSY"_s,
                    u"D’autres caisses modifient ce produit en même temps : réessayez dans un "
                    u"instant."_s,
                    0};
}

} // namespace tq
