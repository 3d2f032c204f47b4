#pragma once

#include "engine/database.h"
#include "engine/operations.h"

#include <string>
#include <vector>

namespace tq::store {

inline constexpr const char* kAdminPanel = "Admin Panel";
inline constexpr const char* kUserRole = "User Role";

// Who may read and write what, checked on every request: an owner its whole node, a sub-user
// each collection of its shop by the permissions of its role record (the README's table), as
// deploy/database.rules.json says for a Firebase project. `uid` is the signed-in account, empty
// when the request carries no token. Each check throws StoreError(401, "Permission denied")
// to refuse; checks read the data they need from `current`, the request's own snapshot or
// write transaction, so they see exactly what the request reads or replaces.
void checkRead(Snapshot& current, const std::string& uid, const Path& path, const QuerySpec& query);
void checkWrite(Snapshot& current, const std::string& uid, const std::vector<Change>& changes);

// Collections whose entries are only ever created: writing over an existing entry is refused.
bool isWriteOnceCollection(const std::string& name);

} // namespace tq::store
