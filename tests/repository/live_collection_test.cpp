/*
 * Tests a collection kept up to date by a stream of events, from the small functions on keys and
 * JSON trees to whole values of thousands of products. A loopback server written here sends
 * exactly the bytes a test wants, cut where it wants, while one test runs against the full store.
 * CountedProduct counts its decodings and those on the main thread, which shows where and how
 * often the work is done. A test starts the collection, waits until the server has an open stream,
 * writes events and then waits for the status or the records to change. Sending before the stream
 * is open would reach nobody.
 */
#include "repository/live_collection.h"

#include "cloud/auth_client.h"
#include "cloud/auth_session.h"
#include "cloud/shop_till.h"
#include "model/product_model.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <numeric>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// Reads the JSON texts of the data tables. An empty text stands for no value at all, which differs
// from the text null.
QJsonValue jsonOf(const QString& text)
{
    if (text.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    // A bare value ("5", "null", a text) is read inside an array.
    const QJsonDocument document =
        QJsonDocument::fromJson(u"["_s.append(text).append(u']').toUtf8());
    // Text that does not parse leaves an empty array, whose element 0 is Undefined as well.
    return document.array().at(0);
}

// A server of event streams on the loopback: every GET is answered as a stream, and the test
// writes the events it wants to every stream open.
class EventServer final : public QObject {
public:
    // No port is given, so the system picks a free one and several runs can share a machine.
    EventServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this,
                        [this, socket] { onRequest(socket); });
        });
    }

    QUrl url(const QString& path) const
    {
        // The port is known once the server listens, which the constructor has seen to.
        return QUrl(u"http://127.0.0.1:%1/%2.json"_s.arg(m_server.serverPort()).arg(path));
    }
    // Counts the streams answered since the last closeStreams. A socket that has since been
    // deleted stays in the list as a null pointer and is still counted.
    int openStreams() const { return int(m_streams.size()); }
    // Writes one complete event. The empty line at the end is what closes it, and the data must
    // hold no line break, since that would end the data line early.
    void send(const QByteArray& name, const QByteArray& data)
    {
        for (const QPointer<QTcpSocket>& socket : std::as_const(m_streams)) {
            // The socket may have been deleted since it was listed; the QPointer is then null.
            if (socket)
                socket->write("event: " + name + "\ndata: " + data + "\n\n");
        }
    }

    // Bytes as they stand, to every stream open.
    void write(const QByteArray& bytes)
    {
        // The pieces can end anywhere, even in the middle of a word, so a test can leave an event
        // half sent.
        for (const QPointer<QTcpSocket>& socket : std::as_const(m_streams)) {
            if (socket)
                socket->write(bytes);
        }
    }
    // Until every stream has handed its bytes to the system.
    void flush()
    {
        for (const QPointer<QTcpSocket>& socket : std::as_const(m_streams)) {
            // Waits without an event loop, so it works in a test that keeps its thread busy on
            // purpose. A failed or timed-out wait ends the loop for that socket.
            while (socket && socket->bytesToWrite() > 0 && socket->waitForBytesWritten(5000)) {
            }
        }
    }
    void closeStreams()
    {
        // The list is emptied before the sockets are closed, so openStreams falls to 0 at once and
        // a later 1 can only be a new connection.
        for (const QPointer<QTcpSocket>& socket : std::exchange(m_streams, {})) {
            if (socket)
                socket->disconnectFromHost();
        }
    }

private:
    // Gathers a request until its headers are complete, then answers and lists the socket as an
    // open stream. The request itself is not looked at, so every path gets the same stream.
    void onRequest(QTcpSocket* socket)
    {
        QByteArray& buffer = m_requests[socket];
        buffer += socket->readAll();
        // The empty line ends the headers. Until it has come, the part received stays in the
        // buffer for the next call.
        if (!buffer.contains("\r\n\r\n"))
            return;
        // No length is announced: the body goes on until the connection closes, which leaves the
        // test free to send events at any time.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                      "Cache-Control: no-cache\r\nConnection: close\r\n\r\n");
        // Listed after the headers are written, so an event can never go out ahead of them.
        m_streams.append(socket);
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
    QList<QPointer<QTcpSocket>> m_streams;
};

// "key:name:stock" of each product, in the collection's order (a stock not stored: empty).
QStringList linesOf(const RecordList<ProductModel>& list)
{
    QStringList lines;
    for (const ProductModel& product : list.records) {
        // The model gives the text null for a stock that was not stored; it is shown as nothing,
        // so p2 without a stock reads p2:Mil: in the tables.
        const QString stock = product.productStock == u"null"_s ? QString() : product.productStock;
        lines.append(product.storeKey + u':' + product.productName + u':' + stock);
    }
    return lines;
}

// A product that counts its decodings, and those made on the user-interface thread.
struct CountedProduct {
    // Atomic, since records are decoded on several threads. Being static, the counters outlive a
    // test, so a test that compares them sets them to 0 first.
    static inline std::atomic_int onMainThread{0};
    static inline std::atomic_int decoded{0};
    static Result<CountedProduct> fromJson(const QJsonValue& json)
    {
        // Counted before the outcome is known, so a damaged record counts as a decoding too.
        ++decoded;
        // The application object lives on the main thread, which is the one the interface would
        // run on.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++onMainThread;
        Result<ProductModel> product = ProductModel::fromJson(json);
        if (!product)
            return product.error();
        // The key is not part of the record's JSON, so it is left empty here; the tests later find
        // it filled in by the collection.
        return CountedProduct{std::move(product).value(), {}};
    }
    QJsonObject toJson() const { return product.toJson(); }

    ProductModel product;
    QString storeKey;
};

} // namespace

