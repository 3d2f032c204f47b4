/*
 * Runs RestClient against a store started in the same program, so requests cross a real local
 * connection and the checks look at replies, at data read back and at the store's own request log.
 * One store and one signed-up account, made before the first test, serve the whole run, so records
 * left by one test are there for the next. Tests that need another session, clock or token
 * lifetime build their own clients or store. Throughout, an answer from the server is a value
 * whatever its status, while an Error means that no usable answer came or that the request could
 * not be made.
 */
#include "cloud/rest_client.h"

#include "cloud/auth_session.h"
#include "cloud/store_address.h"
#include "cloud_test_support.h"
#include "http/fault_hooks.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <chrono>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tq;
using namespace tq::test;

namespace {

const QString kPassword = u"secret123"_s;
// The characters stand in ascending code order, so an index here is a digit's value and comparing
// two ids as text orders them as numbers.
const QString kPushChars = u"-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"_s;

// Reads the first eight characters as a base-64 number, highest digit first, which gives
// milliseconds since the epoch. An id starting with "------0-" gives 1 * 64 + 0 = 64. The id needs
// at least eight characters, all from kPushChars, since indexOf gives -1 for others.
qint64 pushTime(const QString& id)
{
    qint64 time = 0;
    for (int i = 0; i < 8; ++i)
        time = time * 64 + kPushChars.indexOf(id[i]);
    return time;
}

// Answers every request with one fixed answer, its Date header an hour ahead of this machine.
class AheadServer final {
public:
    // Works on the test's own event loop, so it answers while finish() waits. The inner loop takes
    // all waiting connections, as one signal may stand for several.
    AheadServer()
    {
        // No port is given, so the system picks a free one; base() reads it back and is of use
        // only after this call.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [socket] { answer(socket); });
        });
    }
    QString base() const { return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()); }

private:
    static void answer(QTcpSocket* socket)
    {
        // A request may arrive in pieces, each with its own readyRead. The bytes so far are kept
        // on the socket itself, so connections don't mix and nothing has to be freed by hand.
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        // The blank line ends the headers. Until it has come, the next readyRead carries on from
        // the stored bytes.
        if (!request.contains("\r\n\r\n"))
            return;
        const QDateTime ahead = QDateTime::currentDateTimeUtc().addSecs(3600);
        // The C locale gives the English day and month names an HTTP date needs, whatever the
        // machine's language. The quotes around GMT keep its letters from being read as format
        // fields.
        const QString date = QLocale::c().toString(ahead, u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s);
        // Content-Length must match the body, here the four bytes of "null". The unusual 418 lets
        // the test tell that the reply came from this server.
        socket->write("HTTP/1.1 418 I'm a teapot\r\nDate: " + date.toLatin1() +
                      "\r\nContent-Type: application/json\r\nContent-Length: 4\r\n"
                      "Connection: close\r\n\r\nnull");
        // Closes only once the bytes written above have gone out.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

} // namespace

class RestClientTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void roundTrips();
    void tokenServesUntilItExpires();
    void conditionalWrites();
    void queriesReachTheStoreIntact();
    void refusedReadIsAValue();
    void clockOffsetAndPushIds();
    void clockOffsetFromAnotherClock();
    void refusedWriteIsAValue();
    void lostAnswers_data();
    void lostAnswers();
    void timeout();
    void signedOut();
    void expiredTokens();
    void refreshRefusedSignsOut();

