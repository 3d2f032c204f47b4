/*
 * Checks the exact text of the addresses StoreAddress builds and the input it refuses, without any
 * network. Table rows supply a base, path segments and query pairs, and the results are compared
 * byte by byte, so a change in escaping shows at once. Bad input gives an empty URL, never a
 * repaired one. The shop helpers and the node id check are tested on top of the general of().
 */
#include "cloud/store_address.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using tq::StoreAddress;

namespace {

const QString kBase = u"http://127.0.0.1:8123"_s;
// Seven times "aZ09", 28 characters in all: letters and digits only, as a node id must be.
const QString kNode = u"aZ09aZ09aZ09aZ09aZ09aZ09aZ09"_s;

// [[name, value], ...] as the address query.
StoreAddress::Query queryOf(const QJsonArray& pairs)
{
    StoreAddress::Query query;
    // Pairs in an array keep their order, where a QJsonObject would sort its keys. The value stays
    // a QJsonValue so that its type survives: 10 is written bare, "u1" in quotes.
    for (const QJsonValue& pair : pairs)
        query.append({pair[0].toString(), pair[1]});
    return query;
}

} // namespace

class StoreAddressTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodes_data();
    void encodes();
    void refusesBadSegments_data();
    void refusesBadSegments();
    void shopAddresses();
    void nodeIds_data();
    void nodeIds();
};

void StoreAddressTest::encodes_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QJsonArray>("query");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain record") << kBase << QStringList{u"u1"_s, u"Products"_s, u"k1"_s}
                                  << QJsonArray()
                                  << QByteArray("http://127.0.0.1:8123/u1/Products/k1.json");
    QTest::newRow("blank in a collection")
        << kBase << QStringList{u"u1"_s, u"Sales Transition"_s} << QJsonArray()
        << QByteArray("http://127.0.0.1:8123/u1/Sales%20Transition.json");
    QTest::newRow("role collection without node")
        << kBase << QStringList{u"Admin Panel"_s, u"User Role"_s}
        << QJsonArray{QJsonArray{u"orderBy"_s, u"databaseId"_s}, QJsonArray{u"equalTo"_s, u"u1"_s}}
        << QByteArray("http://127.0.0.1:8123/Admin%20Panel/User%20Role.json"
                      "?orderBy=%22databaseId%22&equalTo=%22u1%22");
    // The value is first written as JSON, which puts a backslash before each inner quote, and then
    // percent-encoded: plus becomes %2B, blank %20, backslash %5C and quote %22.
    QTest::newRow("plus, blank and quotes in a value")
        << kBase << QStringList{u"u1"_s, u"Customers"_s}
        << QJsonArray{QJsonArray{u"orderBy"_s, u"type"_s}, QJsonArray{u"equalTo"_s, u"A+B \"C\""_s}}
        << QByteArray("http://127.0.0.1:8123/u1/Customers.json"
                      "?orderBy=%22type%22&equalTo=%22A%2BB%20%5C%22C%5C%22%22");
    // Only strings get quotes. The dollar sign is allowed in a query value, though
    // refusesBadSegments() shows it refused in a path.
    QTest::newRow("number and boolean values")
        << kBase << QStringList{u"u1"_s, u"Products"_s}
        << QJsonArray{QJsonArray{u"orderBy"_s, u"$key"_s}, QJsonArray{u"limitToFirst"_s, 10},
                      QJsonArray{u"shallow"_s, true}}
        << QByteArray("http://127.0.0.1:8123/u1/Products.json"
                      "?orderBy=%22%24key%22&limitToFirst=10&shallow=true");
    // Letters outside ASCII go out as their UTF-8 bytes, two for this one: C3 A9.
    QTest::newRow("accented letters")
        << kBase << QStringList{u"u1"_s, u"Catégorie"_s} << QJsonArray()
        << QByteArray("http://127.0.0.1:8123/u1/Cat%C3%A9gorie.json");
    QTest::newRow("plus and ampersand in a key")
        << kBase << QStringList{u"u1"_s, u"Riz+Sel & Co"_s} << QJsonArray()
        << QByteArray("http://127.0.0.1:8123/u1/Riz%2BSel%20%26%20Co.json");
    // With no segments the suffix follows the slash directly, which addresses the whole store.
    QTest::newRow("root") << kBase << QStringList() << QJsonArray()
                          << QByteArray("http://127.0.0.1:8123/.json");
    // The slash already there must not be doubled.
    QTest::newRow("base with a trailing slash")
        << kBase + u"/"_s << QStringList{u"u1"_s} << QJsonArray()
        << QByteArray("http://127.0.0.1:8123/u1.json");
    QTest::newRow("base with a path")
        << u"https://shop.example.com/db"_s << QStringList{u"u1"_s} << QJsonArray()
        << QByteArray("https://shop.example.com/db/u1.json");
}