// The slots go from pure functions through single events to large values and how these are cut up.
class LiveCollectionTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keyOrder_data();
    void keyOrder();
    void serverValues_data();
    void serverValues();
    void valueAtPath_data();
    void valueAtPath();
    void streamEvents_data();
    void streamEvents();
    void largeFirstValueIsDecodedOffTheInterfaceThread();
    void largeFirstValueIsDecodedAsItComes();
    void aFirstValueCutOffIsForgotten();
    void aLargePatchInPiecesIsAppliedWhole();
    void aLargeFirstValueTakesTheStoreOrder_data();
    void aLargeFirstValueTakesTheStoreOrder();
    void aLargePieceMakesRunsOfTheUsualSize();
    void aLargeValueThatCameAtOnceIsReadInPieces();
    void aValueThatCameAtOnceIsReadOverSeveralTurns();

private:
    // Holds the till's file for the one slot that runs against the full store.
    QTemporaryDir m_dir;
};

void LiveCollectionTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

// The order the store gives its keys: integers that fit 32 bits first, by value, then everything
// else by its bytes. Lists are kept in this order, so a mistake here would put records in the
// wrong place.
void LiveCollectionTest::keyOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("before");

    QTest::newRow("integers by number") << u"2"_s << u"10"_s << true;
    QTest::newRow("a larger integer after") << u"10"_s << u"2"_s << false;
    QTest::newRow("a negative integer first") << u"-5"_s << u"3"_s << true;
    QTest::newRow("integers before texts") << u"99"_s << u"1a"_s << true;
    QTest::newRow("texts after integers") << u"-Nab"_s << u"7"_s << false;
    // 01 is not how the integer 1 is written, so it counts as a text and comes after 1.
    QTest::newRow("a leading zero makes a text") << u"01"_s << u"1"_s << false;
    // 2147483647 is the largest signed 32-bit value. One more makes a text, which then stands
    // after the integer 3.
    QTest::newRow("beyond 32 bits is a text") << u"2147483648"_s << u"3"_s << false;
    QTest::newRow("the largest 32-bit integer") << u"2147483647"_s << u"a"_s << true;
    // A capital B is byte 66 and a small a is byte 97, so B leads, unlike in a dictionary.
    QTest::newRow("texts by their bytes") << u"B"_s << u"a"_s << true;
    // The third character decides, a before b; the digits behind it are not reached.
    QTest::newRow("push ids in time order") << u"-Na1"_s << u"-Nb0"_s << true;
    // A key is not before itself. Sorting and searching need this strictness, and the order checks
    // of the large tests use it to catch duplicates.
    QTest::newRow("equal keys") << u"p1"_s << u"p1"_s << false;
}

void LiveCollectionTest::keyOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, before);
    QCOMPARE(livetree::keyBefore(a, b), before);
}

// Placeholders that the store fills in itself: the time now, or an amount to add to the old value.
// The column old is what stood there before, empty for nothing.
void LiveCollectionTest::serverValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("resolved");

    QTest::newRow("the time now") << u"{\".sv\":\"timestamp\"}"_s << u"5"_s << u"1700"_s;
    // 100 with an increment of -30 gives 70.
    QTest::newRow("an increment of a number")
        << u"{\".sv\":{\"increment\":-30}}"_s << u"100"_s << u"70"_s;
    QTest::newRow("an increment of nothing") << u"{\".sv\":{\"increment\":4}}"_s << u""_s << u"4"_s;
    // The old value is the text 12, not a number, so the sum is 0 + 4 = 4 and not 16.
    QTest::newRow("an increment of a text starts from 0")
        << u"{\".sv\":{\"increment\":4}}"_s << u"\"12\""_s << u"4"_s;
    // The balance is matched with the old balance, 10 + 5 = 15. The old name Mil plays no part,
    // since the new record brings its own.
    QTest::newRow("inside a record, against its old field")
        << u"{\"name\":\"Riz\",\"balance\":{\".sv\":{\"increment\":5}},\"at\":{\".sv\":\"timestamp\"}}"_s
        << u"{\"balance\":10,\"name\":\"Mil\"}"_s
        << u"{\"name\":\"Riz\",\"balance\":15,\"at\":1700}"_s;
    QTest::newRow("plain values stay")
        << u"{\"a\":{\"b\":1},\"c\":\"d\"}"_s << u""_s << u"{\"a\":{\"b\":1},\"c\":\"d\"}"_s;
}

void LiveCollectionTest::serverValues()
{
    QFETCH(QString, value);
    QFETCH(QString, old);
    QFETCH(QString, resolved);
    // 1700 is passed in as the time now, which makes the expected text fixed. Objects compare by
    // content, so the order of fields in the table does not matter.
    QCOMPARE(livetree::resolveServerValues(jsonOf(value), jsonOf(old), 1700), jsonOf(resolved));
}

// Puts a value at a path in a tree, creating the parents it needs. Null removes instead of storing
// a null.
void LiveCollectionTest::valueAtPath_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("result");

    QTest::newRow("the whole value") << u"{\"a\":1}"_s << u""_s << u"{\"b\":2}"_s << u"{\"b\":2}"_s;
    QTest::newRow("deep into nothing") << u"null"_s << u"a/b"_s << u"3"_s << u"{\"a\":{\"b\":3}}"_s;
    QTest::newRow("beside the others") << u"{\"a\":{\"c\":1},\"d\":2}"_s << u"a/b"_s << u"3"_s
                                       << u"{\"a\":{\"b\":3,\"c\":1},\"d\":2}"_s;
    // The text x cannot have children, so it gives way to an object.
    QTest::newRow("over a text") << u"{\"a\":\"x\"}"_s << u"a/b"_s << u"3"_s
                                 << u"{\"a\":{\"b\":3}}"_s;
    QTest::newRow("null removes") << u"{\"a\":{\"b\":1,\"c\":2}}"_s << u"a/b"_s << u"null"_s
                                  << u"{\"a\":{\"c\":2}}"_s;
    // Removing c empties b, and removing b empties a, so both go as well and d is all that is
    // left.
    QTest::newRow("null removes the parents left empty")
        << u"{\"a\":{\"b\":{\"c\":1}},\"d\":2}"_s << u"a/b/c"_s << u"null"_s << u"{\"d\":2}"_s;
    // A tree with nothing left is null, not an empty object.
    QTest::newRow("null of the last child empties all")
        << u"{\"a\":{\"b\":1}}"_s << u"a/b"_s << u"null"_s << u"null"_s;
}

