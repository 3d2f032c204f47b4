#include "app_bench.h"

#include "cloud/store_address.h"
#include "routine/atomic_update.h"
#include "ui/my_app.h"

#include <QDateTime>
#include <QJsonDocument>

#include <httplib.h>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

// Apart from app_bench.cpp: httplib's headers and the kernel's TCP header do not build together.

namespace tq::bench {

namespace {

// The object at `url` as the program's client reads it; none when the read failed.
QCoro::Task<std::optional<QJsonObject>> readObject(tq::RestClient& rest, QUrl url)
{
    const tq::Result<tq::RestReply> reply = co_await rest.get(url);
    if (!reply || !reply.value().isOk()) {
        std::fprintf(stderr, "the other till could not read %s\n",
                     qPrintable(url.path(QUrl::FullyDecoded)));
        co_return std::nullopt;
    }
    co_return reply.value().json().toObject();
}

// A whole number stored as a number or as its text.
qint64 wholeOf(const QJsonValue& value)
{
    return value.isString() ? value.toString().toLongLong() : qint64(value.toDouble());
}

// The record paid in full and dated now, under the number `number`.
template <typename Record> Record paidNow(Record record, int number)
{
    record.invoiceNumber = QString::number(900000 + number);
    record.purchaseDate =
        QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s) + u"000"_s;
    record.amountReceipt = record.totalAmount;
    record.dueAmount = tq::Money();
    record.returnAmount = tq::Money();
    record.isPaid = true;
    record.storeKey.clear();
    return record;
}

// The journal entry of `record`, paid in full, as a booking makes it (the record embedded
// apart).
template <typename Record>
tq::DailyTransactionModel entryOf(const Record& record, const QString& type, bool paysOut)
{
    tq::DailyTransactionModel entry;
    entry.name = record.customerName;
    entry.date = record.purchaseDate;
    entry.type = type;
    entry.id = record.invoiceNumber;
    entry.total = record.totalAmount;
    (paysOut ? entry.paymentOut : entry.paymentIn) = record.totalAmount;
    return entry;
}

} // namespace

QCoro::Task<std::shared_ptr<OtherTill>> OtherTill::open(tq::MyApp* root, QString node)
{
    tq::RestClient& rest = root->clients().rest;
    std::shared_ptr<OtherTill> till(new OtherTill);
    // Wide enough to reach past the copies that earlier runs booked on the same shop.
    const tq::StoreAddress::Query newest = {{u"orderBy"_s, u"$key"_s}, {u"limitToLast"_s, 3000}};
    const QUrl salesUrl =
        tq::StoreAddress::collection(benchStore().address, node, u"Sales Transition"_s, newest);
    const std::optional<QJsonObject> sales = co_await readObject(rest, salesUrl);
    const QUrl purchasesUrl =
        tq::StoreAddress::collection(benchStore().address, node, u"Purchase Transition"_s, newest);
    const std::optional<QJsonObject> purchases = co_await readObject(rest, purchasesUrl);
    const QUrl productsUrl =
        tq::StoreAddress::collection(benchStore().address, node, u"Products"_s);
    const std::optional<QJsonObject> products = co_await readObject(rest, productsUrl);
    const QUrl profileUrl =
        tq::StoreAddress::collection(benchStore().address, node, u"Personal Information"_s);
    const std::optional<QJsonObject> profile = co_await readObject(rest, profileUrl);
    const tq::Result<QString> token = co_await root->context().session.idToken();
    if (!sales || !purchases || !products || !profile || !token)
        co_return std::shared_ptr<OtherTill>();

    bool found = false;
    for (const QJsonValue& value : *sales) {
        tq::Result<tq::SaleTransactionModel> sale = tq::SaleTransactionModel::fromJson(value);
        // Not one of the copies an other till booked before (their numbers are 900000 up).
        if (sale && sale.value().customerPhone != u"00"_s && sale.value().productList &&
            !sale.value().productList->isEmpty() &&
            sale.value().invoiceNumber.toLongLong() < 900000) {
            till->m_sale = sale.value(); // the newest such, as the keys come in order
            found = true;
        }
    }
    for (const QJsonValue& value : *purchases) {
        const tq::Result<tq::PurchaseTransactionModel> purchase =
            tq::PurchaseTransactionModel::fromJson(value);
        if (purchase && purchase.value().invoiceNumber.toLongLong() < 900000)
            till->m_purchase = purchase.value();
    }
    for (auto it = products->begin(); it != products->end(); ++it) {
        const QJsonObject product = it.value().toObject();
        const QJsonValue code = product.value(u"productCode"_s);
        till->m_products.insert(code.isString() ? code.toString()
                                                : QString::number(code.toDouble()),
                                {it.key(), wholeOf(product.value(u"productStock"_s))});
    }
    till->m_balance = wholeOf(profile->value(u"remainingShopBalance"_s));
    if (!found || till->m_purchase.invoiceNumber.isEmpty()) {
        std::fprintf(stderr, "the other till found no sale with a customer or no purchase\n");
        co_return std::shared_ptr<OtherTill>();
    }
    std::printf("the other till books copies of sale %s (%s, %lld lines) and of purchase %s\n",
                qPrintable(till->m_sale.invoiceNumber), qPrintable(till->m_sale.customerName),
                static_cast<long long>(till->m_sale.productList->size()),
                qPrintable(till->m_purchase.invoiceNumber));
    QUrl url = tq::StoreAddress::of(benchStore().address, {node});
    url.setQuery(u"auth="_s + QString::fromLatin1(QUrl::toPercentEncoding(token.value())),
                 QUrl::StrictMode);
    till->m_path = url.path(QUrl::FullyEncoded) + u'?' + url.query(QUrl::FullyEncoded);
    till->m_newKey = [&rest] {
        return rest.newPushId();
    };
    std::signal(SIGPIPE, SIG_IGN); // only httplib's server ignores it
    till->m_client = std::make_unique<httplib::Client>(benchStore().address.toStdString());
    till->m_client->set_tcp_nodelay(true);
    till->m_client->set_keep_alive(true);
    co_return till;
}

