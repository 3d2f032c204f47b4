#pragma once

#include "engine/database.h"

#include <istream>

namespace tq::store {

// Replaces the value at `at` by the JSON tree read from `in`, in one transaction, without
// holding the tree in memory. Returns the number of primitives stored; throws StoreError for
// bad JSON or keys.
std::size_t importTree(Database& db, const Path& at, std::istream& in);

} // namespace tq::store
