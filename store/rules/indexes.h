#pragma once

#include "engine/database.h"

#include <vector>

namespace tq::store {

// The child indexes the service declares, as `.indexOn` would in a rules file.
std::vector<IndexRule> declaredIndexes();

} // namespace tq::store
