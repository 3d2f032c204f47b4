/*
 * Names the fields queried by value, such as "databaseId" for listing an owner's sub-users.
 */
#include "rules/indexes.h"

namespace tq::store {

std::vector<IndexRule> declaredIndexes()
{
    return {
        {{"$", "Customers"}, "type"},
        {{"Admin Panel", "User Role"}, "databaseId"},
    };
}

} // namespace tq::store