void LiveCollectionTest::valueAtPath()
{
    QFETCH(QString, root);
    QFETCH(QString, path);
    QFETCH(QString, value);
    QFETCH(QString, result);
    // The path is cut at its slashes first; an empty path names the whole value.
    QCOMPARE(livetree::withValueAt(jsonOf(root), livetree::segmentsOf(path), jsonOf(value)),
             jsonOf(result));
}

// Each row starts from the same two products and lists the events to send, then the lines, the
// count of skipped records and the keys expected at the end.
void LiveCollectionTest::streamEvents_data()
{
    QTest::addColumn<QStringList>("events"); // "name data", after the first value
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<int>("skipped");
    // The keys of the last change told: one per event, naming each record it changed.
    QTest::addColumn<QStringList>("lastKeys");

    // The second product has no stock, so a row can also show a field appearing where there was
    // none.
    const QStringList first = {u"p1:Riz:5"_s, u"p2:Mil:"_s};
    QTest::newRow("the first value") << QStringList() << first << 0 << QStringList();
    QTest::newRow("deep put into a record")
        << QStringList{u"put {\"path\":\"/p1/productStock\",\"data\":\"4\"}"_s}
        << QStringList{u"p1:Riz:4"_s, u"p2:Mil:"_s} << 0 << QStringList{u"p1"_s};
    QTest::newRow("a new record")
        << QStringList{u"put {\"path\":\"/p3\",\"data\":{\"productName\":\"Blé\"}}"_s}
        << QStringList{u"p1:Riz:5"_s, u"p2:Mil:"_s, u"p3:Blé:"_s} << 0 << QStringList{u"p3"_s};
    // Sent as 10, a, 2 and expected as 2, 10, a: the integers go ahead by value, and the text a
    // still precedes p1.
    QTest::newRow("new records in the store's key order")
        << QStringList{u"put {\"path\":\"/10\",\"data\":{\"productName\":\"Dix\"}}"_s,
                       u"put {\"path\":\"/a\",\"data\":{\"productName\":\"A\"}}"_s,
                       u"put {\"path\":\"/2\",\"data\":{\"productName\":\"Deux\"}}"_s}
        << QStringList{u"2:Deux:"_s, u"10:Dix:"_s, u"a:A:"_s, u"p1:Riz:5"_s, u"p2:Mil:"_s} << 0
        << QStringList{u"2"_s};
    QTest::newRow("null deletes a record")
        << QStringList{u"put {\"path\":\"/p1\",\"data\":null}"_s} << QStringList{u"p2:Mil:"_s} << 0
        << QStringList{u"p1"_s};
    QTest::newRow("null deletes a field")
        << QStringList{u"put {\"path\":\"/p1/productStock\",\"data\":null}"_s}
        << QStringList{u"p1:Riz:"_s, u"p2:Mil:"_s} << 0 << QStringList{u"p1"_s};
    // No change is told for this event, so the last keys are still the empty list of the first
    // value.
    QTest::newRow("null of a record not held changes nothing")
        << QStringList{u"put {\"path\":\"/p9\",\"data\":null}"_s} << first << 0 << QStringList();
    // The children of a patch at the root are whole records: p2 is replaced, p4 is new and p1
    // goes. One event gives one change naming all three.
    QTest::newRow("a patch of several records")
        << QStringList{u"patch {\"path\":\"/\",\"data\":{\"p2\":{\"productName\":\"Sorgho\"},"
                       "\"p4\":{\"productName\":\"Maïs\",\"productStock\":\"3\"},\"p1\":null}}"_s}
        << QStringList{u"p2:Sorgho:"_s, u"p4:Maïs:3"_s} << 0
        << QStringList{u"p1"_s, u"p2"_s, u"p4"_s};
    // A patch below the root touches just the fields it names; here both belong to p1, so that key
    // is told once.
    QTest::newRow("a patch of several fields of a record")
        << QStringList{u"patch {\"path\":\"/p1\",\"data\":{\"productStock\":\"9\","
                       "\"productName\":\"Riz long\"}}"_s}
        << QStringList{u"p1:Riz long:9"_s, u"p2:Mil:"_s} << 0 << QStringList{u"p1"_s};
    // The names inside a patch may be paths themselves. Each sets one field and leaves the rest of
    // its record alone, so the product names stay.
    QTest::newRow("a patch by deep paths")
        << QStringList{u"patch {\"path\":\"/\",\"data\":{\"p1/productStock\":\"7\","
                       "\"p2/productStock\":\"1\"}}"_s}
        << QStringList{u"p1:Riz:7"_s, u"p2:Mil:1"_s} << 0 << QStringList{u"p1"_s, u"p2"_s};
    // p5 has a stock but no name, so it is counted and not listed. Its key is told all the same,
    // as the skipped count has changed.
    QTest::newRow("a damaged record is counted as skipped")
        << QStringList{u"put {\"path\":\"/p5\",\"data\":{\"productStock\":\"1\"}}"_s} << first << 1
        << QStringList{u"p5"_s};
    // A record already listed can stop decoding: without its name p1 leaves the list and enters
    // the count.
    QTest::newRow("a record damaged by a deep put")
        << QStringList{u"put {\"path\":\"/p1/productName\",\"data\":null}"_s}
        << QStringList{u"p2:Mil:"_s} << 1 << QStringList{u"p1"_s};
    QTest::newRow("a damaged record healed by a whole put")
        << QStringList{u"put {\"path\":\"/p5\",\"data\":\"illisible\"}"_s,
                       u"put {\"path\":\"/p5\",\"data\":{\"productName\":\"Fonio\"}}"_s}
        << QStringList{u"p1:Riz:5"_s, u"p2:Mil:"_s, u"p5:Fonio:"_s} << 0 << QStringList{u"p5"_s};
    // The stock 6 arrives while p5 cannot be decoded and must still be there once the name comes.
    // The raw fields of a damaged record therefore have to be kept, not dropped.
    QTest::newRow("a damaged record completed by a deep put keeps its fields")
        << QStringList{u"put {\"path\":\"/p5\",\"data\":{\"productStock\":\"6\"}}"_s,
                       u"put {\"path\":\"/p5/productName\",\"data\":\"Fonio\"}"_s}
        << QStringList{u"p1:Riz:5"_s, u"p2:Mil:"_s, u"p5:Fonio:6"_s} << 0 << QStringList{u"p5"_s};
    // Deleting a damaged record takes it out of the count, so skipped returns to 0.
    QTest::newRow("a damaged record deleted")
        << QStringList{u"put {\"path\":\"/p5\",\"data\":7}"_s,
                       u"put {\"path\":\"/p5\",\"data\":null}"_s}
        << first << 0 << QStringList{u"p5"_s};
    // A put at the root starts afresh: p1, p2 and the damaged p5 are all gone. Its change names no
    // key, like that of the first value, since the whole list is new.
    QTest::newRow("a whole put replaces all, damage included")
        << QStringList{u"put {\"path\":\"/p5\",\"data\":7}"_s,
                       u"put {\"path\":\"/\",\"data\":{\"p9\":{\"productName\":\"Niébé\"}}}"_s}
        << QStringList{u"p9:Niébé:"_s} << 0 << QStringList();
    QTest::newRow("a whole put of null empties")
        << QStringList{u"put {\"path\":\"/\",\"data\":null}"_s} << QStringList() << 0
        << QStringList();
}