private:
    // Addresses a path under the owner's node, so it needs the uid that initTestCase() stores. An
    // empty path gives the node itself, which the multi-path patches use.
    QUrl at(const QStringList& path, const StoreAddress::Query& query = {}) const
    {
        return StoreAddress::of(m_options.databaseUrl, QStringList{m_owner.uid} + path, query);
    }
    // A failed call gives Undefined, which is not equal to the Null of a missing record, so a
    // check for Null can't pass because the connection broke. The status is not looked at: a
    // refusal comes back as its error body.
    QJsonValue read(const QStringList& path)
    {
        const Result<RestReply> reply = finish(m_clients->rest.get(at(path)));
        return reply ? reply.value().json() : QJsonValue(QJsonValue::Undefined);
    }

    // The store's request lines, written from its threads.
    struct Log {
        std::mutex mutex;
        QStringList lines;
    };
    // Returns a copy taken under the lock, so the caller can go through it while the store's
    // threads append more.
    QStringList logLines()
    {
        std::lock_guard lock(m_log->mutex);
        return m_log->lines;
    }

    // Shared with the store's log callback, which may still run on another thread.
    std::shared_ptr<Log> m_log = std::make_shared<Log>();
    // The store gets the same object through its settings, so a test arms a fault here and the
    // running store acts on it.
    std::shared_ptr<store::FaultHooks> m_faults = std::make_shared<store::FaultHooks>();
    std::unique_ptr<store::test::RunningStore> m_store;
    CloudOptions m_options;
    // Declared after m_store and so destroyed before it: the clients go while their server still
    // exists.
    std::unique_ptr<Clients> m_clients;
    AuthTokens m_owner;
};

// The order matters: faults and log go into the settings before the store starts, the options need
// the address of the running store, and the sign-up needs clients built from those options.
void RestClientTest::initTestCase()
{
    store::StoreSettings settings = store::test::testSettings();
    settings.faults = m_faults;
    // Captures the shared log and not the test object, so the callback keeps alive what it writes
    // to.
    settings.log = [log = m_log](const std::string& line) {
        std::lock_guard lock(log->mutex);
        log->lines.append(QString::fromStdString(line));
    };
    m_store = std::make_unique<store::test::RunningStore>(settings);
    m_options = optionsFor(*m_store);
    m_clients = std::make_unique<Clients>(m_options);
    m_owner = m_clients->signUp(u"patron@example.com"_s, kPassword);
}

// Qt Test calls this after each test function and each data row, failed or not, so a fault that
// was armed but not used up can't hit the next test.
void RestClientTest::cleanup()
{
    m_faults->clear();
}

void RestClientTest::roundTrips()
{
    RestClient& rest = m_clients->rest;
    const QJsonObject rice{{u"productName"_s, u"Riz"_s}, {u"productStock"_s, u"5"_s}};
    Result<RestReply> reply = finish(rest.put(at({u"Products"_s, u"p1"_s}), rice));
    QVERIFY(reply);
    QCOMPARE(reply.value().status, 200);
    QCOMPARE(reply.value().json(), QJsonValue(rice));
    QCOMPARE(read({u"Products"_s, u"p1"_s}), QJsonValue(rice));

    // The key is a path below the patched node, so only that leaf changes. The reads show the
    // stock going from 5 to 4 while the name beside it stays.
    reply = finish(rest.patch(at({}), QJsonObject{{u"Products/p1/productStock"_s, u"4"_s}}));
    QVERIFY(reply);
    QCOMPARE(reply.value().status, 200);
    QCOMPARE(read({u"Products"_s, u"p1"_s, u"productStock"_s}), QJsonValue(u"4"_s));
    QCOMPARE(read({u"Products"_s, u"p1"_s, u"productName"_s}), QJsonValue(u"Riz"_s));

    // The store picks the key of a posted record and returns it as "name"; the read and the
    // removal below depend on it.
    reply = finish(rest.post(at({u"Sales Transition"_s}), QJsonObject{{u"totalAmount"_s, 500}}));
    QVERIFY(reply);
    QCOMPARE(reply.value().status, 200);
    const QString name = reply.value().json()[u"name"_s].toString();
    QCOMPARE(name.size(), 20);
    QCOMPARE(read({u"Sales Transition"_s, name, u"totalAmount"_s}), QJsonValue(500));

    reply = finish(rest.remove(at({u"Sales Transition"_s, name})));
    QVERIFY(reply);
    QCOMPARE(reply.value().status, 200);
    QCOMPARE(reply.value().json(), QJsonValue(QJsonValue::Null));
    // An emptied collection no longer exists and reads as Null. This holds only if the posted sale
    // was the sole one, so no earlier test may leave a sale behind.
    QCOMPARE(read({u"Sales Transition"_s}), QJsonValue(QJsonValue::Null));

    // A refused body is a value with the store's error.
    reply = finish(rest.put(at({u"Products"_s, u"p2"_s}), QJsonObject{{u".priority"_s, 1}}));
    QVERIFY(reply);
    QCOMPARE(reply.value().status, 400);
    QVERIFY(reply.value().json()[u"error"_s].isString());
}

