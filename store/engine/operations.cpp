#include "engine/operations.h"

#include "engine/store_error.h"

#include <algorithm>
#include <cmath>

namespace tq::store {

namespace {

Path concat(const Path& a, const Path& b)
{
    Path out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Json resolveAt(Snapshot& current, const Path& path, const Json& value, std::int64_t nowMs)
{
    return resolveServerValues(value, nowMs, [&](const Path& relative, const Json& delta) {
        const auto stored = current.leaf(concat(path, relative));
        Json result =
            stored && stored->is_number() ? addNumbers(*stored, delta) : canonicalNumber(delta);
        // Stored, it would read back as null.
        if (result.is_number_float() && !std::isfinite(result.get<double>()))
            throw StoreError(400, errors::kIncrementNotFinite);
        return result;
    });
}

// The full paths of a PATCH body, in the body's order; refuses a bad path or a path that is
// the ancestor of another.
std::vector<Path> patchPaths(const Path& base, const Json& body)
{
    if (!body.is_object())
        throw StoreError(400, errors::kPatchNotObject);
    std::vector<Path> paths;
    for (auto it = body.begin(); it != body.end(); ++it) {
        Path relative = splitPath(it.key());
        if (relative.empty())
            throw StoreError(400, errors::kBadKey);
        for (const auto& key : relative) {
            if (key == ".value" || key == ".priority")
                throw StoreError(400, errors::kPriority);
            if (!isValidKey(key))
                throw StoreError(400, errors::kBadKey);
        }
        Path full = concat(base, relative);
        validateWritten(it.value(), full.size());
        paths.push_back(std::move(full));
    }
    // Sorted, a path's descendants follow it directly.
    std::vector<Path> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (isPrefixOf(sorted[i - 1], sorted[i]))
            throw StoreError(400, errors::kAncestor);
    }
    return paths;
}

// The write's part of its group: everything but the commit.
WriteOutcome applyInGroup(Database& db, WriteTxn& txn, const WriteRequest& request,
                          const std::vector<Path>& patch, std::int64_t nowMs,
                          const WriteCheck& check)
{
    WriteOutcome outcome;
    std::vector<Change> changes;
    switch (request.kind) {
    case WriteKind::Put: {
        const Json resolved = resolveAt(txn, request.path, request.body, nowMs);
        changes.push_back({request.path, normalize(resolved)});
        outcome.answer = changes.back().value;
        break;
    }
    case WriteKind::Post: {
        const std::string name = db.newPushId(nowMs);
        Path path = request.path;
        path.push_back(name);
        const Json resolved = resolveAt(txn, path, request.body, nowMs);
        changes.push_back({std::move(path), normalize(resolved)});
        outcome.answer = Json{{"name", name}};
        break;
    }
    case WriteKind::Patch: {
        // The answer is the body as sent, with its server values resolved.
        outcome.answer = Json::object();
        std::size_t i = 0;
        for (auto it = request.body.begin(); it != request.body.end(); ++it, ++i) {
            Json resolved = resolveAt(txn, patch[i], it.value(), nowMs);
            changes.push_back({patch[i], normalize(resolved)});
            outcome.answer[it.key()] = std::move(resolved);
        }
        break;
    }
    case WriteKind::Delete:
        changes.push_back({request.path, Json()});
        outcome.answer = Json();
        break;
    }

    // Refused writes learn nothing, not even the current value of a failed condition.
    if (check)
        check(txn, changes);
    if (request.ifMatch) {
        const std::string current = txn.etag(request.path);
        if (current != *request.ifMatch) {
            outcome.status = 412;
            outcome.answer = txn.read(request.path);
            outcome.etag = current;
            return outcome;
        }
    }
    for (const auto& change : changes)
        txn.set(change.path, change.value);
    if (request.ifMatch)
        outcome.etag = txn.etag(request.path);
    return outcome;
}

} // namespace

WriteOutcome applyWrite(Database& db, const WriteRequest& request, std::int64_t nowMs,
                        const WriteCheck& check)
{
    if (request.kind != WriteKind::Patch && request.kind != WriteKind::Delete)
        validateWritten(request.body, request.path.size() + (request.kind == WriteKind::Post));
    const std::vector<Path> patch = request.kind == WriteKind::Patch
                                        ? patchPaths(request.path, request.body)
                                        : std::vector<Path>{};
    // Writes queued behind one another share a transaction: each sees the ones before it, as if
    // committed one by one, and is answered once the group is durable.
    WriteOutcome outcome;
    db.writeGrouped(
        [&](WriteTxn& txn) { outcome = applyInGroup(db, txn, request, patch, nowMs, check); });
    return outcome;
}

} // namespace tq::store
