#include "routine/sale_storing.h"

#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "core/json_text.h"
#include "core/text.h"
#include "model/daily_transaction_model.h"
#include "model/product_model.h"
#include "routine/atomic_update.h"
#include "routine/store_routines.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kSales = u"Sales Transition"_s;
const QString kProducts = u"Products"_s;
const QString kCustomers = u"Customers"_s;
const QString kCounter = u"saleInvoiceCounter"_s;
const QString kGuestType = u"Invité"_s;

Error failure(const QString& code, const QString& message, int status = 0)
{
    return {code, message, status};
}

Error readFailed(const QString& what, int status)
{
    return failure(u"READ_FAILED"_s,
                   u"Impossible de relire %1 avant d’enregistrer la vente (erreur %2)."_s.arg(
                       what, QString::number(status)),
                   status);
}

// A line's amount as stored (text or number); one that does not read counts as 0.
Money amountOf(const QJsonValue& value)
{
    return Money::fromJson(value).value_or(Money());
}

QString lineName(const AddToCartModel& line)
{
    if (line.product_name && !line.product_name->isEmpty())
        return *line.product_name;
    return line.product_id.isString() ? line.product_id.toString()
                                      : QString::number(line.product_id.toDouble());
}

// What the sale takes of one product, its lines put together.
struct Sold {
    QString key;
    QString name;
    qint64 quantity = 0;
    QStringList serials;
};

QList<Sold> soldProducts(const QList<AddToCartModel>& lines)
{
    QList<Sold> sold;
    for (const AddToCartModel& line : lines) {
        auto it = std::find_if(sold.begin(), sold.end(),
                               [&line](const Sold& s) { return s.key == line.storeKey; });
        if (it == sold.end()) {
            sold.append({line.storeKey, lineName(line), 0, {}});
            it = sold.end() - 1;
        }
        it->quantity += line.quantity;
        if (line.serialNumber) {
            for (const QJsonValue& serial : *line.serialNumber)
                it->serials.append(serial.toString());
        }
    }
    return sold;
}

Error earlierStored(Money received, const QString& paymentType)
{
    return failure(QStringView(kEarlierStored).toString(),
                   u"La vente précédente a été enregistrée, avec %1 reçus en %2 : rien d’autre "
                   u"n’a été enregistré."_s.arg(received.toString(), paymentType));
}

} // namespace

struct SaleStoring::Fresh {
    struct ProductWrite {
        QString key;
        QString stock;
        std::optional<QStringList> serials; // only for a product sold by serial number
    };
    QList<ProductWrite> products;
    std::optional<QString> customerDue; // none: the customer's due is not written
};

SaleStoring::SaleStoring(RestClient& rest, const SignInState& state, StoreRoutines& routines)
    : m_rest(rest)
    , m_state(state)
    , m_routines(routines)
{
}

SaleStoring::Payment SaleStoring::payment(Money total, Money received)
{
    if (received > total)
        return {received - total, Money()};
    return {Money(), total - received};
}

Money SaleStoring::subtotal(const SaleTransactionModel& sale)
{
    Money sum;
    if (sale.productList) {
        for (const AddToCartModel& line : *sale.productList)
            sum += line.lineTotal();
    }
    return sum;
}

QString SaleStoring::guestRefusal(const SaleTransactionModel& sale, Money due)
{
    if (sale.customerType == kGuestType && due > Money())
        return u"Fonction non autorisé pour un invité"_s;
    return {};
}

SaleTransactionModel SaleStoring::withPayment(SaleTransactionModel sale, Money received,
                                              const QString& paymentType, const QString& sellerName)
{
    const Payment paid = payment(sale.totalAmount, received);
    sale.isPaid = paid.due <= Money();
    sale.dueAmount = paid.due;
    sale.returnAmount = paid.change;
    sale.amountReceipt = received;
    sale.paymentType = paymentType;
    sale.sellerName = sellerName;

    qint64 quantity = 0;
    Money cost;
    if (sale.productList) {
        for (const AddToCartModel& line : *sale.productList) {
            quantity += line.quantity;
            cost += amountOf(line.productPurchasePrice)
                        .times(line.quantity)
                        .value_or(Money::tooLarge());
        }
    }
    sale.totalQuantity = quantity;
    // VAT and the service charge are not the shop's margin.
    sale.lossProfit = subtotal(sale) - cost - sale.discountAmount;
    return sale;
}