// Runs one row: opens the stream, checks the first value, sends the row's events, then a marker
// record, and compares what is left once the marker is taken off again.
void LiveCollectionTest::streamEvents()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, records);
    QFETCH(int, skipped);
    QFETCH(QStringList, lastKeys);

    EventServer server;
    QNetworkAccessManager authNetwork;
    CloudOptions options;
    options.authUrl = u"http://127.0.0.1:1"_s;
    AuthClient auth(authNetwork, options);
    AuthSession session(auth);
    // Signed in by hand with a token good for an hour, so the test needs no sign-in server to
    // answer.
    session.signedIn({u"uid"_s, u"a@example.com"_s, u"token"_s, u"refresh"_s,
                      QDateTime::currentDateTimeUtc().addSecs(3600), false});
    QList<QStringList> told; // the keys of each change told
    LiveCollection<ProductModel> live(std::make_shared<QNetworkAccessManager>(), session,
                                      server.url(u"shop/Products"_s), {u"shop"_s, u"Products"_s},
                                      u"les produits"_s);
    connect(&live, &LiveSourceBase::updated, this,
            [&told](const QStringList& keys) { told.append(keys); });
    live.start();
    QTRY_COMPARE(server.openStreams(), 1);
    // An open stream is not yet a value: until the first event the status is Waiting and value()
    // is null, which a caller must be ready for.
    QCOMPARE(live.status(), LiveSourceBase::Status::Waiting);
    QVERIFY(live.value() == nullptr);

    server.send(
        "put",
        R"({"path":"/","data":{"p2":{"productName":"Mil"},"p1":{"productName":"Riz","productStock":"5"}}})");
    QTRY_COMPARE(live.status(), LiveSourceBase::Status::Ready);
    QTRY_VERIFY(live.isSettled());
    // Sent with p2 first, listed with p1 first: the order comes from the keys and not from the
    // text.
    QCOMPARE(linesOf(*live.value()), (QStringList{u"p1:Riz:5"_s, u"p2:Mil:"_s}));
    // The first value is told once, with an empty list of keys.
    QCOMPARE(told, QList<QStringList>{QStringList()});

    for (const QString& event : std::as_const(events)) {
        // The first space parts the name from the data. Later spaces, as in Riz long, belong to
        // the data.
        const qsizetype space = event.indexOf(u' ');
        server.send(event.left(space).toUtf8(), event.mid(space + 1).toUtf8());
    }
    // A last record shows that every event before it has been read.
    server.send("put", R"({"path":"/zz","data":{"productName":"Fin"}})");
    // zz sorts after every other key in the tables, so it is the last record as soon as it is
    // applied.
    QTRY_VERIFY(!live.value()->records.isEmpty() &&
                live.value()->records.last().storeKey == u"zz"_s);
    QTRY_VERIFY(live.isSettled());
    QStringList lines = linesOf(*live.value());
    // The marker is taken off the lines, and its change off the list of changes below, so the rest
    // can be compared with the row.
    QCOMPARE(lines.takeLast(), u"zz:Fin:"_s);
    QCOMPARE(lines, records);
    QCOMPARE(live.value()->skipped, skipped);
    told.removeLast();
    // At most one change told per event, after the first value's.
    QVERIFY(told.size() <= events.size() + 1);
    QCOMPARE(told.last(), lastKeys);
    QCOMPARE(live.status(), LiveSourceBase::Status::Ready);
    // Still the first connection: none of the events, damaged records included, made the
    // collection open its stream again.
    QCOMPARE(live.channel().stream().openings(), 1);
}

