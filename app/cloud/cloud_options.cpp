#include "cloud/cloud_options.h"

#include <QByteArray>

using namespace Qt::StringLiterals;

#ifndef TQ_FIREBASE_API_KEY
#define TQ_FIREBASE_API_KEY ""
#endif
#ifndef TQ_FIREBASE_APP_ID
#define TQ_FIREBASE_APP_ID ""
#endif
#ifndef TQ_FIREBASE_SENDER_ID
#define TQ_FIREBASE_SENDER_ID ""
#endif
#ifndef TQ_FIREBASE_PROJECT_ID
#define TQ_FIREBASE_PROJECT_ID ""
#endif
#ifndef TQ_FIREBASE_DATABASE_URL
#define TQ_FIREBASE_DATABASE_URL ""
#endif
#ifndef TQ_FIREBASE_STORAGE_BUCKET
#define TQ_FIREBASE_STORAGE_BUCKET ""
#endif

namespace tq {

namespace {

// A set variable wins, even an empty one: that is how a build's database address is turned
// back into the embedded store.
void override(QString& value, const char* name)
{
    if (qEnvironmentVariableIsSet(name))
        value = qEnvironmentVariable(name).trimmed();
}

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// A local service takes the real host's name as its first path segment.
QString serviceBase(const QString& authUrl, const QString& host)
{
    if (authUrl.isEmpty())
        return u"https://"_s + host;
    return withoutTrailingSlash(authUrl) + u'/' + host;
}

} // namespace

CloudOptions CloudOptions::fromBuildAndEnvironment()
{
    CloudOptions options;
    options.apiKey = QString::fromUtf8(TQ_FIREBASE_API_KEY);
    options.appId = QString::fromUtf8(TQ_FIREBASE_APP_ID);
    options.senderId = QString::fromUtf8(TQ_FIREBASE_SENDER_ID);
    options.projectId = QString::fromUtf8(TQ_FIREBASE_PROJECT_ID);
    options.databaseUrl = QString::fromUtf8(TQ_FIREBASE_DATABASE_URL);
    options.storageBucket = QString::fromUtf8(TQ_FIREBASE_STORAGE_BUCKET);

    override(options.databaseUrl, "TALLYQUILL_DATABASE_URL");
    override(options.apiKey, "TALLYQUILL_API_KEY");
    override(options.authUrl, "TALLYQUILL_AUTH_URL");
    override(options.caFile, "TALLYQUILL_CA_FILE");
    override(options.projectId, "TALLYQUILL_PROJECT_ID");
    override(options.dataDir, "TALLYQUILL_DATA_DIR");
    override(options.appId, "TALLYQUILL_APP_ID");
    override(options.senderId, "TALLYQUILL_SENDER_ID");
    override(options.storageBucket, "TALLYQUILL_STORAGE_BUCKET");
    options.databaseUrl = withoutTrailingSlash(options.databaseUrl);
    options.authUrl = withoutTrailingSlash(options.authUrl);

    // Zero would mean no timeout at all, and a request that never ends freezes its screen.
    bool ok = false;
    const int timeout = qEnvironmentVariableIntValue("TALLYQUILL_REQUEST_TIMEOUT_MS", &ok);
    if (ok && timeout > 0)
        options.requestTimeoutMs = timeout;
    return options;
}

QString CloudOptions::accountsUrl(const QString& op) const
{
    return serviceBase(authUrl, u"identitytoolkit.googleapis.com"_s) + u"/v1/accounts:"_s + op;
}

QString CloudOptions::tokenUrl() const
{
    return serviceBase(authUrl, u"securetoken.googleapis.com"_s) + u"/v1/token"_s;
}

} // namespace tq
