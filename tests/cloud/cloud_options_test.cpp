/*
 * Checks how the client's options become service addresses, which addresses it agrees to talk to,
 * and how an extra certificate authority is added. The early tests work on values and environment
 * variables, while the last one starts a store over TLS and makes real requests. Environment
 * variables and the default TLS configuration belong to the whole process, so changes to them can
 * reach later tests. That is why the variables are unset again, and why the test that trusts a new
 * authority runs last.
 */
#include "cloud/cloud_options.h"
#include "cloud/store_address.h"
#include "cloud/tls.h"

#include "cloud_test_support.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;

class CloudOptionsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void serviceAddresses_data();
    void serviceAddresses();
    void environmentOverridesTheBuild();
    void secureTransport_data();
    void secureTransport();
    void plainHttpToAnotherMachineIsRefused();
    void unusableCaFiles_data();
    void unusableCaFiles();
    void trustedCaFileServesOverTls();
};

// Without an address of its own, the client goes to the public Google hosts. With one, the host
// name becomes the first part of the path, so a single local server can stand for both services; a
// trailing slash must not produce a double one.
void CloudOptionsTest::serviceAddresses_data()
{
    QTest::addColumn<QString>("authUrl");
    QTest::addColumn<QString>("accounts");
    QTest::addColumn<QString>("token");

    QTest::newRow("real service") << QString()
                                  << u"https://identitytoolkit.googleapis.com/v1/accounts:signUp"_s
                                  << u"https://securetoken.googleapis.com/v1/token"_s;
    QTest::newRow("local store")
        << u"http://127.0.0.1:9099"_s
        << u"http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1/accounts:signUp"_s
        << u"http://127.0.0.1:9099/securetoken.googleapis.com/v1/token"_s;
    QTest::newRow("trailing slash")
        << u"https://till.local:8443/"_s
        << u"https://till.local:8443/identitytoolkit.googleapis.com/v1/accounts:signUp"_s
        << u"https://till.local:8443/securetoken.googleapis.com/v1/token"_s;
}

void CloudOptionsTest::serviceAddresses()
{
    QFETCH(QString, authUrl);
    CloudOptions options;
    options.authUrl = authUrl;
    QTEST(options.accountsUrl(u"signUp"_s), "accounts");
    QTEST(options.tokenUrl(), "token");
}

// Sets each variable, checks the option it ends up in, then removes them all and expects the
// embedded store again.
void CloudOptionsTest::environmentOverridesTheBuild()
{
    const QList<QPair<const char*, QByteArray>> variables = {
        {"TALLYQUILL_DATABASE_URL", "https://shop.example.com/"},
        {"TALLYQUILL_API_KEY", "key-1"},
        {"TALLYQUILL_AUTH_URL", "https://auth.example.com"},
        {"TALLYQUILL_CA_FILE", "/etc/tq/ca.pem"},
        {"TALLYQUILL_PROJECT_ID", "shop-1"},
        {"TALLYQUILL_DATA_DIR", "/var/lib/tq"},
        {"TALLYQUILL_REQUEST_TIMEOUT_MS", "1500"},
    };
    for (const auto& [name, value] : variables)
        qputenv(name, value);
    CloudOptions options = CloudOptions::fromBuildAndEnvironment();
    // The variable ends with a slash and the option does not, so paths can be appended without
    // doubling it.
    QCOMPARE(options.databaseUrl, u"https://shop.example.com"_s);
    QCOMPARE(options.apiKey, u"key-1"_s);
    QCOMPARE(options.authUrl, u"https://auth.example.com"_s);
    QCOMPARE(options.caFile, u"/etc/tq/ca.pem"_s);
    QCOMPARE(options.projectId, u"shop-1"_s);
    QCOMPARE(options.dataDir, u"/var/lib/tq"_s);
    QCOMPARE(options.requestTimeoutMs, 1500);
    QVERIFY(!options.usesEmbeddedStore());

    // No timeout at all would let a request hang forever: such values are ignored.
    for (const QByteArray& bad : {QByteArray("0"), QByteArray("-5"), QByteArray("soon")}) {
        qputenv("TALLYQUILL_REQUEST_TIMEOUT_MS", bad);
        // Zero, a negative number and a word that is not a number all give the default of 30000
        // ms.
        QCOMPARE(CloudOptions::fromBuildAndEnvironment().requestTimeoutMs, 30000);
    }
    // Must come before the last checks, and also keeps these values from leaking into the tests
    // that follow.
    for (const auto& [name, value] : variables)
        qunsetenv(name);
    options = CloudOptions::fromBuildAndEnvironment();
    QVERIFY(options.usesEmbeddedStore());
    QVERIFY(options.authUrl.isEmpty());
}

// Accepts https to any host, but plain http only to this machine, since it never leaves it. The
// ftp row shows that a loopback address alone is not enough.
void CloudOptionsTest::secureTransport_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("secure");

    QTest::newRow("https") << u"https://shop.example.com/x.json"_s << true;
    QTest::newRow("loopback") << u"http://127.0.0.1:8080/x.json"_s << true;
    QTest::newRow("localhost") << u"http://localhost:8080/x.json"_s << true;
    QTest::newRow("IPv6 loopback") << u"http://[::1]:8080/x.json"_s << true;
    QTest::newRow("another till") << u"http://192.168.1.20:8080/x.json"_s << false;
    QTest::newRow("a named host") << u"http://shop.example.com/x.json"_s << false;
    QTest::newRow("other scheme") << u"ftp://127.0.0.1/x.json"_s << false;
}