// Reads 3000 products from the full store and checks that the first value is decoded away from the
// main thread, ordered and counted correctly, and that a small change afterwards finds its record.
void LiveCollectionTest::largeFirstValueIsDecodedOffTheInterfaceThread()
{
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    // Integer keys seeded in text order, text keys, and damaged records among them.
    Json products = Json::object();
    for (int i = 0; i < 3000; ++i) {
        const QString number = QString::number(i);
        const QString name = u"Article numéro "_s + number + u" du rayon des céréales"_s;
        // Even numbers become integer keys and odd ones texts such as k13, 1500 of each, so both
        // halves of the key order are exercised.
        const QString key = i % 2 == 0 ? number : u"k"_s + number;
        products[key.toStdString()] = Json{{"productName", name.toStdString()},
                                           {"productStock", std::to_string(i % 17)},
                                           {"productCategory", "Céréales"},
                                           {"productCode", QString(u"C"_s + number).toStdString()}};
    }
    // Without a name these three cannot be decoded. One lies among the integers and two among the
    // texts.
    for (const char* damaged : {"12", "k13", "k2999"})
        products[damaged] = Json{{"productStock", "1"}};
    store.seed({owner.uid, "Products"}, products);
    ShopTill till(store, m_dir.filePath(u"large.ini"_s), owner);

    const QUrl url = StoreAddress::of(QString::fromStdString(store.server().address()),
                                      {QString::fromStdString(owner.uid), u"Products"_s});
    // Other slots decode on the main thread too, so the count starts again here.
    CountedProduct::onMainThread = 0;
    LiveCollection<CountedProduct> live(
        std::make_shared<QNetworkAccessManager>(), till.clients.session, url,
        {QString::fromStdString(owner.uid), u"Products"_s}, u"les produits"_s);
    live.start();
    QTRY_COMPARE(live.status(), LiveSourceBase::Status::Ready);
    // Checked before any later change, because a single small change is allowed on this thread.
    QCOMPARE(CountedProduct::onMainThread.load(), 0);

    const RecordList<CountedProduct>& list = *live.value();
    QCOMPARE(list.skipped, 3);
    // The three damaged products are left out: 2997 remain.
    QCOMPARE(list.records.size(), 3000 - 3);
    // The even numbers first, by number, then the texts by their bytes.
    QCOMPARE(list.records.first().storeKey, u"0"_s);
    QCOMPARE(list.records.at(1).storeKey, u"2"_s);
    // 0, 2, 4, 6, 8, 10 take positions 0 to 5; with 12 skipped, 14 follows directly at 6.
    QCOMPARE(list.records.at(5).storeKey, u"10"_s); // 12 is damaged
    QCOMPARE(list.records.at(6).storeKey, u"14"_s);
    // 1500 even keys less one damaged leave 1499, at positions 0 to 1498, so the texts begin at
    // 1499.
    QCOMPARE(list.records.at(1498).storeKey, u"2998"_s);
    QCOMPARE(list.records.at(1499).storeKey, u"k1"_s);
    // By bytes k1001 follows k1, well ahead of k3, because the characters are compared one by one.
    QCOMPARE(list.records.at(1500).storeKey, u"k1001"_s);
    QCOMPARE(list.records.last().storeKey, u"k999"_s);
    for (qsizetype i = 1; i < list.records.size(); ++i)
        QVERIFY(livetree::keyBefore(list.records.at(i - 1).storeKey, list.records.at(i).storeKey));
    QCOMPARE(list.records.at(1).product.productName, u"Article numéro 2 du rayon des céréales"_s);
    QCOMPARE(list.records.at(1).product.productStock, u"2"_s);

    // A small change after it decodes its one record where it comes; the name completes a
    // damaged record, which keeps its stock.
    store.seed({owner.uid, "Products", "k13", "productName"}, "Réparé");
    QTRY_COMPARE(live.value()->skipped, 2);
    // Exactly one decoding on this thread: the repaired record alone was read again, not the 3000.
    QCOMPARE(CountedProduct::onMainThread.load(), 1);
    // k13 has moved from the skipped records to the list, 2997 + 1 = 2998.
    QCOMPARE(live.value()->records.size(), 3000 - 2);
    const QList<CountedProduct>& records = live.value()->records;
    const auto repaired =
        std::find_if(records.cbegin(), records.cend(),
                     [](const CountedProduct& p) { return p.storeKey == u"k13"_s; });
    QVERIFY(repaired != records.cend());
    QCOMPARE(repaired->product.productName, u"Réparé"_s);
    // The stock was seeded while the product had no name, so it had to be kept until now.
    QCOMPARE(repaired->product.productStock, u"1"_s);
    // The record is inserted at its place, not appended: by bytes k1299 comes just before k13,
    // since 2 is less than 3 at the third character.
    QCOMPARE((repaired - 1)->storeKey, u"k1299"_s);
}

