#pragma once

#include "store/store_fixture.h"

#include <initializer_list>
#include <string>

namespace tq::test {

// A product as the shop stores it: "Article <code>" in "Divers" without a picture, with its
// `prices` ({"productSalePrice", "150"}, ...) and its serial numbers, if any.
inline store::Json productRecord(const std::string& code, const std::string& stock,
                                 const store::Json& prices,
                                 const store::Json& serials = store::Json::array())
{
    store::Json record = {{"productName", "Article " + code},
                          {"productCategory", "Divers"},
                          {"productCode", code},
                          {"productStock", stock},
                          {"productPicture", ""}};
    record.update(prices);
    if (!serials.empty())
        record["serialNumber"] = serials;
    return record;
}

// A customer or supplier as the shop stores it.
struct SeededParty {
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