QCoro::Task<Result<SaleStoring::Fresh>> SaleStoring::readFresh(Request request, Money due)
{
    const QString base = m_state.databaseBaseUrl();
    const QString node = m_state.activeDatabaseId();
    Fresh fresh;
    const QList<Sold> sold = soldProducts(*request.sale.productList);
    for (const Sold& s : sold) {
        const QUrl url = StoreAddress::record(base, node, kProducts, s.key);
        const Result<RestReply> read = co_await m_rest.get(url, false);
        if (!read)
            co_return read.error();
        if (!read.value().isOk())
            co_return readFailed(u"le produit « %1 »"_s.arg(s.name), read.value().status);
        const QJsonValue json = read.value().json();
        if (json.isNull())
            co_return failure(
                u"NOT_FOUND"_s,
                u"Le produit « %1 » n’existe plus : retirez-le du panier."_s.arg(s.name));
        const Result<ProductModel> product = ProductModel::fromJson(json);
        if (!product)
            co_return product.error();
        const std::optional<qint64> stock = text::parseStoredWhole(product.value().productStock);
        if (!stock)
            co_return failure(
                u"INVALID_RECORD"_s,
                u"Le stock de « %1 » n’est pas un nombre entier (« %2 ») : corrigez-le avant "
                u"de vendre."_s.arg(s.name, product.value().productStock));

        Fresh::ProductWrite write{s.key, QString::number(*stock - s.quantity), std::nullopt};
        if (!s.serials.isEmpty()) {
            QStringList left = product.value().serialNumber;
            for (const QString& serial : s.serials) {
                if (!left.removeOne(serial))
                    co_return failure(
                        u"SERIAL_SOLD"_s,
                        u"Le numéro de série « %1 » de « %2 » n’est plus en stock (vendu "
                        u"entre-temps ?) : retirez-le du panier."_s.arg(serial, s.name));
            }
            write.serials = left;
        }
        fresh.products.append(write);
    }

    // The customer's due rises by the sale's due cut to whole francs, as its records keep it.
    // The customer is read even when nothing is due: a sale never bears a removed customer.
    if (request.customerKey.isEmpty())
        co_return fresh;
    const qint64 raise = due.toWhole(Rounding::TowardZero);
    const QUrl url = StoreAddress::record(base, node, kCustomers, request.customerKey);
    const Result<RestReply> read = co_await m_rest.get(url, false);
    if (!read)
        co_return read.error();
    if (!read.value().isOk())
        co_return readFailed(u"le client"_s, read.value().status);
    const QJsonValue json = read.value().json();
    if (!json.isObject())
        co_return failure(u"NOT_FOUND"_s,
                          u"Le client « %1 » n’existe plus : choisissez-en un autre."_s.arg(
                              request.sale.customerName));
    if (raise == 0)
        co_return fresh;
    // A missing due counts as 0; one that does not read would be overwritten, so it is left
    // for the owner to correct.
    const QJsonValue storedDue = json.toObject().value(u"due"_s);
    const QString dueText = storedDue.isUndefined() ? u"0"_s : storedDue.toString();
    const std::optional<qint64> stored = storedDue.isUndefined() || storedDue.isString()
                                             ? text::parseStoredWhole(dueText)
                                             : std::nullopt;
    if (!stored)
        co_return failure(
            u"INVALID_RECORD"_s,
            u"Le dû de « %1 » n’est pas un nombre entier (« %2 ») : corrigez-le avant de "
            u"vendre à crédit."_s.arg(
                request.sale.customerName,
                storedDue.isString() ? dueText : QString::fromUtf8(jsonText(storedDue))));
    fresh.customerDue = QString::number(*stored + raise);
    co_return fresh;
}