// Three reads must cost exactly three requests, all GETs answered 200. A token renewal or a
// repeated read would show as an extra line.
void RestClientTest::tokenServesUntilItExpires()
{
    // The store logs a request once it has answered it: the lines of the requests before
    // may still be on their way.
    qsizetype before = -1;
    // Waits until two counts taken 100 ms apart agree. Starting from -1, which no size equals,
    // forces at least one such wait.
    while (before != logLines().size()) {
        before = logLines().size();
        QTest::qWait(100);
    }
    for (int i = 0; i < 3; ++i) {
        const Result<RestReply> reply = finish(m_clients->rest.get(at({u"Products"_s})));
        QVERIFY(reply);
        QCOMPARE(reply.value().status, 200);
    }
    // First lets the three lines arrive, then waits a little longer so that an unwanted fourth
    // would have time to show.
    QTRY_COMPARE(logLines().size() - before, 3);
    QTest::qWait(100);
    const QStringList lines = logLines().mid(before);
    QCOMPARE(lines.size(), 3);
    for (const QString& line : lines)
        QVERIFY2(line.startsWith(u"GET /"_s) && line.endsWith(u" 200"_s), qPrintable(line));
    QCOMPARE(finish(m_clients->session.idToken()).value(), m_owner.idToken);
}

// Follows one counter through optimistic locking: 7 is read with its tag, 8 is written with that
// tag, a second write with the same tag is refused, and the tag sent with the refusal is good for
// writing 9.
void RestClientTest::conditionalWrites()
{
    RestClient& rest = m_clients->rest;
    const QUrl counter = at({u"Counters"_s, u"invoice"_s});
    QVERIFY(finish(rest.put(counter, 7)));

    Result<RestReply> read = finish(rest.get(counter, true));
    QVERIFY(read);
    QCOMPARE(read.value().json(), QJsonValue(7));
    const QByteArray etag = read.value().etag;
    QVERIFY(!etag.isEmpty());

    Result<RestReply> written = finish(rest.put(counter, 8, etag));
    QVERIFY(written);
    QCOMPARE(written.value().status, 200);

    // Another till came first: 412, the current value and its tag.
    Result<RestReply> late = finish(rest.put(counter, 8, etag));
    QVERIFY(late);
    QCOMPARE(late.value().status, 412);
    QCOMPARE(late.value().json(), QJsonValue(8));
    QVERIFY(!late.value().etag.isEmpty());
    QVERIFY(late.value().etag != etag);
    written = finish(rest.put(counter, 9, late.value().etag));
    QVERIFY(written);
    QCOMPARE(written.value().status, 200);

    // This tag belonged to the value 8. The counter now holds 9, so the removal is refused until a
    // fresh read supplies the current tag.
    Result<RestReply> removed = finish(rest.remove(counter, late.value().etag));
    QVERIFY(removed);
    QCOMPARE(removed.value().status, 412);
    read = finish(rest.get(counter, true));
    removed = finish(rest.remove(counter, read.value().etag));
    QVERIFY(removed);
    QCOMPARE(removed.value().status, 200);
    // The local variable read hides the method of that name, hence this->.
    QCOMPARE(this->read({u"Counters"_s, u"invoice"_s}), QJsonValue(QJsonValue::Null));
}

