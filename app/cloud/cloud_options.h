#pragma once

#include "core/result.h"

#include <QString>

namespace tq {

// The cloud project the program talks to: build settings, each overridable by an environment
// variable. With no database address the program serves itself from the embedded store.
struct CloudOptions {
    QString apiKey;
    QString appId;
    QString senderId;
    QString projectId;
    QString databaseUrl; // no trailing slash; empty: the embedded store
    QString storageBucket;
    QString authUrl; // base of the authentication service; empty: the real service
    QString caFile;  // an extra certificate authority to trust (a store on another till)
    QString dataDir; // where the embedded store keeps its folder
    // The folder of the store this program started itself (its address then fills
    // databaseUrl); empty with a real project or a shared store.
    QString embeddedStoreDir;
    int requestTimeoutMs = 30000;

    // TALLYQUILL_DATABASE_URL, TALLYQUILL_API_KEY, TALLYQUILL_AUTH_URL, TALLYQUILL_CA_FILE,
    // TALLYQUILL_PROJECT_ID, TALLYQUILL_DATA_DIR, TALLYQUILL_REQUEST_TIMEOUT_MS (and
    // TALLYQUILL_APP_ID, TALLYQUILL_SENDER_ID, TALLYQUILL_STORAGE_BUCKET) over the build's
    // values.
    static CloudOptions fromBuildAndEnvironment();

    bool usesEmbeddedStore() const { return databaseUrl.isEmpty(); }
    // "<authUrl>/identitytoolkit.googleapis.com/v1/accounts:<op>", or the real host.
    QString accountsUrl(const QString& op) const;
    // "<authUrl>/securetoken.googleapis.com/v1/token", or the real host.
    QString tokenUrl() const;
};

// Adds the certificates of options.caFile to those every connection trusts, next to the
// system's authorities; nothing to do without a file. Certificate checks stay on.
Result<Done> trustCaFile(const CloudOptions& options);

} // namespace tq