bool SaleStoring::isStoredBy(const SaleTransactionModel& sale, const Request& request)
{
    return sale.customerName == request.sale.customerName &&
           sale.customerPhone == request.sale.customerPhone &&
           sale.totalAmount == request.sale.totalAmount && sale.amountReceipt == request.received &&
           sale.paymentType == request.paymentType;
}

QCoro::Task<Result<std::optional<SaleTransactionModel>>> SaleStoring::storedSale(Request request)
{
    const QUrl url = StoreAddress::record(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                          u"Daily Transaction"_s, m_journalKey);
    const Result<RestReply> read = co_await m_rest.get(url, false);
    if (!read)
        co_return read.error();
    if (!read.value().isOk())
        co_return readFailed(u"la vente"_s, read.value().status);
    const QJsonValue stored = read.value().json();
    if (stored.isNull()) {
        m_unsettled = false;
        co_return std::optional<SaleTransactionModel>();
    }
    const Result<DailyTransactionModel> entry = DailyTransactionModel::fromJson(stored);
    if (!entry)
        co_return entry.error();
    if (!entry.value().saleTransactionModel)
        co_return failure(u"INVALID_RECORD"_s,
                          u"L’écriture de caisse de cette vente ne porte pas la vente."_s);
    SaleTransactionModel sale = *entry.value().saleTransactionModel;
    sale.storeKey = m_saleKey;
    if (!isStoredBy(sale, request)) {
        m_unsettled = false;
        m_stored = sale;
        co_return earlierStored(sale.amountReceipt, sale.paymentType);
    }
    co_return std::optional<SaleTransactionModel>(std::move(sale));
}

QCoro::Task<Result<SaleTransactionModel>> SaleStoring::attempt(Request request)
{
    // What the store holds may refuse the sale: before a number is taken for it.
    const Payment paid = payment(request.sale.totalAmount, request.received);
    const Result<Fresh> read = co_await readFresh(request, paid.due);
    if (!read)
        co_return read.error();
    const Fresh& fresh = read.value();
    if (!m_number) {
        const QString counter = kCounter;
        const Result<qint64> number = co_await m_routines.reserveInvoiceNumber(counter);
        if (!number)
            co_return number.error();
        m_number = number.value();
    }

    SaleTransactionModel sale =
        withPayment(request.sale, request.received, request.paymentType, m_state.sellerName());
    sale.invoiceNumber = QString::number(*m_number);
    sale.storeKey = m_saleKey;

    AtomicUpdate update;
    update.set({kSales, m_saleKey}, sale.toJson());
    for (const Fresh::ProductWrite& product : fresh.products) {
        update.set({kProducts, product.key, u"productStock"_s}, product.stock);
        if (product.serials)
            update.set({kProducts, product.key, u"serialNumber"_s},
                       QJsonArray::fromStringList(*product.serials));
    }
    if (fresh.customerDue)
        update.set({kCustomers, request.customerKey, u"due"_s}, *fresh.customerDue);

    DailyTransactionModel entry;
    entry.name = sale.customerName;
    entry.date = sale.purchaseDate;
    entry.type = u"Vente"_s;
    entry.total = sale.totalAmount;
    entry.paymentIn = sale.totalAmount - sale.dueAmount;
    entry.paymentOut = Money();
    entry.id = sale.invoiceNumber;
    entry.saleTransactionModel = sale;
    const QString journalKey = m_journalKey;
    const Result<DailyTransactionModel> journal =
        co_await m_routines.prepareDailyTransaction(update, entry, journalKey);
    if (!journal)
        co_return journal.error();

    const Result<QJsonObject> body = update.body();
    if (body)
        m_lastUpdate = body.value();
    const bool sentBefore = m_tried;
    m_tried = true;
    m_unsettled = true;
    const Result<Done> stored = co_await update.commit(m_rest, m_state);
    if (!stored) {
        // The store answered without storing, or was found without the update. A refusal
        // after an earlier send may be that send landing late: the journal entry tells.
        const QString code = stored.error().code;
        if (code == u"NOT_STORED"_s || (code != u"UNCERTAIN"_s && !sentBefore))
            m_unsettled = false;
        co_return stored.error();
    }
    co_return sale;
}

