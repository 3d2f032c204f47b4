/*
 * Builds raw JSON records that screen tests put into a running store: a product with prices merged
 * into it, and customers or suppliers seeded under an owner. Nothing here goes through a screen,
 * so a test can fill a shop before a page opens or change it while one is shown.
 */
#pragma once

#include "store/store_fixture.h"

#include <initializer_list>
#include <string>

namespace tq::test {

// The fixture's product record with its `prices` ({"productSalePrice", "150"}, ...) and its
// serial numbers, if any.
inline store::Json pricedProduct(const std::string& code, const std::string& stock,
                                 const store::Json& prices,
                                 const store::Json& serials = store::Json::array())
{
    // Without serial numbers the fixture is given a null value, not an empty array.
    store::Json record =
        store::test::productRecord(code, stock, serials.empty() ? store::Json() : serials);
    // Merged last, so a price replaces a field of the same name.
    record.update(prices);
    return record;
}

// A customer or supplier as the shop stores it.
struct SeededParty {
    // Only the pointers are kept, so the text must outlive the call that seeds it.
    const char* key;
    const char* name;
    const char* phone;
    const char* type; // "Fournisseur" for a supplier
    const char* due;
};

inline void seedParties(store::test::RunningStore& store, const store::test::Account& owner,
                        std::initializer_list<SeededParty> parties)
{
    for (const SeededParty& party : parties)
        store.seed({owner.uid, "Customers", party.key}, {{"customerName", party.name},
                                                         {"phoneNumber", party.phone},
                                                         {"type", party.type},
                                                         {"profilePicture", ""},
                                                         {"emailAddress", ""},
                                                         {"customerAddress", ""},
                                                         {"due", party.due}});
}

} // namespace tq::test
