/*
 * Streams a JSON text into the database: importTree clears the target inside a write transaction,
 * lets the library's SAX parser drive a Loader, and commits once the whole text has parsed. The
 * Loader keeps the encoded path of the current value and hands non-null primitives to the
 * transaction as they arrive. Its handlers return true or throw StoreError, so a bad key deep in
 * the text leaves importTree before the commit.
 */
#include "engine/importer.h"

#include "engine/store_error.h"

namespace tq::store {

namespace {

// Inserts each primitive as the parser meets it; the path is kept as a stack of encoded
// lengths, so memory stays proportional to the depth.
class Loader final : public nlohmann::json_sax<Json> {
public:
    Loader(WriteTxn& txn, const Path& at)
        : m_txn(txn)
        , m_path(encodePath(at))
        , m_baseDepth(at.size())
    {
    }

    std::size_t count() const { return m_count; }

    bool null() override { return leaf(Json()); }
    bool boolean(bool v) override { return leaf(v); }
    bool number_integer(number_integer_t v) override { return leaf(canonicalNumber(v)); }
    bool number_unsigned(number_unsigned_t v) override { return leaf(canonicalNumber(v)); }
    bool number_float(number_float_t v, const string_t&) override
    {
        return leaf(canonicalNumber(v));
    }
    bool string(string_t& v) override
    {
        if (v.size() > kMaxStringBytes)
            throw StoreError(400, errors::kStringTooLong);
        return leaf(v);
    }
    bool binary(binary_t&) override { throw StoreError(400, errors::kBadJson); }
    bool start_object(std::size_t) override
    {
        enter(false);
        return true;
    }
    bool key(string_t& k) override
    {
        // A dot is not allowed in a key, so a server value such as {".sv": "timestamp"} is refused
        // here, not resolved.
        if (!isValidKey(k))
            throw StoreError(400, errors::kBadKey);
        m_levels.back().pendingKey = k;
        return true;
    }
    bool end_object() override
    {
        leave();
        return true;
    }
    bool start_array(std::size_t) override
    {
        enter(true);
        return true;
    }
    bool end_array() override
    {
        leave();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        throw StoreError(400, errors::kBadJson);
    }

private:
    struct Level {
        std::size_t length; // of m_path before this container's key
        bool array;
        std::size_t index = 0;
        std::string pendingKey;
    };

    // Puts the key of the value about to come onto the path.
    void pushKey()
    {
        if (m_levels.empty())
            return;
        Level& level = m_levels.back();
        // Cuts off the previous sibling with everything below it: in {"a":{"b":1},"c":2} the path
        // still ends in a, b when c arrives. An array index advances even for null, so [null,5]
        // stores 5 under key 1.
        m_path.resize(level.length);
        appendEncodedKey(m_path, level.array ? std::to_string(level.index++) : level.pendingKey);
    }

    void enter(bool array)
    {
        pushKey();
        // Taken after pushKey, so the length includes this container's own key and its children
        // are appended behind it.
        m_levels.push_back({m_path.size(), array, 0, {}});
        if (m_baseDepth + m_levels.size() > kMaxDepth)
            throw StoreError(400, errors::kTooDeep);
    }

    void leave() { m_levels.pop_back(); }

    bool leaf(const Json& value)
    {
        pushKey();
        if (!value.is_null()) {
            m_txn.insertLeaf(m_path, value);
            ++m_count;
        }
        return true;
    }

    WriteTxn& m_txn;
    std::string m_path;
    std::size_t m_baseDepth;
    std::vector<Level> m_levels;
    std::size_t m_count = 0;
};

} // namespace

std::size_t importTree(Database& db, const Path& at, std::istream& in)
{
    auto txn = db.write();
    // The Loader only adds leaves, so the old value has to go first.
    txn->set(at, Json());
    Loader loader(*txn, at);
    try {
        Json::sax_parse(in, &loader);
    } catch (const Json::exception&) {
        throw StoreError(400, errors::kBadJson);
    }
    txn->commit();
    return loader.count();
}

} // namespace tq::store
