#include "rules/access_rules.h"

#include "engine/store_error.h"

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

bool mayUseNode(Snapshot& current, const std::string& uid, const std::string& node)
{
    return uid == node || memberOf(current, uid) == node;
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
        if (!mayUseNode(current, uid, path[0]))
            refuse();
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
    for (const auto& change : changes) {
        if (change.path.empty())
            refuse();
        if (change.path[0] == kAdminPanel) {
            if (!isRoleCollection(change.path))
                refuse();
            checkRoleWrite(current, uid, change);
            continue;
        }
        if (!mayUseNode(current, uid, change.path[0]))
            refuse();
        checkWriteOnce(current, change);
    }
}

} // namespace tq::store