// Compares encoded bytes and not QUrl objects, so a difference in escaping alone makes a row fail.
void StoreAddressTest::encodes()
{
    QFETCH(QString, base);
    QFETCH(QStringList, segments);
    QFETCH(QJsonArray, query);
    QFETCH(QByteArray, expected);
    const QUrl url = StoreAddress::of(base, segments, queryOf(query));
    QVERIFY(url.isValid());
    QCOMPARE(url.toEncoded(), expected);
    // What the network layer sends is the same text.
    QCOMPARE(url.toString(QUrl::FullyEncoded).toLatin1(), expected);
}

// One bad segment spoils the address even when the others are good. An empty one would leave two
// slashes in a row, a slash would add a level, and ".." means the parent in a URL path, so each
// could lead to another record.
void StoreAddressTest::refusesBadSegments_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("segments");

    QTest::newRow("empty segment") << kBase << QStringList{u"u1"_s, QString(), u"k"_s};
    QTest::newRow("slash") << kBase << QStringList{u"u1"_s, u"a/b"_s};
    QTest::newRow("dot") << kBase << QStringList{u"u1"_s, u".."_s};
    QTest::newRow("hash") << kBase << QStringList{u"u1"_s, u"a#b"_s};
    QTest::newRow("dollar") << kBase << QStringList{u"u1"_s, u"$x"_s};
    QTest::newRow("brackets") << kBase << QStringList{u"u1"_s, u"a[0]"_s};
    QTest::newRow("control character") << kBase << QStringList{u"u1"_s, u"a\nb"_s};
    QTest::newRow("too long") << kBase << QStringList{QString(769, u'a')};
    QTest::newRow("no base") << QString() << QStringList{u"u1"_s};
}

// An empty URL is the sign of refusal; callers must test for it before use.
void StoreAddressTest::refusesBadSegments()
{
    QFETCH(QString, base);
    QFETCH(QStringList, segments);
    QVERIFY(StoreAddress::of(base, segments).isEmpty());
}

// The helpers put node, collection, key and field in that order. They are stricter than of():
// "Admin Panel" is a good segment there but no node id, so collection() refuses it.
void StoreAddressTest::shopAddresses()
{
    const QByteArray node = kNode.toLatin1();
    QCOMPARE(StoreAddress::collection(kBase, kNode, u"Due Transaction"_s).toEncoded(),
             "http://127.0.0.1:8123/" + node + "/Due%20Transaction.json");
    QCOMPARE(StoreAddress::collection(kBase, kNode, u"Customers"_s,
                                      {{u"orderBy"_s, u"type"_s}, {u"equalTo"_s, u"Fournisseur"_s}})
                 .toEncoded(),
             "http://127.0.0.1:8123/" + node +
                 "/Customers.json?orderBy=%22type%22"
                 "&equalTo=%22Fournisseur%22");
    QCOMPARE(StoreAddress::record(kBase, kNode, u"Products"_s, u"-Nx1"_s).toEncoded(),
             "http://127.0.0.1:8123/" + node + "/Products/-Nx1.json");
    QCOMPARE(
        StoreAddress::field(kBase, kNode, u"Products"_s, u"-Nx1"_s, u"productStock"_s).toEncoded(),
        "http://127.0.0.1:8123/" + node + "/Products/-Nx1/productStock.json");
    // A node that is not an account id never turns into another address.
    for (const QString& bad : {QString(), u"a/b"_s, u"Admin Panel"_s})
        QVERIFY(StoreAddress::collection(kBase, bad, u"Products"_s).isEmpty());
    // A good node is not enough, as the record key is checked too.
    QVERIFY(StoreAddress::record(kBase, kNode, u"Products"_s, u"a/b"_s).isEmpty());
}

// An id has 1 to 128 characters, so the rows sit on both sides of the upper limit. Only ASCII
// letters and digits count: the accented letter and the Arabic digits would pass a Unicode
// letter-or-digit test but must fail here.
void StoreAddressTest::nodeIds_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("valid");

    QTest::newRow("account id") << kNode << true;
    QTest::newRow("one character") << u"a"_s << true;
    QTest::newRow("128 characters") << QString(128, u'x') << true;
    QTest::newRow("129 characters") << QString(129, u'x') << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blank") << u"a b"_s << false;
    QTest::newRow("dash") << u"a-b"_s << false;
    QTest::newRow("slash") << u"a/b"_s << false;
    QTest::newRow("accent") << u"é"_s << false;
    QTest::newRow("Arabic digit") << u"١٢"_s << false;
}

void StoreAddressTest::nodeIds()
{
    QFETCH(QString, node);
    QFETCH(bool, valid);
    QCOMPARE(StoreAddress::isValidNodeId(node), valid);
}

QTEST_GUILESS_MAIN(StoreAddressTest)
#include "store_address_test.moc"