namespace {

// The text of a "put" of `count` products named after `prefix`, keyed "p0"...
// A whole value of `count` products, the i-th under `keys[i]` when given, "p<i>" otherwise.
QByteArray productsPut(int count, const QByteArray& prefix, const QByteArrayList& keys = {})
{
    // Built by hand, not by a JSON library, so the order of the keys and even a repeated key come
    // out exactly as given.
    QByteArray data = R"({"path":"/","data":{)";
    for (int i = 0; i < count; ++i) {
        if (i)
            data += ',';
        // A list of keys must hold at least count entries, as it is read by position.
        const QByteArray key = keys.isEmpty() ? "p" + QByteArray::number(i) : keys.at(i);
        // The category holds escaped quotes and braces inside a text. Code that cut the members by
        // counting braces without minding the quotes would go wrong here.
        data += "\"" + key + "\":{\"productName\":\"" + prefix + QByteArray::number(i) +
                R"(","productCategory":"Céréales \"fines\" {sac}",)" + R"("productStock":")" +
                QByteArray::number(i % 9) + "\"}";
    }
    // The first brace closes the collection, the second the event's own object.
    return data + "}}";
}

// A live collection wired to an EventServer, not yet started, so a test can still connect to its
// signals. Members are built in the order written and destroyed in reverse, so the collection goes
// before the session, client and server it relies on.
struct StreamFixture {
    EventServer server;
    QNetworkAccessManager authNetwork;
    // The options are made in place because the client needs them while the members are being
    // initialised.
    AuthClient auth{authNetwork, [] {
                        CloudOptions options;
                        options.authUrl = u"http://127.0.0.1:1"_s;
                        return options;
                    }()};
    AuthSession session{auth};
    std::unique_ptr<LiveCollection<CountedProduct>> live;
    int started = 0; // events that came in pieces

    StreamFixture()
    {
        session.signedIn({u"uid"_s, u"a@example.com"_s, u"token"_s, u"refresh"_s,
                          QDateTime::currentDateTimeUtc().addSecs(3600), false});
        live = std::make_unique<LiveCollection<CountedProduct>>(
            std::make_shared<QNetworkAccessManager>(), session, server.url(u"shop/Products"_s),
            QStringList{u"shop"_s, u"Products"_s}, u"les produits"_s);
        // The stream belongs to the collection, which belongs to this fixture, so the captured
        // pointer stays good as long as the signal can come.
        QObject::connect(&live->channel().stream(), &EventStream::eventStarted,
                         [this] { ++started; });
    }
};

} // namespace

// The first value is decoded while it is still arriving, yet shown only when it is complete.
void LiveCollectionTest::largeFirstValueIsDecodedAsItComes()
{
    StreamFixture fixture;
    fixture.live->start();
    QTRY_COMPARE(fixture.server.openStreams(), 1);
    // The prefix ends in an escaped quote, which puts a quote inside every product name.
    const QByteArray put = productsPut(8000, "Article \\\"");
    // Makes sure that the value is long enough to be read in pieces; otherwise the checks below
    // would prove nothing.
    QVERIFY(put.size() > 2 * EventStream::kPieceFrom);
    CountedProduct::decoded = 0;
    CountedProduct::onMainThread = 0;
    // Two thirds, then a wait: its records are decoded while the rest has not come.
    const qsizetype part = put.size() * 2 / 3;
    // The cut falls wherever two thirds of the bytes end, most likely inside a record. The line
    // endings here are CR LF, which a stream may use as well as LF.
    fixture.server.write("event: put\r\ndata: " + put.left(part));
    // Two thirds of the text hold roughly 5300 of the 8000 records. Waiting for 4000 leaves room
    // for those not yet handed to a decoder.
    QTRY_VERIFY(CountedProduct::decoded.load() >= 4000);
    // Thousands of records are decoded but none may show: a part of the list would look like a
    // shop that had lost products.
    QCOMPARE(fixture.live->status(), LiveSourceBase::Status::Waiting);
    QCOMPARE(fixture.started, 1);
    fixture.server.write(put.mid(part) + "\r\n\r\n");
    QTRY_COMPARE(fixture.live->status(), LiveSourceBase::Status::Ready);
    const QList<CountedProduct>& records = fixture.live->value()->records;
    QCOMPARE(records.size(), 8000);
    // One decoding for each record: the part that came early is not read again when the rest
    // arrives.
    QCOMPARE(CountedProduct::decoded.load(), 8000);
    QCOMPARE(CountedProduct::onMainThread.load(), 0);
    for (qsizetype i = 1; i < records.size(); ++i)
        QVERIFY(livetree::keyBefore(records.at(i - 1).storeKey, records.at(i).storeKey));
    const auto p4321 = std::find_if(records.cbegin(), records.cend(), [](const CountedProduct& p) {
        return p.storeKey == u"p4321"_s;
    });
    QVERIFY(p4321 != records.cend());
    // The escape is resolved in decoding, so the name holds a plain quote before its number.
    QCOMPARE(p4321->product.productName, u"Article \"4321"_s);
    QCOMPARE(p4321->product.productCategory, u"Céréales \"fines\" {sac}"_s);

    // The events after it are read as before, the small ones whole.
    fixture.server.send("put", R"({"path":"/p1/productStock","data":"77"})");
    // By bytes p0 and p1 come first, before p10, so p1 is at position 1.
    QTRY_COMPARE(fixture.live->value()->records.at(1).product.productStock, u"77"_s);
    // The count has not moved, so the small event was not cut up.
    QCOMPARE(fixture.started, 1);
    QCOMPARE(fixture.live->channel().stream().openings(), 1);
}