void CloudOptionsTest::secureTransport()
{
    QFETCH(QString, url);
    QTEST(isSecureTransport(QUrl(url)), "secure");
}

void CloudOptionsTest::plainHttpToAnotherMachineIsRefused()
{
    CloudOptions options;
    // This address is from a range reserved for documentation, so no real machine should answer.
    // The expected code is INSECURE_ADDRESS, not NETWORK, which shows that the address itself was
    // the reason.
    options.authUrl = u"http://192.0.2.1:9099"_s;
    options.apiKey = u"k"_s;
    Clients clients(options);
    const Result<AuthTokens> signedIn =
        finish(clients.auth.signIn(u"a@example.com"_s, u"secret123"_s));
    QVERIFY(!signedIn);
    QCOMPARE(signedIn.error().code, u"INSECURE_ADDRESS"_s);
    QVERIFY(isClean(signedIn.error(), {u"secret123"_s}));

    // Signs the session in locally first, so that a missing token cannot be what stops the read.
    clients.session.signedIn({u"u1"_s, u"a@example.com"_s, u"tok"_s, u"ref"_s,
                              QDateTime::currentDateTimeUtc().addSecs(3600), false});
    const Result<RestReply> read = finish(clients.rest.get(QUrl(u"http://192.0.2.1/u1.json"_s)));
    QVERIFY(!read);
    QCOMPARE(read.error().code, u"INSECURE_ADDRESS"_s);
}

void CloudOptionsTest::unusableCaFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("code");

    QTest::newRow("missing file") << QByteArray() << u"CA_FILE_UNREADABLE"_s;
    QTest::newRow("no certificate") << QByteArray("not a certificate\n") << u"CA_FILE_EMPTY"_s;
}

// An empty content column leaves the file uncreated, which gives the "missing file" case.
void CloudOptionsTest::unusableCaFiles()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    CloudOptions options;
    options.caFile = dir.filePath(u"ca.pem"_s);
    if (!content.isEmpty()) {
        // The file object lives in this block only, so it is closed and its content written out
        // before trustCaFile reads it.
        QFile file(options.caFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const Result<Done> trusted = trustCaFile(options);
    QVERIFY(!trusted);
    QTEST(trusted.error().code, "code");
    QVERIFY(isClean(trusted.error(), {}));
    QVERIFY(trusted.error().message.contains(u"certificat"_s));
}

// Makes a self-signed certificate, serves the store with it, and checks that the client refuses it
// before it is trusted and accepts it afterwards.
void CloudOptionsTest::trustedCaFileServesOverTls()
{
    QVERIFY(trustCaFile(CloudOptions()).ok()); // nothing to add

    QTemporaryDir dir;
    const QString cert = dir.filePath(u"store.crt"_s);
    const QString key = dir.filePath(u"store.key"_s);
    QProcess openssl;
    openssl.start(u"openssl"_s,
                  {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s,
                   u"1"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s,
                   u"subjectAltName=IP:127.0.0.1"_s, u"-keyout"_s, key, u"-out"_s, cert});
    // A machine without a usable openssl skips the test, because nothing can be said about TLS
    // without a certificate.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        QSKIP("openssl cannot make a test certificate");

    store::StoreSettings settings = store::test::testSettings();
    settings.tlsCert = cert.toStdString();
    settings.tlsKey = key.toStdString();
    store::test::RunningStore store(settings);
    CloudOptions options = optionsFor(store);
    QVERIFY(options.authUrl.startsWith(u"https://"_s));

    {
        // Verification is on: an unknown authority is refused.
        Clients stranger(options);
        // Has to run before trustCaFile, which changes the defaults for the whole process. The
        // failed handshake is reported as NETWORK, as no HTTP reply arrives.
        const Result<AuthTokens> refused =
            finish(stranger.auth.signUp(u"tls@example.com"_s, u"secret123"_s));
        QVERIFY(!refused);
        QCOMPARE(refused.error().code, u"NETWORK"_s);
    }

    // A self-signed certificate is its own issuer, so the same file can serve as the authority.
    options.caFile = cert;
    QVERIFY(trustCaFile(options).ok());
    const QList<QSslCertificate> trusted =
        QSslConfiguration::defaultConfiguration().caCertificates();
    // The system's authorities are still trusted next to the added one.
    for (const QSslCertificate& system : QSslConfiguration::systemCaCertificates())
        QVERIFY(trusted.contains(system));
    // If the file held no certificate, value(0) would give a null one and the check would fail
    // instead of reading past the list.
    QVERIFY(trusted.contains(QSslCertificate::fromPath(cert).value(0)));

    // New clients are built once the authority is in place; both the sign-up and the database
    // write must then pass over TLS.
    Clients clients(options);
    const AuthTokens tokens = clients.signUp(u"tls@example.com"_s);
    const Result<RestReply> written = finish(clients.rest.put(
        StoreAddress::of(options.databaseUrl, {tokens.uid, u"Personal Information"_s}),
        QJsonObject{{u"companyName"_s, u"Boutique"_s}}));
    QVERIFY(written);
    QCOMPARE(written.value().status, 200);
}

QTEST_GUILESS_MAIN(CloudOptionsTest)
#include "cloud_options_test.moc"
