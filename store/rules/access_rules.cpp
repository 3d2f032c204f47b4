#include "rules/access_rules.h"

#include "engine/store_error.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tq::store {

namespace {

[[noreturn]] void refuse()
{
    throw StoreError(401, errors::kPermission);
}

std::string textAt(Snapshot& current, const Path& path)
{
    const auto value = current.leaf(path);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

Path rolePath(const std::string& account)
{
    return {kAdminPanel, kUserRole, account};
}

// The shop an account works on as a sub-user, from its role record.
std::string memberOf(Snapshot& current, const std::string& uid)
{
    Path path = rolePath(uid);
    path.push_back("databaseId");
    return textAt(current, path);
}

bool isRoleCollection(const Path& path)
{
    return path.size() >= 2 && path[0] == kAdminPanel && path[1] == kUserRole;
}

void checkRoleWrite(Snapshot& current, const std::string& uid, const Change& change)
{
    if (change.path.size() < 3)
        refuse(); // the whole collection is never written
    const std::string& account = change.path[2];
    const Path record = rolePath(account);
    Path idPath = record;
    idPath.push_back("databaseId");
    const std::string stored = textAt(current, idPath);
    const bool storedExists = current.exists(record);

    // The record as it will stand after the write.
    bool removed = false;
    std::string written;
    if (change.path.size() == 3) {
        removed = change.value.is_null();
        if (!removed && change.value.is_object()) {
            const auto it = change.value.find("databaseId");
            if (it != change.value.end() && it->is_string())
                written = it->get<std::string>();
        }
    } else if (change.path.size() == 4 && change.path[3] == "databaseId") {
        if (change.value.is_string())
            written = change.value.get<std::string>();
    } else {
        written = stored;
    }

    if (removed) {
        // The owner it names, or the sub-user itself giving up its access.
        if (stored == uid || account == uid)
            return;
        refuse();
    }
    if (written != uid)
        refuse();
    if (storedExists && stored != uid)
        refuse();
    // A role may only make a member of an account that has no shop of its own.
    if (!storedExists && current.exists({account}))
        refuse();
}

// The grants of a role, one bit per permission; every member of a shop holds kMember.
enum Grant : unsigned {
    kSale = 1u << 0,
    kParties = 1u << 1,
    kPurchase = 1u << 2,
    kProduct = 1u << 3,
    kProfileEdit = 1u << 4,
    kExpense = 1u << 5,
    kLossProfit = 1u << 6,
    kDueList = 1u << 7,
    kStock = 1u << 8,
    kReports = 1u << 9,
    kSalesList = 1u << 10,
    kPurchaseList = 1u << 11,
    kDailyTransaction = 1u << 12,
    kIncome = 1u << 13,
    kLedger = 1u << 14,
    kMember = 1u << 15,
};

struct FlagBit {
    const char* key;
    unsigned bit;
};

constexpr FlagBit kFlags[] = {
    {"salePermission", kSale},
    {"partiesPermission", kParties},
    {"purchasePermission", kPurchase},
    {"productPermission", kProduct},
    {"profileEditPermission", kProfileEdit},
    {"addExpensePermission", kExpense},
    {"lossProfitPermission", kLossProfit},
    {"dueListPermission", kDueList},
    {"stockPermission", kStock},
    {"reportsPermission", kReports},
    {"salesListPermission", kSalesList},
    {"purchaseListPermission", kPurchaseList},
    {"dailyTransActionPermission", kDailyTransaction},
    {"incomePermission", kIncome},
    {"ledgerPermission", kLedger},
};

struct FieldGrant {
    const char* field;
    unsigned grants;
};

// What a sub-user may do with one collection of its shop's node, by the grants of its role
// (the README's table of permissions says which screen needs each). Deletes and writes over a
// whole existing entry are granted to none beyond what is listed here.
struct CollectionGrants {
    const char* name;
    bool record = false;                 // one record (the profile), not a collection of entries
    unsigned read = 0;                   // the whole collection
    unsigned readEntry = 0;              // one entry read by its key
    unsigned create = 0;                 // a new entry, whole; for a record: the whole record
    unsigned anyField = 0;               // any field of an existing entry
    std::vector<FieldGrant> fields = {}; // these fields of an existing entry
    unsigned remove = 0;                 // an entry
};

constexpr unsigned kJournalWriters = kSale | kPurchase | kDueList | kExpense | kIncome;

// A list a product's form picks from (and adds to): read and added to by whoever fills one in.
CollectionGrants lookupList(const char* name)
{
    constexpr unsigned kProductForms = kSale | kPurchase | kProduct;
    return {.name = name, .read = kProductForms, .create = kProductForms};
}

const std::vector<CollectionGrants>& collectionGrants()
{
    static const std::vector<CollectionGrants> grants = {
        {.name = "Personal Information",
         .record = true,
         .read = kMember,
         .create = kProfileEdit,
         .fields = {{"remainingShopBalance", kJournalWriters},
                    {"saleInvoiceCounter", kSale},
                    {"purchaseInvoiceCounter", kPurchase},
                    {"dueInvoiceCounter", kDueList}}},
        {.name = "Products",
         .read = kSale | kPurchase | kProduct | kStock | kSalesList | kPurchaseList,
         .create = kSale | kPurchase | kProduct,
         .anyField = kProduct,
         .fields = {{"productStock", kSale | kPurchase}, {"serialNumber", kSale | kPurchase}}},
        lookupList("Categories"),
        lookupList("Brands"),
        lookupList("Units"),
        {.name = "Customers",
         .read = kMember,
         .create = kSale | kParties,
         .anyField = kParties,
         .fields = {{"due", kSale | kPurchase | kDueList}, {"remainedBalance", kDueList}},
         .remove = kParties},
        {.name = "Sales Transition",
         .read = kSalesList | kLossProfit | kLedger | kDueList,
         .create = kSale,
         .fields = {{"dueAmount", kDueList}, {"isPaid", kDueList}}},
        {.name = "Purchase Transition",
         .read = kPurchaseList | kLedger | kDueList,
         .create = kPurchase,
         .fields = {{"dueAmount", kDueList}, {"isPaid", kDueList}}},
        {.name = "Due Transaction", .read = kDueList, .create = kDueList},
        {.name = "Daily Transaction",
         .read = kDailyTransaction,
         .readEntry = kJournalWriters,
         .create = kJournalWriters},
        {.name = "Expense", .read = kExpense, .create = kExpense, .anyField = kExpense},
        {.name = "Expense Category",
         .read = kExpense,
         .create = kExpense,
         .anyField = kExpense,
         .remove = kExpense},
        {.name = "Income", .read = kIncome, .create = kIncome, .anyField = kIncome},
        {.name = "Income Category",
         .read = kIncome,
         .create = kIncome,
         .anyField = kIncome,
         .remove = kIncome},
    };
    return grants;
}

const CollectionGrants* grantsOf(const std::string& collection)
{
    for (const auto& grants : collectionGrants()) {
        if (collection == grants.name)
            return &grants;
    }
    return nullptr;
}

unsigned fieldGrants(const CollectionGrants& grants, const std::string& field)
{
    unsigned granted = grants.anyField;
    for (const auto& named : grants.fields) {
        if (field == named.field)
            granted |= named.grants;
    }
    return granted;
}

// The grants `uid` holds on `node` as a sub-user: none unless its role names that node.
unsigned memberGrants(Snapshot& current, const std::string& uid, const std::string& node)
{
    if (memberOf(current, uid) != node)
        return 0;
    unsigned granted = kMember;
    for (const auto& flag : kFlags) {
        Path path = rolePath(uid);
        path.push_back(flag.key);
        const auto value = current.leaf(path);
        if (value && value->is_boolean() && value->get<bool>())
            granted |= flag.bit;
    }
    return granted;
}

bool startsWith(const Path& path, const Path& prefix)
{
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// `value` with `replacement` at `relative` (null removes it, and the objects it leaves empty).
void setAt(Json& value, const Path& relative, std::size_t from, const Json& replacement)
{
    if (from == relative.size()) {
        value = replacement;
        return;
    }
    if (!value.is_object()) {
        if (replacement.is_null())
            return;
        value = Json::object();
    }
    Json& child = value[relative[from]];
    setAt(child, relative, from + 1, replacement);
    if (child.is_null() || (child.is_object() && child.empty()))
        value.erase(relative[from]);
}

// Whether `at` holds a value once every change of the request is made.
bool existsAfter(Snapshot& current, const std::vector<Change>& changes, const Path& at)
{
    Json value = current.exists(at) ? current.read(at) : Json();
    for (const auto& change : changes) {
        if (startsWith(at, change.path)) {
            const Json* inside = &change.value;
            for (std::size_t i = change.path.size(); i < at.size() && inside; ++i) {
                const auto it = inside->is_object() ? inside->find(at[i]) : inside->end();
                inside = inside->is_object() && it != inside->end() ? &*it : nullptr;
            }
            value = inside ? *inside : Json();
        } else if (startsWith(change.path, at)) {
            setAt(value, change.path, at.size(), change.value);
        }
    }
    return !value.is_null() && !(value.is_object() && value.empty());
}

void checkRecordWrite(Snapshot& current, const CollectionGrants& grants, unsigned granted,
                      const std::vector<Change>& changes, const Change& change)
{
    const Path record(change.path.begin(), change.path.begin() + 2);
    // The whole record, any of its fields included, but never deleted whole.
    if ((grants.create & granted) && existsAfter(current, changes, record))
        return;
    // A field of a record that is there.
    if (change.path.size() >= 3 && (fieldGrants(grants, change.path[2]) & granted) &&
        current.exists(record))
        return;
    refuse();
}

void checkEntryWrite(Snapshot& current, const CollectionGrants& grants, unsigned granted,
                     const std::vector<Change>& changes, const Change& change)
{
    if (change.path.size() < 3)
        refuse(); // a whole collection is the owner's
    const Path entry(change.path.begin(), change.path.begin() + 3);
    const bool before = current.exists(entry);
    const bool after = existsAfter(current, changes, entry);
    if (!after && (grants.remove & granted))
        return;
    if (!before && after && (grants.create & granted))
        return;
    if (change.path.size() >= 4 && (fieldGrants(grants, change.path[3]) & granted) && before)
        return;
    refuse();
}

void checkMemberWrite(Snapshot& current, unsigned granted, const std::vector<Change>& changes,
                      const Change& change)
{
    const Path& path = change.path;
    if (granted == 0 || path.size() < 2)
        refuse();
    const CollectionGrants* grants = grantsOf(path[1]);
    if (!grants)
        refuse();
    if (grants->record)
        checkRecordWrite(current, *grants, granted, changes, change);
    else
        checkEntryWrite(current, *grants, granted, changes, change);
}

void checkMemberRead(Snapshot& current, const std::string& uid, const Path& path)
{
    const unsigned granted = memberGrants(current, uid, path[0]);
    if (granted == 0 || path.size() < 2)
        refuse();
    const CollectionGrants* grants = grantsOf(path[1]);
    if (!grants)
        refuse();
    if (grants->read & granted)
        return;
    if (path.size() >= 3 && (grants->readEntry & granted))
        return;
    refuse();
}

void refuseIfExists(Snapshot& current, const Path& entry)
{
    if (current.exists(entry))
        refuse();
}

// Write-once entries sit at <node>/<collection>/<entry>.
void checkWriteOnce(Snapshot& current, const Change& change)
{
    const Path& path = change.path;
    if (path.size() >= 3) {
        if (!isWriteOnceCollection(path[1]))
            return;
        const Path entry(path.begin(), path.begin() + 3);
        if (path.size() > 3 || !change.value.is_null())
            refuseIfExists(current, entry);
        return;
    }
    if (!change.value.is_object())
        return;
    const auto checkCollection = [&](const Path& collection, const Json& entries) {
        if (!entries.is_object())
            return;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            Path entry = collection;
            entry.push_back(it.key());
            refuseIfExists(current, entry);
        }
    };
    if (path.size() == 2) {
        if (isWriteOnceCollection(path[1]))
            checkCollection(path, change.value);
        return;
    }
    for (auto it = change.value.begin(); it != change.value.end(); ++it) {
        if (isWriteOnceCollection(it.key()))
            checkCollection({path[0], it.key()}, it.value());
    }
}

} // namespace

bool isWriteOnceCollection(const std::string& name)
{
    return name == "Daily Transaction" || name == "Due Transaction";
}

void checkRead(Snapshot& current, const std::string& uid, const Path& path, const QuerySpec& query)
{
    if (uid.empty() || path.empty())
        refuse();
    if (path[0] != kAdminPanel) {
        if (uid != path[0])
            checkMemberRead(current, uid, path);
        return;
    }
    if (path.size() == 2 && isRoleCollection(path)) {
        // An owner lists its own sub-users by this query only.
        const bool ownList =
            query.order == QuerySpec::Order::Child && query.child == Path{"databaseId"} &&
            query.equalTo && query.equalTo->is_string() &&
            query.equalTo->get<std::string>() == uid && !query.startAt && !query.endAt;
        if (!ownList)
            refuse();
        return;
    }
    if (path.size() >= 3 && isRoleCollection(path)) {
        const std::string& account = path[2];
        if (account == uid || memberOf(current, account) == uid)
            return;
    }
    refuse();
}

void checkWrite(Snapshot& current, const std::string& uid, const std::vector<Change>& changes)
{
    if (uid.empty())
        refuse();
    // A request's changes mostly fall in one node: its role is read once for them all.
    std::optional<std::string> grantedNode;
    unsigned granted = 0;
    for (const auto& change : changes) {
        if (change.path.empty())
            refuse();
        if (change.path[0] == kAdminPanel) {
            if (!isRoleCollection(change.path))
                refuse();
            checkRoleWrite(current, uid, change);
            continue;
        }
        if (uid != change.path[0]) {
            if (grantedNode != change.path[0]) {
                grantedNode = change.path[0];
                granted = memberGrants(current, uid, change.path[0]);
            }
            checkMemberWrite(current, granted, changes, change);
        }
        checkWriteOnce(current, change);
    }
}

} // namespace tq::store