// When the connection breaks in the middle of a first value, the records decoded so far must not
// mix with those of the next one.
void LiveCollectionTest::aFirstValueCutOffIsForgotten()
{
    StreamFixture fixture;
    fixture.live->start();
    QTRY_COMPARE(fixture.server.openStreams(), 1);
    const QByteArray put = productsPut(8000, "Ancien ");
    fixture.server.write("event: put\ndata: " + put.left(put.size() / 2));
    // Waits until the event has begun to be read in pieces, so that there is something to forget.
    QTRY_COMPARE(fixture.started, 1);
    // The store goes away in the middle; the next opening brings the value as it is now.
    fixture.server.closeStreams();
    // closeStreams emptied the server's list, so this 1 is the connection the collection opened
    // anew by itself.
    QTRY_COMPARE(fixture.server.openStreams(), 1);
    fixture.server.send("put", productsPut(3, "Nouveau "));
    QTRY_COMPARE(fixture.live->status(), LiveSourceBase::Status::Ready);
    QTest::qWait(200); // nothing of the first value arrives late
    // 3 and not several thousand: the old records had the same kind of keys, so any left over
    // would add to the list.
    QCOMPARE(fixture.live->value()->records.size(), 3);
    for (const CountedProduct& record : fixture.live->value()->records)
        QVERIFY(record.product.productName.startsWith(u"Nouveau "_s));
    // The first opening and the one after the break, with no further attempt in between.
    QCOMPARE(fixture.live->channel().stream().openings(), 2);
}

// A patch is not decoded as it comes, unlike a first value: it changes a list already on show, so
// it must apply as a whole or not at all.
void LiveCollectionTest::aLargePatchInPiecesIsAppliedWhole()
{
    StreamFixture fixture;
    fixture.live->start();
    QTRY_COMPARE(fixture.server.openStreams(), 1);
    fixture.server.send("put", productsPut(2, "Premier "));
    QTRY_COMPARE(fixture.live->status(), LiveSourceBase::Status::Ready);
    // The same records as a patch of the collection: read whole once it is in.
    QByteArray patch = productsPut(6000, "Suivant ");
    // The text made for a put serves here as a patch too, as both have a path and data; the name
    // of the event alone tells them apart.
    const qsizetype part = patch.size() / 2;
    fixture.server.write("event: patch\ndata: " + patch.left(part));
    QTRY_COMPARE(fixture.started, 1);
    QTest::qWait(100);
    // Half the patch has arrived and had time to be read, and the list still stands as it was.
    QCOMPARE(fixture.live->value()->records.size(), 2);
    fixture.server.write(patch.mid(part) + "\n\n");
    // p0 and p1 are in both texts, so the patch replaces them and the total is 6000, not 6002.
    QTRY_COMPARE(fixture.live->value()->records.size(), 6000);
    QCOMPARE(fixture.live->value()->records.first().product.productName, u"Suivant 0"_s);
    QCOMPARE(fixture.live->channel().stream().openings(), 1);
}

// Four ways in which a large text can order its keys, each with the number of records to expect
// and one product to look up by key.
void LiveCollectionTest::aLargeFirstValueTakesTheStoreOrder_data()
{
    QTest::addColumn<QByteArrayList>("keys");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("key");  // one record to look at
    QTest::addColumn<QString>("name"); // its name

    constexpr int kCount = 6000;
    QByteArrayList ordered;
    // Padded to five digits, so the order by bytes is the order by number: p00002 comes before
    // p00010.
    for (int i = 0; i < kCount; ++i)
        ordered.append("p" + QByteArray::number(i).rightJustified(5, '0'));
    QByteArrayList unordered;
    // Without padding the two orders part: p10 comes before p2 by bytes but after it in this text.
    for (int i = 0; i < kCount; ++i)
        unordered.append("p" + QByteArray::number(i));
    QByteArrayList twice = ordered;
    // Product 10 and product 5999 now share a key. The later one stands, which leaves 5999 records
    // and gives p00010 the name Article 5999.
    twice.last() = "p00010";
    QByteArrayList numbers;
    // Odd positions get integers that count down, 5999 at position 1 and 1 at position 5999,
    // between texts that count up. The key 5999 thus carries the name Article 1.
    for (int i = 0; i < kCount; ++i)
        numbers.append(i % 2 ? QByteArray::number(kCount - i) : ordered.at(i));

    QTest::newRow("in the store's order") << ordered << kCount << u"p05999"_s << u"Article 5999"_s;
    QTest::newRow("out of the store's order")
        << unordered << kCount << u"p999"_s << u"Article 999"_s;
    QTest::newRow("a key given twice: the last stands")
        << twice << kCount - 1 << u"p00010"_s << u"Article 5999"_s;
    QTest::newRow("numbers among texts, coming last")
        << numbers << kCount << u"5999"_s << u"Article 1"_s;
}

// However the store's text orders them, the records of a large first value stand in the
// store's order of keys, once each.
void LiveCollectionTest::aLargeFirstValueTakesTheStoreOrder()
{
    QFETCH(QByteArrayList, keys);
    QFETCH(int, records);
    QFETCH(QString, key);
    QFETCH(QString, name);
    StreamFixture fixture;
    fixture.live->start();
    QTRY_COMPARE(fixture.server.openStreams(), 1);
    const QByteArray put = productsPut(int(keys.size()), "Article ", keys);
    QVERIFY(put.size() > 2 * EventStream::kPieceFrom);
    fixture.server.write("event: put\ndata: " + put + "\n\n");
    QTRY_COMPARE(fixture.live->status(), LiveSourceBase::Status::Ready);
    const QList<CountedProduct>& held = fixture.live->value()->records;
    QCOMPARE(held.size(), records);
    // The comparison is strict, so a key held twice fails here just like a wrong order.
    for (qsizetype i = 1; i < held.size(); ++i)
        QVERIFY(livetree::keyBefore(held.at(i - 1).storeKey, held.at(i).storeKey));
    const auto found = std::find_if(held.cbegin(), held.cend(),
                                    [&key](const CountedProduct& p) { return p.storeKey == key; });
    QVERIFY(found != held.cend());
    QCOMPARE(found->product.productName, name);
}