void RestClientTest::queriesReachTheStoreIntact()
{
    RestClient& rest = m_clients->rest;
    QVERIFY(
        finish(rest.put(at({u"Customers"_s}),
                        QJsonObject{{u"c1"_s, QJsonObject{{u"type"_s, u"Client+Fournisseur"_s}}},
                                    {u"c2"_s, QJsonObject{{u"type"_s, u"Client Fournisseur"_s}}},
                                    {u"c3"_s, QJsonObject{{u"type"_s, u"Client \"VIP\""_s}}}})));
    // A bare plus in a query can be taken for a blank, and c1 and c2 differ in just that
    // character, so a slip in the encoding would find the wrong record or none. The quotes in c3
    // must survive both JSON and URL encoding.
    for (const auto& [type, key] :
         {std::pair{u"Client+Fournisseur"_s, u"c1"_s}, std::pair{u"Client Fournisseur"_s, u"c2"_s},
          std::pair{u"Client \"VIP\""_s, u"c3"_s}}) {
        const Result<RestReply> found = finish(
            rest.get(at({u"Customers"_s}, {{u"orderBy"_s, u"type"_s}, {u"equalTo"_s, type}})));
        QVERIFY(found);
        QCOMPARE(found.value().status, 200);
        QCOMPARE(found.value().json().toObject().keys(), QStringList{key});
    }

    // The owner's list of its cashiers: the role collection, without a node.
    Clients cashierClients(m_options);
    // Only the account is made here. Its tokens don't go into a session, and the requests below go
    // out under the owner's.
    const Result<AuthTokens> cashier =
        finish(cashierClients.auth.signUp(u"caissier@example.com"_s, kPassword));
    QVERIFY(cashier);
    // Role records lie outside the owner's node, so at(), which puts the uid first, can't build
    // these addresses.
    const QUrl role = StoreAddress::of(m_options.databaseUrl,
                                       {u"Admin Panel"_s, u"User Role"_s, cashier.value().uid});
    const Result<RestReply> made = finish(rest.put(
        role, QJsonObject{{u"databaseId"_s, m_owner.uid}, {u"userTitle"_s, u"Caissier"_s}}));
    QVERIFY(made);
    QCOMPARE(made.value().status, 200);
    const Result<RestReply> list = finish(
        rest.get(StoreAddress::of(m_options.databaseUrl, {u"Admin Panel"_s, u"User Role"_s},
                                  {{u"orderBy"_s, u"databaseId"_s}, {u"equalTo"_s, m_owner.uid}})));
    QVERIFY(list);
    QCOMPARE(list.value().status, 200);
    QCOMPARE(list.value().json().toObject().keys(), QStringList{cashier.value().uid});
}

void RestClientTest::refusedReadIsAValue()
{
    // Another account's node: refused by the rules, even after a renewed token.
    Clients other(m_options);
    const AuthTokens stranger = other.signUp(u"autre@example.com"_s);
    const Result<RestReply> refused =
        finish(other.rest.get(StoreAddress::of(m_options.databaseUrl, {m_owner.uid})));
    QVERIFY(refused);
    QCOMPARE(refused.value().status, 401);
    QCOMPARE(refused.value().json()[u"error"_s].toString(), u"Permission denied"_s);
    // A 401 that comes from the rules must not end the session, unlike the refused renewal in
    // refreshRefusedSignsOut().
    QVERIFY(other.session.isSignedIn());
    QCOMPARE(other.session.uid(), stranger.uid);
}

void RestClientTest::clockOffsetAndPushIds()
{
    // The offset comes from the Date header of a reply, so a request has to come first. That
    // header counts whole seconds, hence the tolerance of 1000 ms.
    QVERIFY(finish(m_clients->rest.get(at({u"Products"_s}))));
    const qint64 offset = m_clients->rest.serverClockOffsetMs();
    QVERIFY2(qAbs(offset) <= 1000, qPrintable(QString::number(offset)));

    QString previous;
    const qint64 before = QDateTime::currentMSecsSinceEpoch() + offset;
    for (int i = 0; i < 2000; ++i) {
        const QString id = m_clients->rest.newPushId();
        QCOMPARE(id.size(), 20);
        for (const QChar c : id)
            QVERIFY(kPushChars.contains(c));
        // Many of the 2000 ids fall in the same millisecond, so the time part alone can't order
        // them; each must still sort strictly after the one before.
        QVERIFY2(id > previous, qPrintable(previous + u" then "_s + id));
        previous = id;
    }
    const qint64 after = QDateTime::currentMSecsSinceEpoch() + offset;
    QVERIFY(pushTime(previous) >= before && pushTime(previous) <= after + 1);
}

