/*
 * Checks that reading a collection from its raw bytes, in chunks, in pieces or with a sale's lines
 * taken apart, gives what Qt's JSON parser gives on the whole text. One table of bodies, sound and
 * broken, drives both objectChunks and MemberCutter, and a large generated body takes
 * decodeRecords through its chunked path. The last test compares takeTextLines and decodeRecord
 * with a plain parse of the same sale. Where a fast path can't be used, the tests expect it to
 * decline openly and the result to stay the same.
 */
#include "repository/collection_read.h"

#include "cloud/cloud_test_support.h"
#include "model/transaction_model.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::collectionread;

namespace {

// A record that reads any object holding a "name".
struct Named {
    QString name;
    QString storeKey;

    // Leaves storeKey empty: the key is not part of the value, and the collection reading fills it
    // in afterwards. A value that is no object turns into an empty object, so its name is
    // undefined and it is refused like a record without a name.
    static Result<Named> fromJson(const QJsonValue& value)
    {
        const QJsonValue name = value.toObject().value(u"name"_s);
        if (!name.isString())
            return Error{u"NOT_A_RECORD"_s, u"pas un enregistrement"_s, 0};
        return Named{name.toString(), {}};
    }
};

// Gives one "key=name" text per record in reading order, so comparing two lists also compares
// order. The read must have succeeded, since its value is taken unchecked.
QStringList keysOf(const Result<RecordList<Named>>& read)
{
    QStringList keys;
    for (const Named& record : read.value().records)
        keys.append(record.storeKey + u'=' + record.name);
    return keys;
}

// Members of every awkward kind: integer and text keys, texts holding braces, quotes and
// escapes, nested lists, blanks between tokens, and damaged records.
QByteArray awkwardCollection(int count)
{
    QByteArray text = " {\n";
    for (int i = 0; i < count; ++i) {
        if (i)
            text += " ,\n ";
        // Every seventh key is an integer counting down from count, and the others jump about by
        // steps of 13, so the text is not in key order. With count 300, i = 1 gives -N100013 and i
        // = 24 gives -N100012. Neither count used here, 300 or 6000, is a multiple of 13, so no
        // key repeats.
        const QByteArray key = i % 7 == 0
                                   ? QByteArray::number(count - i)
                                   : QByteArray("-N" + QByteArray::number(100000 + i * 13 % count));
        // The first form decodes to nine characters, including a quote, both braces, a backslash
        // and a bracket. A scan that counted brackets inside strings, or took the escaped quote
        // for the end, would cut the member in the wrong place.
        const QByteArray name = i % 5 == 0 ? QByteArray("a \\\"}{\\\\ ]\\u00e9")
                                           : QByteArray("n" + QByteArray::number(i));
        // Valid JSON but not a record, so it must be counted as skipped without failing the read:
        // 546 members out of 6000.
        if (i % 11 == 0)
            text += '"' + key + "\" : \"damaged\"";
        else
            text += '"' + key +
                    "\" : { \"lines\" : [ \"{\\\"q\\\":1}\", [1, {\"x\": null}] ], "
                    "\"name\" : \"" +
                    name + "\" , \"total\": -1.5e2 }";
    }
    return text + "\n} ";
}

} // namespace

class CollectionDecodeTest final : public QObject {
    Q_OBJECT

private slots:
    void chunksHoldEveryMember_data();
    void chunksHoldEveryMember();
    // Qt Test finds rows by the _data suffix, so this forwards to the other table and both tests
    // run on the same bodies.
    void piecesGiveTheMembersOfTheWholeText_data() { chunksHoldEveryMember_data(); }
    void piecesGiveTheMembersOfTheWholeText();
    void aDecodeInChunksReadsLikeAWholeOne();
    void aDamagedAnswerFails();
    void aSaleReadsAlikeWithItsLinesApart_data();
    void aSaleReadsAlikeWithItsLinesApart();
};

void CollectionDecodeTest::chunksHoldEveryMember_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("cut"); // false: no chunk, the whole answer is decoded instead

    QTest::newRow("awkward members") << awkwardCollection(300) << true;
    QTest::newRow("empty object") << QByteArray(" { } ") << true;
    QTest::newRow("numbers and literals") << QByteArray(R"({"a":1,"b":true,"c":null})") << true;
    QTest::newRow("null answer") << QByteArray("null") << false;
    QTest::newRow("array answer") << QByteArray(R"([{"name":"x"}])") << false;
    // The closing brace belongs to the unclosed string here, and in the next row to the inner
    // object, so neither text ever closes its outer object.
    QTest::newRow("string not closed") << QByteArray(R"({"a":"x})") << false;
    QTest::newRow("object not closed") << QByteArray(R"({"a":{"b":1})") << false;
    QTest::newRow("member without value") << QByteArray(R"({"a":})") << false;
    QTest::newRow("text after the object") << QByteArray(R"({"a":1} x)") << false;
    QTest::newRow("missing comma") << QByteArray(R"({"a":1 "b":2})") << false;
}