OtherTill::~OtherTill()
{
    if (m_thread.joinable())
        m_thread.join();
}

QString OtherTill::saleProduct() const
{
    const tq::AddToCartModel& line = m_sale.productList->first();
    return line.product_name.value_or(QString());
}

QJsonObject OtherTill::update(Record record)
{
    ++m_booked;
    tq::AtomicUpdate update;
    tq::DailyTransactionModel entry;
    if (record == Record::Sale) {
        const tq::SaleTransactionModel sale = paidNow(m_sale, m_booked);
        update.set({u"Sales Transition"_s, m_newKey()}, sale.toJson());
        for (const tq::AddToCartModel& line : *sale.productList) {
            const QString code = line.product_id.isString()
                                     ? line.product_id.toString()
                                     : QString::number(line.product_id.toDouble());
            const auto product = m_products.find(code);
            if (product == m_products.end())
                continue;
            product->second -= line.quantity;
            update.set({u"Products"_s, product->first, u"productStock"_s},
                       QString::number(product->second));
        }
        entry = entryOf(sale, u"Vente"_s, false);
        entry.saleTransactionModel = sale;
    } else {
        const tq::PurchaseTransactionModel purchase = paidNow(m_purchase, m_booked);
        update.set({u"Purchase Transition"_s, m_newKey()}, purchase.toJson());
        entry = entryOf(purchase, u"Achat"_s, true);
        entry.purchaseTransactionModel = purchase;
    }
    const qint64 movement = entry.movement().toWhole(tq::Rounding::HalfAwayFromZero);
    m_balance += movement;
    entry.remainingBalance = tq::Money::fromWhole(m_balance);
    update.set({u"Daily Transaction"_s, m_newKey()}, entry.toJson());
    update.increment({u"Personal Information"_s, u"remainingShopBalance"_s}, movement);
    return update.body().value();
}

void OtherTill::start(Record record, const QElapsedTimer& clock)
{
    if (m_thread.joinable())
        m_thread.join();
    const std::string body =
        QJsonDocument(update(record)).toJson(QJsonDocument::Compact).toStdString();
    const std::string path = m_path.toStdString();
    m_answered = false;
    m_thread = std::thread([this, body, path, &clock] {
        const httplib::Result answer = m_client->Patch(path, body, "application/json");
        m_status = answer ? answer->status : -1;
        m_answeredNs = clock.nsecsElapsed();
        m_answered = true;
    });
}

} // namespace tq::bench