void RestClientTest::clockOffsetFromAnotherClock()
{
    AheadServer ahead;
    Clients clients(m_options);
    // Made-up tokens will do, as this server doesn't check them. The expiry an hour away gives the
    // session no cause to renew.
    clients.session.signedIn({u"u1"_s, u"a@example.com"_s, u"jeton"_s, u"renouvellement"_s,
                              QDateTime::currentDateTimeUtc().addSecs(3600), false});
    const Result<RestReply> reply =
        finish(clients.rest.get(StoreAddress::of(ahead.base(), {u"u1"_s})));
    QVERIFY(reply);
    QCOMPARE(reply.value().status, 418);
    const qint64 offset = clients.rest.serverClockOffsetMs();
    // An hour is 3,600,000 ms, so offsets from 3,599,000 to 3,601,000 pass.
    QVERIFY2(qAbs(offset - 3600 * 1000) <= 1000, qPrintable(QString::number(offset)));
    const qint64 expected = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    QVERIFY(qAbs(pushTime(clients.rest.newPushId()) - expected) <= 1000);
}

// The patch touches two collections and the fault names just one. The sale in the other must be
// missing too, as a multi-path update is stored whole or not at all. The same patch then succeeds,
// since the fault covers a single write.
void RestClientTest::refusedWriteIsAValue()
{
    m_faults->refuseNextWrite(503, "Daily Transaction");
    const QJsonObject sale{{u"Sales Transition/s1/totalAmount"_s, 500},
                           {u"Daily Transaction/e1/paymentIn"_s, 500}};
    const Result<RestReply> refused = finish(m_clients->rest.patch(at({}), sale));
    QVERIFY(refused);
    QCOMPARE(refused.value().status, 503);
    QVERIFY(!refused.value().isOk());
    QCOMPARE(read({u"Sales Transition"_s, u"s1"_s}), QJsonValue(QJsonValue::Null));
    const Result<RestReply> stored = finish(m_clients->rest.patch(at({}), sale));
    QVERIFY(stored);
    QCOMPARE(stored.value().status, 200);
}

void RestClientTest::lostAnswers_data()
{
    QTest::addColumn<QString>("verb");
    QTest::newRow("multi-path update") << u"PATCH"_s;
    QTest::newRow("new record") << u"POST"_s;
    QTest::newRow("replaced value") << u"PUT"_s;
}

// The store carries out the write but its answer never arrives, so the client reports a network
// error for data that is stored. Each verb has its own collection, such as "Lost POST", so rows
// don't disturb each other's counts.
void RestClientTest::lostAnswers()
{
    QFETCH(QString, verb);
    const QString collection = u"Lost "_s + verb;
    m_faults->dropAnswerOfNextWrite(collection.toStdString());
    const QJsonObject entry{{u"paymentIn"_s, 250}};
    // A Result is either a value or an error, so it starts as an error until one of the branches
    // assigns it.
    Result<RestReply> lost = Error{};
    if (verb == u"PATCH"_s)
        lost = finish(m_clients->rest.patch(at({}), QJsonObject{{collection + u"/e1"_s, entry}}));
    else if (verb == u"POST"_s)
        lost = finish(m_clients->rest.post(at({collection}), entry));
    else
        lost = finish(m_clients->rest.put(at({collection, u"e1"_s}), entry));
    QVERIFY(!lost);
    QCOMPARE(lost.error().code, u"NETWORK"_s);
    QCOMPARE(lost.error().status, 0);
    QCOMPARE(lost.error().message, u"Veuillez vérifiez votre connexion internet..."_s);
    // The write was stored, and only once: nothing sent it a second time.
    const QJsonObject stored = read({collection}).toObject();
    // A POST sent again would get a second key and make the size 2. The key the store chose is not
    // known here, so the entry is reached through begin().
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.begin().value(), QJsonValue(entry));
}

// The client allows 200 ms and the store answers after 700. Ending before 650 ms shows that the
// client gave up by itself, with room for a slow machine.
void RestClientTest::timeout()
{
    RestClient hasty(m_clients->network, m_clients->session, 200);
    m_faults->setAnswerDelay(700ms);
    QElapsedTimer clock;
    clock.start();
    const Result<RestReply> late = finish(hasty.get(at({u"Products"_s})));
    const qint64 waited = clock.elapsed();
    m_faults->setAnswerDelay(0ms);
    QVERIFY(!late);
    QCOMPARE(late.error().code, u"NETWORK"_s);
    QVERIFY2(waited < 650, qPrintable(QString::number(waited)));
    QVERIFY(isClean(late.error(), {m_owner.idToken, kPassword}));
}