void CollectionDecodeTest::chunksHoldEveryMember()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, cut);
    // An empty list means the body could not be cut, so even an object without members has to
    // yield a chunk.
    const QList<QByteArray> chunks = objectChunks(body, 512);
    QCOMPARE(!chunks.isEmpty(), cut);
    if (!cut)
        return;
    // Each chunk must parse as an object by itself. Merging them restores the whole, and a lost or
    // altered member shows up in the comparison.
    QJsonObject joined;
    for (const QByteArray& chunk : chunks) {
        QJsonParseError error;
        const QJsonObject part = QJsonDocument::fromJson(chunk, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        for (auto it = part.begin(); it != part.end(); ++it)
            joined.insert(it.key(), it.value());
    }
    QCOMPARE(joined, QJsonDocument::fromJson(body).object());
    if (body.size() > 4096)
        QVERIFY(chunks.size() > 1);
}

void CollectionDecodeTest::piecesGiveTheMembersOfTheWholeText()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, cut);
    const std::optional<QList<MemberSpan>> spans = objectMembers(body, 0, body.size());
    QCOMPARE(spans.has_value(), cut);
    QStringList expected; // key and value texts
    // For a body that can't be cut, expected stays empty and only the cutter's verdict is checked
    // below.
    if (spans) {
        for (const MemberSpan& span : *spans)
            expected.append(
                QString::fromUtf8(body.mid(span.keyBegin, span.keyEnd - span.keyBegin) + '=' +
                                  body.mid(span.valueBegin, span.valueEnd - span.valueBegin)));
    }
    // Followed by the brace that closes an event around it.
    const QByteArray text = body + " }\n";
    // Pieces of one byte split every key, escape and number, while the last size feeds the whole
    // text at once. The members must not depend on where the pieces end.
    for (const qsizetype pieceSize :
         {qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(64), qsizetype(4096), text.size()}) {
        MemberCutter cutter(QByteArrayLiteral("}"));
        QStringList members;
        const auto takeRun = [&] {
            // The spans count from the start of this run's own text, not from the start of the
            // body, so they are only meaningful together with run.text.
            const MemberCutter::Run run = cutter.take();
            for (const MemberSpan& span : run.members)
                members.append(QString::fromUtf8(
                    run.text.mid(span.keyBegin, span.keyEnd - span.keyBegin) + '=' +
                    run.text.mid(span.valueBegin, span.valueEnd - span.valueBegin)));
        };
        for (qsizetype at = 0; at < text.size(); at += pieceSize) {
            cutter.feed(QByteArrayView(text).sliced(at, std::min(pieceSize, text.size() - at)));
            // Taking members in the middle of the feed shows that a run can be handed over while a
            // later member is still incomplete. The call after the loop collects what remains.
            if (cutter.pendingMembers() >= 3)
                takeRun();
        }
        takeRun();
        const QByteArray row = "pieces of " + QByteArray::number(pieceSize);
        QVERIFY2(cutter.complete() == cut, row);
        // On a broken body the cutter may have handed out good members before meeting the damage,
        // so the list is compared only when the whole is sound.
        if (cut)
            QVERIFY2(members == expected, row);
    }
}

void CollectionDecodeTest::aDecodeInChunksReadsLikeAWholeOne()
{
    // Large enough to be decoded in chunks on the thread pool.
    const QByteArray body = awkwardCollection(6000);
    // Guards the premise of the test: if the generator came to write less, the comparison could
    // pass without the chunked path being used.
    QVERIFY(body.size() > 512 * 1024);
    const QString what = u"les essais"_s;
    const auto keepAll = [](const Named&) {
        return true;
    };
    const Result<RecordList<Named>> whole =
        readRecords<Named>(QJsonDocument::fromJson(body).object(), what);
    const Result<RecordList<Named>> chunked =
        test::finish(decodeRecords<Named>(body, what, keepAll));
    QVERIFY(whole && chunked);
    QCOMPARE(keysOf(chunked), keysOf(whole));
    QCOMPARE(chunked.value().skipped, whole.value().skipped);
    QVERIFY(whole.value().skipped > 0);
    // The largest i, 5999, is a multiple of 7, so its key is 6000 - 5999 = 1 although it is
    // written last. Finding it first shows that order is restored across chunks.
    QCOMPARE(keysOf(chunked).first(), u"1=n5999"_s); // integer keys first, numerically

    const auto keepShort = [](const Named& record) {
        return record.name.size() < 4;
    };
    const Result<RecordList<Named>> kept =
        test::finish(decodeRecords<Named>(body, what, keepShort));
    QVERIFY(kept);
    for (const Named& record : kept.value().records)
        QVERIFY(record.name.size() < 4);
    // Keeps n1 to n99 at most, as n100 already has four characters. Records the filter turns away
    // are not damaged, so the skipped count must not move.
    QCOMPARE(kept.value().skipped, whole.value().skipped);
}