std::optional<qint64> SaleStoring::unusedNumber() const
{
    if (m_stored || m_running || m_unsettled)
        return std::nullopt;
    return m_number;
}

void SaleStoring::takeUnusedNumber(SaleStoring& earlier)
{
    const std::optional<qint64> unused = earlier.unusedNumber();
    if (!unused || m_tried || m_running || m_number || earlier.m_node.isEmpty() ||
        earlier.m_node != m_state.activeDatabaseId())
        return;
    m_number = unused;
    m_node = earlier.m_node;
    earlier.m_number.reset();
}

QCoro::Task<Result<SaleTransactionModel>> SaleStoring::store(Request request)
{
    if (m_stored) {
        const SaleTransactionModel stored = *m_stored;
        if (!isStoredBy(stored, request))
            co_return earlierStored(stored.amountReceipt, stored.paymentType);
        co_return stored;
    }
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    if (m_node.isEmpty())
        m_node = m_state.activeDatabaseId();
    else if (m_node != m_state.activeDatabaseId())
        co_return failure(u"SESSION_CHANGED"_s, u"La session a changé : recommencez la vente."_s);
    const Payment paid = payment(request.sale.totalAmount, request.received);
    const QString guest = guestRefusal(request.sale, paid.due);
    if (!guest.isEmpty())
        co_return failure(u"GUEST"_s, guest);
    if (request.received < Money())
        co_return failure(u"INVALID_AMOUNT"_s, u"Entrez un montant valide"_s);
    if (!request.sale.productList || request.sale.productList->isEmpty())
        co_return failure(u"INVALID_REQUEST"_s, u"Veuillez d'abord ajouter un produit"_s);
    // No figure the sale would store may lie beyond what an amount can be.
    const SaleTransactionModel paidSale =
        withPayment(request.sale, request.received, request.paymentType, QString());
    for (const Money amount :
         {subtotal(paidSale), paidSale.totalAmount, paidSale.vat, paidSale.serviceCharge,
          paidSale.discountAmount, paidSale.amountReceipt, paidSale.dueAmount,
          paidSale.returnAmount, paidSale.lossProfit}) {
        if (amount.isTooLarge())
            co_return failure(u"AMOUNT_TOO_LARGE"_s, Money::tooLargeMessage());
    }
    for (const AddToCartModel& line : *request.sale.productList) {
        if (!StoreAddress::isValidSegment(line.storeKey))
            co_return failure(
                u"INVALID_REQUEST"_s,
                u"Le produit « %1 » est introuvable : retirez-le du panier."_s.arg(lineName(line)));
        if (line.quantity < 1)
            co_return failure(u"INVALID_REQUEST"_s,
                              u"La quantité de « %1 » n’est pas valide."_s.arg(lineName(line)));
    }
    if (!request.customerKey.isEmpty() && !StoreAddress::isValidSegment(request.customerKey))
        co_return failure(u"INVALID_REQUEST"_s, u"Ce client est introuvable."_s);

    if (m_saleKey.isEmpty()) {
        m_saleKey = m_rest.newPushId();
        m_journalKey = m_rest.newPushId();
    }
    m_running = true;
    QCoro::Task<Result<SaleTransactionModel>> storing = storeOnce<SaleTransactionModel>(
        m_tried, [this, request] { return storedSale(request); },
        [this, request] { return attempt(request); });
    const Result<SaleTransactionModel> done = co_await storing;
    m_running = false;
    if (done)
        m_stored = done.value();
    co_return done;
}

} // namespace tq
