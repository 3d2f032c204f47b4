#pragma once

#include "engine/database.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tq::store {

enum class WriteKind { Put, Post, Patch, Delete };

struct WriteRequest {
    WriteKind kind = WriteKind::Put;
    Path path;
    Json body;
    std::optional<std::string> ifMatch;
};

struct WriteOutcome {
    int status = 200;
    Json answer;
    std::optional<std::string> etag;
};

// Called inside the write's transaction before anything changes; throws StoreError to refuse
// the whole write.
using WriteCheck = std::function<void(Snapshot& current, const std::vector<Change>& changes)>;

// Validates, resolves server values, checks and commits one write as one transaction.
WriteOutcome applyWrite(Database& db, const WriteRequest& request, std::int64_t nowMs,
                        const WriteCheck& check = {});

} // namespace tq::store
