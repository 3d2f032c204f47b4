/*
 * Checks that decoding records with a shared pool of texts gives the same records as decoding
 * without it, and that the pool lasts exactly as long as it should. A TextPool::Scope turns the
 * pool on for the code around it; decoded() turns test JSON into a record, and checkAlike()
 * compares records made inside a scope with one made outside. The remaining tests look at which
 * texts share memory, at nested scopes, at scopes on several threads and at the bound on entries.
 * The JSON constants and builders at the top feed them all.
 */
#include "model/text_pool.h"

#include "model/add_to_cart_model.h"
#include "model/customer_model.h"
#include "model/daily_transaction_model.h"
#include "model/expense_model.h"
#include "model/product_model.h"
#include "model/record_test_support.h"
#include "model/transaction_model.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

// A cart line is read from its map, every other record from its value.
template <typename T> Result<T> fromStored(const QJsonObject& json)
{
    // The branch is chosen at compile time, so a record type needs just the function it is read
    // with, not both.
    if constexpr (std::is_same_v<T, AddToCartModel>)
        return T::fromMap(json);
    else
        return T::fromJson(QJsonValue(json));
}

// The writing counterpart of fromStored(): the two must pick the same form for a type, or reading
// back what was written would fail.
template <typename T> QJsonObject mapOf(const T& record)
{
    if constexpr (std::is_same_v<T, AddToCartModel>)
        return record.toMap();
    else
        return record.toJson();
}

// Stops the whole run on bad test data. QVERIFY cannot be used here, as it leaves with a plain
// return and this function has to return a record; a row that does not parse is also a mistake in
// the test, not a result.
template <typename T> T decoded(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", qPrintable(error.errorString()));
    Result<T> record = fromStored<T>(document.object());
    if (!record)
        qFatal("unreadable test record: %s", qPrintable(record.error().message));
    return std::move(record).value();
}

// What a record writes, its ordered text and its map, with the "time" of the moment (also
// that of a nested record) left out.
template <typename T> QPair<QString, QString> written(const T& record)
{
    // The optional comma goes with the key, so {"a":1,"time":17} becomes {"a":1}. Without this,
    // two records written a millisecond apart would differ. The results are compared as texts and
    // not parsed again.
    static const QRegularExpression time(uR"J(,?"time":[0-9]+)J"_s);
    const QString ordered = recordjson::toOrderedText(record.toFields());
    const QString map =
        QString::fromUtf8(QJsonDocument(mapOf(record)).toJson(QJsonDocument::Compact));
    return {QString(ordered).remove(time), QString(map).remove(time)};
}

// A stored cart line's text as a sale holds it, escaped for the JSON of the sale.
QByteArray lineText(const QByteArray& line)
{
    // JSON needs an array or object at the top, so the text is wrapped in a list of one: the
    // result is ["{\"uuid\":...}"], brackets included. It can serve as a whole product list, while
    // callers joining several lines cut off the first and last byte.
    return QJsonDocument(QJsonArray{QString::fromUtf8(line)}).toJson(QJsonDocument::Compact);
}

// Builds a sale around a product list. The lines are put in as they are, so they must already be a
// JSON array, and its items are texts that each hold a cart line, as lineText() makes them.
QByteArray sale(const QByteArray& lines, const QByteArray& extra = {})
{
    return R"J({"customerName":"Awa Koné","customerPhone":"0700000001","customerType":"Détaillant",)J"
           R"J("invoiceNumber":"17","purchaseDate":"2026-03-05 10:15:00.123","discountAmount":0,)J"
           R"J("vat":0,"serviceCharge":0,"totalAmount":4500,"amountReceipt":4500,"dueAmount":0,)J"
           R"J("returnAmount":0,"lossProfit":600.5,"totalQuantity":3,"sellerName":"Yao Konan",)J"
           R"J("isPaid":true,"paymentType":"Espèce (Cash)",)J" +
           extra + R"("productList":)" + lines + R"(,"time":1764672846495})";
}