void CollectionDecodeTest::aDamagedAnswerFails()
{
    const auto keepAll = [](const Named&) {
        return true;
    };
    // Only the first number is spoilt, with a text of equal length. A member of the wrong shape is
    // skipped, but text that is not JSON makes the whole answer invalid.
    QByteArray body = awkwardCollection(6000);
    // Scans as members but is no JSON: one chunk fails, so the whole read does.
    body.replace(body.indexOf("-1.5e2"), 6, "-1.5x2");
    const Result<RecordList<Named>> read =
        test::finish(decodeRecords<Named>(body, u"les essais"_s, keepAll));
    QVERIFY(!read);
    QCOMPARE(read.error().code, u"INVALID_ANSWER"_s);
}

void CollectionDecodeTest::aSaleReadsAlikeWithItsLinesApart_data()
{
    QTest::addColumn<QByteArray>("list"); // the member "productList" as written, or none
    QTest::addColumn<bool>("apart");      // whether its texts are read apart
    QTest::addColumn<QString>("name");    // the first line's product, when the sale reads

    // A line is stored as a JSON text that itself holds JSON, so its quotes are escaped once more
    // than those of the sale around it.
    const QByteArray line = R"("{\"product_id\":\"61\",\"product_name\":\"Riz 5 kg\",)"
                            R"(\"sub_total\":\"1025\",\"quantity\":18,\"item_cart_index\":-1,)"
                            R"(\"stock\":67,\"serialNumber\":[]}")";
    QTest::newRow("as the program writes them")
        << R"("productList":[)" + line + "," + line + "]" << true << u"Riz 5 kg"_s;
    QTest::newRow("blanks between the texts")
        << "\"productList\" :\n [ " + line + " ,\t" + line + " ] " << true << u"Riz 5 kg"_s;
    // Escapes are undone twice, once for the list's text and once for the line inside it. Three
    // backslashes and a quote become an escaped quote, then a plain one; two backslashes and an n
    // become a line feed.
    QTest::newRow("escapes of every kind")
        << QByteArray(R"("productList":["{\"product_name\":\"caf\u00e9 \\\"n\u00b01\\\")"
                      R"( \/ 2\\n \u20ac\u0041\",\"quantity\":1,\"item_cart_index\":-1}"])")
        << true << u"café \"n°1\" / 2\n €A"_s;
    QTest::newRow("a character beyond the first plane, as it stands")
        << QByteArray(R"("productList":["{\"product_name\":\"Thé 🍵\",\"quantity\":1,)"
                      R"(\"item_cart_index\":0}"])")
        << true << u"Thé 🍵"_s;
    QTest::newRow("a character beyond the first plane, escaped")
        << QByteArray(R"("productList":["{\"product_name\":\"Th\u00e9 \ud83c\udf75\",)"
                      R"(\"quantity\":1,\"item_cart_index\":0}"])")
        << false << u"Thé 🍵"_s;
    QTest::newRow("an empty list") << QByteArray(R"("productList":[ ])") << true << QString();
    QTest::newRow("no list") << QByteArray() << false << QString();
    QTest::newRow("a line that is no text")
        << QByteArray(R"("productList":[{"quantity":1,"item_cart_index":0}])") << false
        << QString();
    QTest::newRow("a text that is no line")
        << QByteArray(R"("productList":["{\"quantity\":"])") << true << QString();
    // Qt's parser keeps the last of two equal keys, so the sale must show the product of the
    // second list. Reading the lines apart is declined here.
    QTest::newRow("the list twice")
        << R"("productList":[],"productList":[)" + line + "]" << false << u"Riz 5 kg"_s;
    // The escape spells a capital L, so both keys are the same once decoded although their bytes
    // differ. Comparing raw bytes alone would miss the duplicate.
    QTest::newRow("the list again under its key written with an escape")
        << R"("productList":[],"product\u004cist":[)" + line + "]" << false << u"Riz 5 kg"_s;
    QTest::newRow("a byte that is no UTF-8 after a backslash in a line")
        << QByteArray("\"productList\":[\"{\\\"product_name\\\":\\\"x\\\\\xA9\\\",") +
               R"(\"quantity\":1,\"item_cart_index\":0}"])"
        << false << QString();
    // Undoing the outer escape leaves a bare control character inside the line's own string, where
    // JSON doesn't allow one.
    QTest::newRow("a control character escaped")
        << QByteArray(R"("productList":["{\"product_name\":\"a\u0001\",\"quantity\":1,)"
                      R"(\"item_cart_index\":0}"])")
        << false << QString();
    QTest::newRow("a control character as it stands: no JSON")
        << QByteArray("\"productList\":[\"{\\\"product_name\\\":\\\"a\tb\\\"}\"]") << false
        << QString();
}