// Each half has one thing wrong: first a good address without a session, then a signed-in client
// with an empty address, which is what StoreAddress returns for a bad segment.
void RestClientTest::signedOut()
{
    Clients clients(m_options);
    const Result<RestReply> refused = finish(clients.rest.get(at({u"Products"_s})));
    QVERIFY(!refused);
    QCOMPARE(refused.error().code, u"NOT_SIGNED_IN"_s);
    QCOMPARE(refused.error().message, u"Vous devez vous connecter."_s);
    const Result<RestReply> nowhere = finish(m_clients->rest.get(QUrl()));
    QVERIFY(!nowhere);
    QCOMPARE(nowhere.error().code, u"INVALID_ADDRESS"_s);
}

// Two clients share one account whose token runs out after 2 seconds. One holds the real expiry,
// the other a false one an hour ahead, so the second must recover from a 401 by renewing its token
// and sending the write again.
void RestClientTest::expiredTokens()
{
    store::StoreSettings settings = store::test::testSettings();
    settings.auth.tokenLifetimeSeconds = 2;
    // The clock is shared with the store, so advancing it by 3 seconds ages the 2-second token
    // without a real wait.
    settings.auth.clock = std::make_shared<store::StoreClock>();
    store::test::RunningStore store(settings);
    const CloudOptions options = optionsFor(store);
    Clients renewing(options);
    const AuthTokens tokens = renewing.signUp(u"court@example.com"_s);
    // This session believes its token good for an hour: only the store's 401 tells it.
    Clients trusting(options);
    AuthTokens believed = tokens;
    believed.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
    trusting.session.signedIn(believed);
    // Attached after signedIn(), so the sign-in itself is not counted. The count must stay 0,
    // because a renewed token still belongs to the same user.
    QSignalSpy changes(&trusting.session, &AuthSession::userChanged);

    settings.auth.clock->advance(std::chrono::seconds(3));
    // The store itself now refuses the first token.
    const std::string node = QString(u"/"_s + tokens.uid + u".json"_s).toStdString();
    QCOMPARE(store.send("GET", store::test::withAuth(node, tokens.idToken.toStdString())).status,
             401);
    // The session goes by the expiry it was given and still hands out the token the store has just
    // refused.
    QCOMPARE(finish(trusting.session.idToken()).value(), tokens.idToken);

    const QUrl profile =
        StoreAddress::of(options.databaseUrl, {tokens.uid, u"Personal Information"_s});
    const Result<RestReply> renewedFirst =
        finish(renewing.rest.put(profile, QJsonObject{{u"companyName"_s, u"A"_s}}));
    QVERIFY(renewedFirst);
    QCOMPARE(renewedFirst.value().status, 200);
    const Result<RestReply> retried =
        finish(trusting.rest.put(profile, QJsonObject{{u"companyName"_s, u"B"_s}}));
    QVERIFY(retried);
    QCOMPARE(retried.value().status, 200);
    QVERIFY(finish(trusting.session.idToken()).value() != tokens.idToken);
    QCOMPARE(changes.count(), 0);
    QVERIFY(trusting.session.isSignedIn());
}

// The uid is real but both tokens are invented, so the renewal is refused. The caller gets that
// refusal as an Error, and the session ends with a single userChanged.
void RestClientTest::refreshRefusedSignsOut()
{
    Clients clients(m_options);
    clients.session.signedIn({m_owner.uid, m_owner.email, u"vieux-jeton"_s,
                              u"renouvellement-inconnu"_s,
                              QDateTime::currentDateTimeUtc().addSecs(10), false});
    QSignalSpy changes(&clients.session, &AuthSession::userChanged);
    const Result<RestReply> refused = finish(clients.rest.get(at({u"Products"_s})));
    QVERIFY(!refused);
    QCOMPARE(refused.error().code, u"INVALID_REFRESH_TOKEN"_s);
    QVERIFY(isClean(refused.error(), {u"renouvellement-inconnu"_s, u"vieux-jeton"_s}));
    QVERIFY(!clients.session.isSignedIn());
    QCOMPARE(changes.count(), 1);
}

// Supplies the event loop the network calls need, without a display. The moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(RestClientTest)
#include "rest_client_test.moc"