// A line with nulls in many places and no product details, its product_id a text and its serial
// numbers an empty list.
const QByteArray kPlainLine =
    R"J({"uuid":null,"product_id":"6189719471791","product_name":"Clous Familial Tropica 50 mm",)J"
    R"J("product_brand_name":null,"unit_price":null,"sub_total":"1350","unique_check":null,)J"
    R"J("quantity":1,"item_cart_index":-1,"stock":134,"productPurchasePrice":950.0,)J"
    R"J("product_details":null,"serialNumber":[]})J";

// A line with nested details, accents, an emoji outside the basic Unicode plane and numbers where
// the plain line has texts. The value 9007199254740993 is 2^53 + 1, which a double cannot hold: it
// would round to the ...992 of the next line, and the two details would wrongly look the same.
const QByteArray kDetailedLine =
    R"J({"uuid":"c0ffee-1","product_id":6189719471791,"product_name":"Téléphone « Ébène » 📱",)J"
    R"J("product_brand_name":"Ébène","unit_price":45000,"sub_total":"44500.50",)J"
    R"J("unique_check":"6189719471791S1","quantity":2,"item_cart_index":3,"stock":-2,)J"
    R"J("productPurchasePrice":"38400","product_details":{"productName":"Téléphone","price":950.0,)J"
    R"J("big":9007199254740993,"tags":["a",""],"nested":{"x":null,"y":[]}},)J"
    R"J("serialNumber":["S1","S2"]})J";

// The same details but for numbers written otherwise: a value of its own.
const QByteArray kOtherDetailsLine =
    R"J({"uuid":"c0ffee-2","product_id":6189719471791,"product_name":"Téléphone « Ébène » 📱",)J"
    R"J("product_brand_name":"Ébène","unit_price":45000,"sub_total":"44500.50",)J"
    R"J("unique_check":"6189719471791S3","quantity":1,"item_cart_index":4,)J"
    R"J("productPurchasePrice":"38400","product_details":{"productName":"Téléphone","price":950,)J"
    R"J("big":9007199254740992,"tags":["a",""],"nested":{"x":null,"y":[]}},"serialNumber":["S3"]})J";

// A product whose figures are all stored as texts, with many of them empty. Empty texts must come
// back empty, not as "null".
const QByteArray kProduct =
    R"J({"productName":"Peinture à eau Familial Sassandra 10 L","productCategory":"Quincaillerie",)J"
    R"J("size":"","color":"","weight":"","capacity":"","type":"Professionnel","warranty":"",)J"
    R"J("brandName":"Sassandra","productCode":"6180607656627","productStock":"5",)J"
    R"J("productUnit":"Pièces (PC)","productSalePrice":"46500","productPurchasePrice":"38400",)J"
    R"J("productDiscount":"","productWholeSalePrice":"40600","productDealerPrice":"44200",)J"
    R"J("productManufacturer":"Manufacture de Bouaké","productPicture":"","serialNumber":[],)J"
    R"J("time":1765619794403})J";

// A product with numbers in place of texts, a negative stock, no "time" and the serial number E1
// twice. The repeated serial must survive, since sharing a text does not mean removing duplicates.
const QByteArray kOddProduct =
    R"J({"productName":"Écran","productCategory":"Électronique","size":"XL","color":"Noir",)J"
    R"J("weight":1.5,"capacity":"","type":"","warranty":"2 Ans","brandName":"Kaba",)J"
    R"J("productCode":12345,"productStock":-3,"productUnit":"Pièces (PC)",)J"
    R"J("productSalePrice":150000,"productPurchasePrice":"120000.75","productDiscount":"0",)J"
    R"J("productWholeSalePrice":"","productDealerPrice":"","productManufacturer":"",)J"
    R"J("productPicture":"https://example.invalid/e.png","serialNumber":["E1","E2","E1"]})J";

// Builds a purchase, whose product list holds product maps directly, not texts as in sale(). The
// constants can therefore be joined with commas without lineText().
QByteArray purchase(const QByteArray& lines)
{
    return R"J({"customerName":"Établissements Brou","customerPhone":"0100137965",)J"
           R"J("customerType":"Fournisseur","invoiceNumber":"1","purchaseDate":"2025-12-13 09:55:49.3",)J"
           R"J("discountAmount":1900.0,"totalAmount":190100.0,"amountReceipt":190100.0,)J"
           R"J("dueAmount":0.0,"returnAmount":0.0,"sellerName":"Yao Konan","isPaid":true,)J"
           R"J("paymentType":"Paiment Mobile","productList":)J" +
           lines + R"J(,"time":1765619794403})J";
}