// A sale reads the same whether its lines' texts are read apart or with the whole record:
// the same record, or the same failure and the same stored value.
void CollectionDecodeTest::aSaleReadsAlikeWithItsLinesApart()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, apart);
    QFETCH(QString, name);
    QByteArray text = R"({"customerName":"Kouakou Zadi","customerPhone":"0119936488",)"
                      R"("customerType":"Grossiste","invoiceNumber":"1",)"
                      R"("purchaseDate":"2025-12-01 07:29:38.597555","discountAmount":0.0,)"
                      R"("vat":0.0,"serviceCharge":0.0,"totalAmount":100450.0,)"
                      R"("amountReceipt":110000.0,"dueAmount":0.0,"returnAmount":9550.0,)"
                      R"("lossProfit":8800.0,"totalQuantity":38,"sellerName":"Admin",)"
                      R"x("isPaid":true,"paymentType":"Espèce (Cash)",)x";
    // The comma goes in only with a list, so the row without one still gives valid JSON.
    if (!list.isEmpty())
        text += list + ',';
    text += R"("time":1764574214600})";
    // Inside a larger text, as a member of a collection is.
    const QByteArray around = "{\"k\":" + text + "}";
    // Searching from 1 passes over the outer brace. The prefix takes five bytes, so begin is 5,
    // and end is the index of the outer closing brace, just past the sale's last byte.
    const qsizetype begin = around.indexOf('{', 1);
    const qsizetype end = around.size() - 1;

    QCOMPARE(takeTextLines(around, begin, end, QByteArrayView(SaleTransactionModel::kTextLines))
                 .has_value(),
             apart);
    // A marker that shows whether decodeRecord wrote here: it must survive a success, and on
    // failure give way to the parsed object, or to null when the text is no JSON object.
    QJsonValue stored(u"unchanged"_s);
    const Result<SaleTransactionModel> read =
        decodeRecord<SaleTransactionModel>(around, begin, end, &stored);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    const bool object = error.error == QJsonParseError::NoError && document.isObject();
    // Text that is no object never reaches fromJson; a default Error takes its place, and
    // decodeRecord's message is compared with that one.
    const Result<SaleTransactionModel> whole =
        object ? SaleTransactionModel::fromJson(document.object())
               : Result<SaleTransactionModel>(Error{});
    QCOMPARE(bool(read), bool(whole));
    if (apart) {
        // The texts read apart give the same sale, not only through the reading whole that
        // follows a failure.
        const std::optional<TextLines> taken =
            takeTextLines(around, begin, end, QByteArrayView(SaleTransactionModel::kTextLines));
        // Goes through the separated texts directly. Comparing decodeRecord alone could hide a
        // mistake in them, because it can fall back on the whole text.
        const Result<SaleTransactionModel> fromTexts = SaleTransactionModel::fromJson(
            QJsonDocument::fromJson(taken->rest).object(), taken->lines);
        QCOMPARE(bool(fromTexts), bool(whole));
        if (whole)
            QVERIFY(fromTexts.value() == whole.value());
        else
            QCOMPARE(fromTexts.error().message, whole.error().message);
    }
    if (whole) {
        QVERIFY(read.value() == whole.value());
        QCOMPARE(stored, QJsonValue(u"unchanged"_s));
        // Rows whose list is empty or absent give no name, which also keeps first() from being
        // called on a list without lines.
        if (!name.isEmpty())
            QCOMPARE(read.value().productList->first().product_name, std::optional(name));
    } else {
        // A row that names a product promises a readable sale, so landing here with a name is a
        // failure even if both readings agree.
        QVERIFY(name.isEmpty());
        QCOMPARE(read.error().message, whole.error().message);
        QCOMPARE(stored, object ? QJsonValue(document.object()) : QJsonValue());
    }
}

QTEST_GUILESS_MAIN(CollectionDecodeTest)
#include "collection_decode_test.moc"