// A value that came in one large piece (the window's thread was busy meanwhile) is cut into
// runs of about the usual size, so that they are decoded side by side.
void LiveCollectionTest::aLargePieceMakesRunsOfTheUsualSize()
{
    // Feeds a PiecedObject directly, without a server or a stream, to see how it groups members
    // into runs.
    constexpr int kCount = 5000;
    QByteArray text = "{";
    for (int i = 0; i < kCount; ++i) {
        if (i > 0)
            text += ',';
        text += "\"k" + QByteArray::number(i).rightJustified(5, '0') + "\":{\"name\":\"" +
                QByteArray(100, 'x') + "\"}";
    }
    // The first brace closes the object that holds the members. The second is the text left after
    // it, which the PiecedObject is told to expect.
    text += "}}";
    // Runs are handed over from several threads at once, so the list they are noted in needs a
    // lock.
    QMutex mutex;
    QList<qsizetype> runs;
    auto cancel = std::make_shared<std::atomic_bool>(false);
    PiecedObject object(
        QByteArrayLiteral("}"),
        [&](collectionread::MemberCutter::Run run) {
            const QMutexLocker lock(&mutex);
            runs.append(run.members.size());
        },
        cancel);
    // The whole text goes in as one piece, which is the case under test.
    object.feed(text);
    QFuture<bool> done = object.finish();
    // The callback writes to variables of this function, so the work must have ended before they
    // are read or go away.
    done.waitForFinished();
    QVERIFY(done.result());
    const QMutexLocker lock(&mutex);
    // The runs add up to 5000 members: none was lost at a cut and none handed over twice.
    QCOMPARE(std::accumulate(runs.cbegin(), runs.cend(), qsizetype(0)), qsizetype(kCount));
    // If no run reaches twice the usual size, there must be at least this many of them. A single
    // run of everything would fail.
    QVERIFY2(runs.size() >= kCount / (2 * PiecedObject::kRunMembers),
             qPrintable(QString::number(runs.size())));
    for (const qsizetype members : std::as_const(runs))
        QVERIFY(members < 2 * PiecedObject::kRunMembers);
}

// The whole value came while the window's thread was busy: it is still read in pieces, not
// copied and searched whole on that thread first.
void LiveCollectionTest::aLargeValueThatCameAtOnceIsReadInPieces()
{
    StreamFixture fixture;
    // The longest piece passed on, gathered from the stream's own signal.
    qsizetype largest = 0;
    QObject::connect(
        &fixture.live->channel().stream(), &EventStream::eventPiece,
        [&largest](const QByteArray& piece) { largest = std::max(largest, piece.size()); });
    fixture.live->start();
    QTRY_COMPARE(fixture.server.openStreams(), 1);
    const QByteArray put = productsPut(30000, "Article ");
    // Far above the size at which cutting begins, so a value passed on whole would stand out
    // clearly.
    QVERIFY(put.size() > 8 * EventStream::kPieceFrom);
    fixture.server.write("event: put\ndata: " + put + "\n\n");
    // The bytes must have left the server's sockets before the sleep below, since the event loop
    // that would otherwise send them stands still.
    fixture.server.flush();
    QThread::msleep(300); // busy: the network's own thread takes it all in meanwhile
    QTRY_COMPARE(fixture.live->status(), LiveSourceBase::Status::Ready);
    QCOMPARE(fixture.live->value()->records.size(), 30000);
    // One event was read in pieces, and the value came in that same event.
    QCOMPARE(fixture.started, 1);
    // Bounds the work of a single step on this thread, whatever the size of the value.
    QVERIFY2(largest <= EventStream::kPieceFrom, qPrintable(QString::number(largest)));
}

// Small pieces are not enough if they all come in one turn of the event loop, as the window would
// still freeze. This counts how many are passed on between two turns.
void LiveCollectionTest::aValueThatCameAtOnceIsReadOverSeveralTurns()
{
    StreamFixture fixture;
    // The pieces passed on since the last turn of the event loop, which a zero timer marks.
    int sinceTurn = 0;
    // The highest count reached before a turn set the counter back to 0.
    int mostInATurn = 0;
    QObject::connect(&fixture.live->channel().stream(), &EventStream::eventPiece,
                     [&](const QByteArray&) { mostInATurn = std::max(mostInATurn, ++sinceTurn); });
    QTimer turns;
    // An interval of 0 makes the timer fire once on each turn of the event loop.
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&sinceTurn] { sinceTurn = 0; });
    fixture.live->start();
    QTRY_COMPARE(fixture.server.openStreams(), 1);
    const QByteArray put = productsPut(30000, "Article ");
    fixture.server.write("event: put\ndata: " + put + "\n\n");
    fixture.server.flush();
    QThread::msleep(300); // busy: the network's own thread takes it all in meanwhile
    // Started after the sleep, right before the waiting that runs the event loop.
    turns.start();
    QTRY_COMPARE(fixture.live->status(), LiveSourceBase::Status::Ready);
    QCOMPARE(fixture.live->value()->records.size(), 30000);
    // The division drops its remainder, and the 1 added allows for a last piece that is not full.
    // With 10 bytes to a turn and pieces of 4, 10 / 4 gives 2, and 2 + 1 = 3 covers 4 + 4 + 2.
    const int bound = int(EventStream::kTurnBytes / EventStream::kPieceSize) + 1;
    QVERIFY2(mostInATurn <= bound, qPrintable(u"%1 pieces in one turn"_s.arg(mostInATurn)));
}

// The collection, its sockets and its timers need an event loop but no window, so a core
// application is enough.
QTEST_GUILESS_MAIN(LiveCollectionTest)
#include "live_collection_test.moc"