// The phone and the seller name are numbers here, so the texts the record holds are made during
// the read and do not exist in the JSON.
const QByteArray kDue =
    R"J({"customerName":"Arsène Ouattara","customerPhone":144491268,"customerType":"Détaillant",)J"
    R"J("invoiceNumber":"85","purchaseDate":"2026-01-02 08:00:00.0","totalDue":5000,)J"
    R"J("dueAmountAfterPay":2000,"payDueAmount":3000,"isPaid":false,"paymentType":"Espèce (Cash)",)J"
    R"J("sellerName":17,"time":1764672846495})J";

const QByteArray kCustomer =
    R"J({"customerName":"Arsène Ouattara","phoneNumber":"0144491268","type":"Détaillant",)J"
    R"J("profilePicture":"","emailAddress":"arsene@example.invalid","customerAddress":"Cocody",)J"
    R"J("due":"12500.5","time":1764672846495})J";

const QByteArray kExpense =
    R"J({"expenseDate":"2026-02-01 09:00:00.0","category":"Loyer","account":"Caisse",)J"
    R"J("amount":"150000","expanseFor":"Loyer de février","paymentType":"Espèce (Cash)",)J"
    R"J("referenceNo":"R-17","note":"","time":1764672846495})J";

// The amount is a number, whereas the expense above stores its amount as a text; both kinds have
// to read alike with and without the pool.
const QByteArray kIncome =
    R"J({"incomeDate":"2026-02-01 09:00:00.0","category":"Location","account":"Banque",)J"
    R"J("amount":25000,"incomeFor":"Vitrine","paymentType":"Virement","referenceNo":"",)J"
    R"J("note":"payé d’avance","time":1764672846495})J";

// Builds a journal entry around one nested record. Date, id and type go between quotes unescaped,
// so they must hold no quote or backslash; nested must be complete JSON, and nestedKey decides
// which field of the entry it fills.
QByteArray journal(const QByteArray& date, const QByteArray& id, const QByteArray& type,
                   const QByteArray& nestedKey, const QByteArray& nested)
{
    return R"({"name":"Awa Koné","date":")" + date + R"(","type":")" + type +
           R"J(","total":4500,"paymentIn":4500,"paymentOut":0,"remainingBalance":253500,"id":")J" +
           id + R"(",")" + nestedKey + R"(":)" + nested + R"(,"time":1764672846889})";
}

// Decodes the same JSON once without a pool and twice within one: the first read fills the pool,
// the second finds its texts there, so both paths are compared with the plain record. The records
// are declared before the inner block because they must outlive the pool, which also shows that
// their texts stay valid after it is gone.
template <typename T> void checkAlike(const QByteArray& json)
{
    const T plain = decoded<T>(json);
    T first;
    T second;
    {
        const TextPool::Scope pooled;
        first = decoded<T>(json);
        second = decoded<T>(json);
    }
    QCOMPARE(first, plain);
    QCOMPARE(second, plain);
    // Equality alone could miss a difference the comparison does not look at, so the written texts
    // are compared as well.
    QCOMPARE(written(first), written(plain));
    QCOMPARE(written(second), written(plain));
    // Read back from what it writes, it is still the same record.
    QCOMPARE(fromStored<T>(mapOf(first)).value(), plain);
    // A cart line was compared through toMap() so far, so its other written form is checked here.
    if constexpr (std::is_same_v<T, AddToCartModel>)
        QCOMPARE(first.toJson(), plain.toJson());
}

using Check = void (*)(const QByteArray&);

} // namespace

// Lets a function pointer travel through a test table, so a row can name the checkAlike() of its
// record type.
Q_DECLARE_METATYPE(Check)

class TextPoolTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this before every test function and every data row. A scope left open or a pool
    // left filled by one test therefore shows up at the next, instead of skewing its sharing
    // checks.
    void init()
    {
        QVERIFY(!TextPool::active());
        QCOMPARE(TextPool::size(), 0);
    }

    // One row for each kind of record and for its odd inputs. The record type lives in the
    // function pointer, so a new type needs a row and no branch in the test itself.
    void decodesAlikeWithAndWithoutPool_data()
    {
        QTest::addColumn<Check>("check");
        QTest::addColumn<QByteArray>("json");
        const QByteArray plain = lineText(kPlainLine);
        const QByteArray detailed = lineText(kDetailedLine);
        const QByteArray other = lineText(kOtherDetailsLine);
        const auto row = [](const char* name, Check check, const QByteArray& json) {
            QTest::newRow(name) << check << json;
        };
        // The brackets added by lineText() are cut off before joining, giving [line,line]. The
        // same line twice makes its texts recur within a single sale, not just between two reads.
        row("sale, lines without details", &checkAlike<SaleTransactionModel>,
            sale("[" + plain.mid(1, plain.size() - 2) + "," + plain.mid(1, plain.size() - 2) +
                 "]"));
        // The first two lines have details that differ just in how numbers are written or in one
        // last digit, so a pool that mistook one for the other would give the second line the
        // wrong details.
        row("sale, lines with details", &checkAlike<SaleTransactionModel>,
            sale("[" + detailed.mid(1, detailed.size() - 2) + "," + other.mid(1, other.size() - 2) +
                 "," + plain.mid(1, plain.size() - 2) + "]"));
        // Has neither product list, seller nor time, and uses a flag, numbers and a null where
        // texts usually stand. The texts made from them must be the same whether or not they pass
        // through the pool.
        row("sale without lines nor seller, odd kinds", &checkAlike<SaleTransactionModel>,
            R"J({"customerName":"","customerPhone":771234567,"customerType":true,)J"
            R"J("invoiceNumber":12,"purchaseDate":"","discountAmount":"10.255","totalAmount":"0",)J"
            R"J("dueAmount":-5,"returnAmount":0,"lossProfit":0,"paymentType":null})J");
        row("sale with an empty list of lines", &checkAlike<SaleTransactionModel>, sale("[]"));
        row("line without details", &checkAlike<AddToCartModel>, kPlainLine);
        row("line with details", &checkAlike<AddToCartModel>, kDetailedLine);
        row("line with other details", &checkAlike<AddToCartModel>, kOtherDetailsLine);
        // Empty texts and an empty details map are values of their own; the pool must not turn
        // them into missing ones.
        row("line with empty texts", &checkAlike<AddToCartModel>,
            R"J({"uuid":"","product_id":"","product_name":"","sub_total":"","unit_price":"",)J"
            R"J("quantity":0,"item_cart_index":0,"product_details":{},"product_brand_name":""})J");
        // The same product stands before and after a different one, so its texts are found again
        // in the pool after others have been added.
        row("purchase", &checkAlike<PurchaseTransactionModel>,
            purchase("[" + kProduct + "," + kOddProduct + "," + kProduct + "]"));
        row("due, numbers for texts", &checkAlike<DueTransactionModel>, kDue);
        row("product", &checkAlike<ProductModel>, kProduct);
        row("product, numbers for texts", &checkAlike<ProductModel>, kOddProduct);
        row("customer without balances", &checkAlike<CustomerModel>, kCustomer);
        row("expense", &checkAlike<ExpenseModel>, kExpense);
        row("income", &checkAlike<IncomeModel>, kIncome);
        row("journal entry of a sale", &checkAlike<DailyTransactionModel>,
            journal("2026-03-05 10:15:00.123", "17", "Vente", "saleTransactionModel",
                    sale("[" + detailed.mid(1, detailed.size() - 2) + "]")));
        // The entry says 2026-03-06 and 18, its sale 2026-03-05 10:15:00.123 and 17. Sharing the
        // nested record's texts is right just when they are equal, so here the entry must keep its
        // own.
        row("journal entry whose date and id are not its sale's",
            &checkAlike<DailyTransactionModel>,
            journal("2026-03-06", "18", "Vente", "saleTransactionModel", sale(plain)));
        row("journal entry of a purchase", &checkAlike<DailyTransactionModel>,
            journal("2025-12-13 09:55:49.3", "1", "Achat", "purchaseTransactionModel",
                    purchase("[" + kProduct + "]")));
        row("journal entry of a due", &checkAlike<DailyTransactionModel>,
            journal("2026-01-02 08:00:00.0", "85", "Encaissement", "dueTransactionModel", kDue));
        row("journal entry of an expense", &checkAlike<DailyTransactionModel>,
            journal("2026-02-01 09:00:00.0", "2026-02-01 09:00:00.0", "Dépense", "expenseModel",
                    kExpense));
    }

    // A failed comparison returns from the check and not from this function, so the pool is still
    // examined afterwards.
    void decodesAlikeWithAndWithoutPool()
    {
        QFETCH(Check, check);
        QFETCH(QByteArray, json);
        check(json);
        QVERIFY(!TextPool::active());
        QCOMPARE(TextPool::size(), 0);
    }

    // Looks at memory, not at values: isSharedWith() is true when two QStrings use the same data,
    // which equality cannot tell. Two reads of one sale must share the texts likely to recur in
    // other records, but not the invoice number or the date.
    void sharesRecurringTextsOnly()
    {
        const QByteArray json = sale(lineText(kDetailedLine));
        SaleTransactionModel a;
        SaleTransactionModel b;
        {
            const TextPool::Scope pooled;
            a = decoded<SaleTransactionModel>(json);
            b = decoded<SaleTransactionModel>(json);
        }
        QVERIFY(a.customerName.isSharedWith(b.customerName));
        QVERIFY(a.customerPhone.isSharedWith(b.customerPhone));
        QVERIFY(a.paymentType.isSharedWith(b.paymentType));
        QVERIFY(a.sellerName->isSharedWith(*b.sellerName));
        QVERIFY(
            a.productList->at(0).product_name->isSharedWith(*b.productList->at(0).product_name));
        // What is the record's own is never pooled.
        QVERIFY(!a.invoiceNumber.isSharedWith(b.invoiceNumber));
        QVERIFY(!a.purchaseDate.isSharedWith(b.purchaseDate));

        // Outside a scope, each record holds its own texts.
        const SaleTransactionModel c = decoded<SaleTransactionModel>(json);
        const SaleTransactionModel d = decoded<SaleTransactionModel>(json);
        QVERIFY(!c.customerName.isSharedWith(d.customerName));
        // Sharing is invisible to comparison: an unpooled record equals a pooled one made from the
        // same text.
        QCOMPARE(c, a);
    }

    // No scope is open, so the sharing seen here comes from reading the entry itself, not from the
    // pool. Date and id equal those of the sale, the opposite of the row with 2026-03-06 and 18.
    void journalEntrySharesItsRecordsDateAndId()
    {
        const DailyTransactionModel entry = decoded<DailyTransactionModel>(
            journal("2026-03-05 10:15:00.123", "17", "Vente", "saleTransactionModel",
                    sale(lineText(kPlainLine))));
        QVERIFY(entry.date.isSharedWith(entry.saleTransactionModel->purchaseDate));
        QVERIFY(entry.id.isSharedWith(entry.saleTransactionModel->invoiceNumber));
    }

    // Scopes nest, and the pool is emptied when the last one ends, not the first. The test closes
    // the inner scope, then the outer one, and looks at the pool after each step.
    void poolEndsWithTheLastScope()
    {
        const QByteArray json = sale(lineText(kDetailedLine));
        SaleTransactionModel kept;
        {
            const TextPool::Scope outer;
            {
                const TextPool::Scope inner;
                QVERIFY(TextPool::active());
                // Decoded into a record declared outside both scopes, so that its texts can be
                // examined after the pool has been emptied.
                kept = decoded<SaleTransactionModel>(json);
                QVERIFY(TextPool::size() > 0);
            }
            // Another decoding still runs: the pool stays.
            QVERIFY(TextPool::active());
            QVERIFY(TextPool::size() > 0);
        }
        QVERIFY(!TextPool::active());
        QCOMPARE(TextPool::size(), 0);
        // The records keep what they share.
        QCOMPARE(kept, decoded<SaleTransactionModel>(json));
        // Without a scope the pool holds nothing and gives back what it is given.
        const QString name = QString::fromUtf8("Awa Koné");
        // With no scope open, share() must hand back the very same data and not a copy, and must
        // not start filling the pool.
        QVERIFY(TextPool::share(name).isSharedWith(name));
        QCOMPARE(TextPool::share(QJsonValue(name)), QJsonValue(name));
        QCOMPARE(TextPool::size(), 0);
        // A new scope starts from nothing.
        const TextPool::Scope again;
        QCOMPARE(TextPool::size(), 0);
        // The kept record still holds its text from the earlier pool, but the new pool knows
        // nothing of it. A shared text here would mean that entries had survived the last scope.
        QVERIFY(!decoded<SaleTransactionModel>(json).customerName.isSharedWith(kept.customerName));
    }

    // Eight threads decode the same 200 sales, each within its own scope, and must all get what a
    // single thread gets without a pool. Every third sale has a detailed line, so both kinds of
    // line are in use at once.
    void decodingsSideBySideOnThreads()
    {
        QList<QByteArray> texts;
        for (int i = 0; i < 200; ++i) {
            const QByteArray line = lineText(i % 3 == 0 ? kDetailedLine : kPlainLine);
            texts.append(sale(line));
        }
        // Decoded before any thread starts and outside a scope, so the reference owes nothing to
        // the pool under test.
        QList<SaleTransactionModel> expected;
        for (const QByteArray& text : std::as_const(texts))
            expected.append(decoded<SaleTransactionModel>(text));
        constexpr int threads = 8;
        // Sized before the threads start: each writes to its own element and the vector never
        // grows, so the results need no lock.
        std::vector<QList<SaleTransactionModel>> results(threads);
        {
            std::vector<std::thread> running;
            for (int t = 0; t < threads; ++t) {
                // The index is captured by value because the loop goes on changing it. The lists
                // are captured by reference, which holds since the threads are joined before
                // either list goes away.
                running.emplace_back([&texts, &results, t] {
                    // Each thread its own scope, some ending while others still decode.
                    const TextPool::Scope pooled;
                    // Thread t decodes the list t % 3 + 1 times: once for 0, 3 and 6, twice for 1,
                    // 4 and 7, three times for 2 and 5. The scopes thus tend to end at different
                    // moments.
                    for (int round = 0; round <= t % 3; ++round) {
                        results[size_t(t)].clear();
                        // std::as_const keeps the loop on the const iterators, so a list read by
                        // all threads is never asked to detach.
                        for (const QByteArray& text : std::as_const(texts))
                            results[size_t(t)].append(decoded<SaleTransactionModel>(text));
                    }
                });
            }
            // Joined before the results are compared, as the threads write them without a lock. A
            // std::thread destroyed while still joinable would also end the program.
            for (std::thread& thread : running)
                thread.join();
        }
        for (const QList<SaleTransactionModel>& result : results)
            QCOMPARE(result, expected);
        QVERIFY(!TextPool::active());
        QCOMPARE(TextPool::size(), 0);
    }

    // Offers ten more distinct texts than the pool may hold. Its size must stop exactly at the
    // bound, and earlier entries must not be pushed out to make room for later ones.
    void poolIsBounded()
    {
        const TextPool::Scope pooled;
        for (qsizetype i = 0; i < TextPool::kMaxEntries + 10; ++i)
            TextPool::share(QString::number(i));
        // The numbers from 0 upwards are all different texts, so each takes an entry of its own
        // until the pool is full.
        QCOMPARE(TextPool::size(), TextPool::kMaxEntries);
        // Past the bound, equal texts are given back as they come, unshared.
        const QString a = TextPool::share(u"past the bound"_s);
        const QString b = TextPool::share(u"past the bound"_s);
        QCOMPARE(a, b);
        QVERIFY(!a.isSharedWith(b));
        // What the pool holds is still shared.
        QVERIFY(TextPool::share(u"7"_s).isSharedWith(TextPool::share(u"7"_s)));
    }
};

// None of the tests needs a window, so the program runs without a GUI application.
QTEST_GUILESS_MAIN(TextPoolTest)
#include "text_pool_test.moc"
