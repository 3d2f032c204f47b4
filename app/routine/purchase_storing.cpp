#include "routine/purchase_storing.h"

#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "core/json_text.h"
#include "core/text.h"
#include "model/daily_transaction_model.h"
#include "model/product_model.h"
#include "routine/atomic_update.h"
#include "routine/sale_storing.h"
#include "routine/store_routines.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kPurchases = u"Purchase Transition"_s;
const QString kProducts = u"Products"_s;
const QString kCustomers = u"Customers"_s;
const QString kCounter = u"purchaseInvoiceCounter"_s;
const QString kGuestType = u"Invité"_s;

Error failure(const QString& code, const QString& message, int status = 0)
{
    return {code, message, status};
}

Error readFailed(const QString& what, int status)
{
    return failure(u"READ_FAILED"_s,
                   u"Impossible de relire %1 avant d’enregistrer l’achat (erreur %2)."_s.arg(
                       what, QString::number(status)),
                   status);
}

// What the purchase brings of one product, its lines put together.
struct Bought {
    QString key;
    QString name;
    qint64 quantity = 0;
    QStringList serials; // trimmed, in the order of the lines
};

QList<Bought> boughtProducts(const QList<ProductModel>& lines)
{
    QList<Bought> bought;
    for (const ProductModel& line : lines) {
        auto it = std::find_if(bought.begin(), bought.end(),
                               [&line](const Bought& b) { return b.key == line.storeKey; });
        if (it == bought.end()) {
            bought.append({line.storeKey, line.productName, 0, {}});
            it = bought.end() - 1;
        }
        it->quantity += PurchaseStoring::lineQuantity(line).value_or(0);
        for (const QString& serial : line.serialNumber) {
            const QString trimmed = serial.trimmed();
            if (!trimmed.isEmpty())
                it->serials.append(trimmed);
        }
    }
    return bought;
}

Error serialTaken(const QString& serial, const QString& product)
{
    return failure(u"SERIAL_TAKEN"_s,
                   u"Numéro de série déjà ajouté! « %1 » (%2)"_s.arg(serial, product));
}

Error serialCount(const QString& product)
{
    return failure(
        u"SERIAL_COUNT"_s,
        u"Le nombre de numéros de série de %1 doit être égal à la quantité"_s.arg(product));
}

Error earlierStored(Money paid, const QString& paymentType)
{
    return failure(QStringView(kEarlierStored).toString(),
                   u"L’achat précédent a été enregistré, avec %1 payés en %2 : rien d’autre "
                   u"n’a été enregistré."_s.arg(paid.toString(), paymentType));
}

} // namespace

struct PurchaseStoring::Fresh {
    struct ProductWrite {
        QString key;
        QString stock;
        std::optional<QStringList> serials; // only for a product bought with serial numbers
    };
    QList<ProductWrite> products;
    std::optional<QString> supplierDue; // none: the supplier's due is not written
};

PurchaseStoring::PurchaseStoring(RestClient& rest, const SignInState& state,
                                 StoreRoutines& routines)
    : m_rest(rest)
    , m_state(state)
    , m_routines(routines)
{
}

std::optional<Money> PurchaseStoring::linePrice(const ProductModel& line)
{
    const QString price = line.productPurchasePrice.trimmed();
    if (text::isEmptyOrNull(price))
        return std::nullopt;
    std::optional<Money> amount = Money::parse(price, Money::Grammar::Stored);
    // Prices typed elsewhere may keep their group blanks or a decimal comma.
    if (!amount)
        amount = Money::parse(price, Money::Grammar::Typed);
    if (!amount || *amount < Money())
        return std::nullopt;
    return amount;
}

std::optional<qint64> PurchaseStoring::lineQuantity(const ProductModel& line)
{
    if (!text::isDigits(line.productStock))
        return std::nullopt;
    return text::parseStoredWhole(line.productStock);
}

Money PurchaseStoring::subtotal(const PurchaseTransactionModel& purchase)
{
    Money sum;
    if (purchase.productList) {
        for (const ProductModel& line : *purchase.productList) {
            const std::optional<Money> price = linePrice(line);
            const std::optional<qint64> quantity = lineQuantity(line);
            if (price && quantity)
                sum += price->times(*quantity).value_or(Money::tooLarge());
        }
    }
    return sum;
}

PurchaseTransactionModel PurchaseStoring::withPayment(PurchaseTransactionModel purchase,
                                                      Money received, const QString& paymentType,
                                                      const QString& sellerName)
{
    const SaleStoring::Payment paid = SaleStoring::payment(purchase.totalAmount, received);
    purchase.isPaid = paid.due <= Money();
    purchase.dueAmount = paid.due;
    purchase.returnAmount = paid.change;
    purchase.amountReceipt = received;
    purchase.paymentType = paymentType;
    purchase.sellerName = sellerName;
    return purchase;
}

QCoro::Task<Result<PurchaseStoring::Fresh>> PurchaseStoring::readFresh(Request request, Money due)
{
    const QString base = m_state.databaseBaseUrl();
    const QString node = m_state.activeDatabaseId();
    Fresh fresh;
    const QList<Bought> bought = boughtProducts(*request.purchase.productList);
    // A serial number may come once in the whole purchase.
    QSet<QString> seen;
    for (const Bought& b : bought) {
        for (const QString& serial : b.serials) {
            const QString key = text::duplicateKey(serial);
            if (seen.contains(key))
                co_return serialTaken(serial, b.name);
            seen.insert(key);
        }
    }
    for (const Bought& b : bought) {
        const QUrl url = StoreAddress::record(base, node, kProducts, b.key);
        const Result<RestReply> read = co_await m_rest.get(url, false);
        if (!read)
            co_return read.error();
        if (!read.value().isOk())
            co_return readFailed(u"le produit « %1 »"_s.arg(b.name), read.value().status);
        const QJsonValue json = read.value().json();
        // A write under a removed product's key would leave a record without a name.
        if (!json.isObject())
            co_return failure(
                u"NOT_FOUND"_s,
                u"Le produit « %1 » n’existe plus : retirez-le du panier."_s.arg(b.name));
        const Result<ProductModel> product = ProductModel::fromJson(json);
        if (!product)
            co_return product.error();
        const std::optional<qint64> stock = text::parseStoredWhole(product.value().productStock);
        if (!stock)
            co_return failure(
                u"INVALID_RECORD"_s,
                u"Le stock de « %1 » n’est pas un nombre entier (« %2 ») : corrigez-le avant "
                u"d’acheter."_s.arg(b.name, product.value().productStock));

        const QStringList& stored = product.value().serialNumber;
        // Units of a serial product come with one number each, or stock and numbers drift.
        if ((!b.serials.isEmpty() || !stored.isEmpty()) && b.serials.size() != b.quantity)
            co_return serialCount(b.name);
        Fresh::ProductWrite write{b.key, QString::number(*stock + b.quantity), std::nullopt};
        if (!b.serials.isEmpty()) {
            QSet<QString> storedKeys;
            for (const QString& serial : stored)
                storedKeys.insert(text::duplicateKey(serial));
            for (const QString& serial : b.serials) {
                if (storedKeys.contains(text::duplicateKey(serial)))
                    co_return serialTaken(serial, b.name);
            }
            write.serials = stored + b.serials;
        }
        fresh.products.append(write);
    }

    // The supplier's due rises by the purchase's due cut to whole francs, as its records keep
    // it; a purchase paid in full leaves the supplier alone.
    if (due <= Money())
        co_return fresh;
    const QUrl url = StoreAddress::record(base, node, kCustomers, request.supplierKey);
    const Result<RestReply> read = co_await m_rest.get(url, false);
    if (!read)
        co_return read.error();
    if (!read.value().isOk())
        co_return readFailed(u"le fournisseur"_s, read.value().status);
    const QJsonValue json = read.value().json();
    if (!json.isObject())
        co_return failure(u"NOT_FOUND"_s,
                          u"Le fournisseur « %1 » n’existe plus : choisissez-en un autre."_s.arg(
                              request.purchase.customerName));
    const qint64 raise = due.toWhole(Rounding::TowardZero);
    if (raise == 0)
        co_return fresh;
    const QJsonValue storedDue = json.toObject().value(u"due"_s);
    const QString dueText = storedDue.isUndefined() ? u"0"_s : storedDue.toString();
    const std::optional<qint64> storedWhole = storedDue.isUndefined() || storedDue.isString()
                                                  ? text::parseStoredWhole(dueText)
                                                  : std::nullopt;
    if (!storedWhole)
        co_return failure(
            u"INVALID_RECORD"_s,
            u"Le dû de « %1 » n’est pas un nombre entier (« %2 ») : corrigez-le avant "
            u"d’acheter à crédit."_s.arg(
                request.purchase.customerName,
                storedDue.isString() ? dueText : QString::fromUtf8(jsonText(storedDue))));
    fresh.supplierDue = QString::number(*storedWhole + raise);
    co_return fresh;
}

bool PurchaseStoring::isStoredBy(const PurchaseTransactionModel& purchase, const Request& request)
{
    return purchase.customerName == request.purchase.customerName &&
           purchase.customerPhone == request.purchase.customerPhone &&
           purchase.totalAmount == request.purchase.totalAmount &&
           purchase.amountReceipt == request.received &&
           purchase.paymentType == request.paymentType;
}

QCoro::Task<Result<std::optional<PurchaseTransactionModel>>>
PurchaseStoring::storedPurchase(Request request)
{
    const QUrl url = StoreAddress::record(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                          u"Daily Transaction"_s, m_journalKey);
    const Result<RestReply> read = co_await m_rest.get(url, false);
    if (!read)
        co_return read.error();
    if (!read.value().isOk())
        co_return readFailed(u"l’achat"_s, read.value().status);
    const QJsonValue stored = read.value().json();
    if (stored.isNull()) {
        m_unsettled = false;
        co_return std::optional<PurchaseTransactionModel>();
    }
    const Result<DailyTransactionModel> entry = DailyTransactionModel::fromJson(stored);
    if (!entry)
        co_return entry.error();
    if (!entry.value().purchaseTransactionModel)
        co_return failure(u"INVALID_RECORD"_s,
                          u"L’écriture de caisse de cet achat ne porte pas l’achat."_s);
    PurchaseTransactionModel purchase = *entry.value().purchaseTransactionModel;
    purchase.storeKey = m_purchaseKey;
    if (!isStoredBy(purchase, request)) {
        m_unsettled = false;
        m_stored = purchase;
        co_return earlierStored(purchase.amountReceipt, purchase.paymentType);
    }
    co_return std::optional<PurchaseTransactionModel>(std::move(purchase));
}

QCoro::Task<Result<PurchaseTransactionModel>> PurchaseStoring::attempt(Request request)
{
    // What the store holds may refuse the purchase: before a number is taken for it.
    const SaleStoring::Payment paid =
        SaleStoring::payment(request.purchase.totalAmount, request.received);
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

    PurchaseTransactionModel purchase =
        withPayment(request.purchase, request.received, request.paymentType, m_state.sellerName());
    purchase.invoiceNumber = QString::number(*m_number);
    purchase.storeKey = m_purchaseKey;

    AtomicUpdate update;
    update.set({kPurchases, m_purchaseKey}, purchase.toJson());
    for (const Fresh::ProductWrite& product : fresh.products) {
        update.set({kProducts, product.key, u"productStock"_s}, product.stock);
        if (product.serials)
            update.set({kProducts, product.key, u"serialNumber"_s},
                       QJsonArray::fromStringList(*product.serials));
    }
    if (fresh.supplierDue)
        update.set({kCustomers, request.supplierKey, u"due"_s}, *fresh.supplierDue);

    DailyTransactionModel entry;
    entry.name = purchase.customerName;
    entry.date = purchase.purchaseDate;
    entry.type = u"Achat"_s;
    entry.total = purchase.totalAmount;
    entry.paymentIn = Money();
    entry.paymentOut = purchase.totalAmount - purchase.dueAmount;
    entry.id = purchase.invoiceNumber;
    entry.purchaseTransactionModel = purchase;
    const QString journalKey = m_journalKey;
    const Result<DailyTransactionModel> journal =
        co_await m_routines.prepareDailyTransaction(update, entry, journalKey);
    if (!journal)
        co_return journal.error();

    const Result<QJsonObject> body = update.body();
    if (body)
        m_lastUpdate = body.value();
    m_tried = true;
    m_unsettled = true;
    const Result<Done> stored = co_await update.commit(m_rest, m_state);
    // Only a lost answer that its witness could not settle leaves the outcome open.
    m_unsettled = !stored && stored.error().code == u"UNCERTAIN"_s;
    if (!stored)
        co_return stored.error();
    co_return purchase;
}

QCoro::Task<Result<PurchaseTransactionModel>> PurchaseStoring::store(Request request)
{
    if (m_stored) {
        const PurchaseTransactionModel stored = *m_stored;
        if (!isStoredBy(stored, request))
            co_return earlierStored(stored.amountReceipt, stored.paymentType);
        co_return stored;
    }
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    if (m_node.isEmpty())
        m_node = m_state.activeDatabaseId();
    else if (m_node != m_state.activeDatabaseId())
        co_return failure(u"SESSION_CHANGED"_s, u"La session a changé : recommencez l’achat."_s);
    const SaleStoring::Payment paid =
        SaleStoring::payment(request.purchase.totalAmount, request.received);
    if (request.purchase.customerType == kGuestType && paid.due > Money())
        co_return failure(u"GUEST"_s, u"Fonction non autorisé pour un invité"_s);
    if (request.received < Money())
        co_return failure(u"INVALID_AMOUNT"_s, u"Entrez un montant valide"_s);
    if (request.purchase.totalAmount < Money())
        co_return failure(u"INVALID_REQUEST"_s, u"Entrez une remise valide"_s);
    const PurchaseTransactionModel paidPurchase =
        withPayment(request.purchase, request.received, request.paymentType, QString());
    for (const Money amount :
         {subtotal(paidPurchase), paidPurchase.totalAmount, paidPurchase.discountAmount,
          paidPurchase.amountReceipt, paidPurchase.dueAmount, paidPurchase.returnAmount}) {
        if (amount.isTooLarge())
            co_return failure(u"AMOUNT_TOO_LARGE"_s, Money::tooLargeMessage());
    }
    if (!request.purchase.productList || request.purchase.productList->isEmpty())
        co_return failure(u"INVALID_REQUEST"_s, u"Veuillez d'abord ajouter un produit"_s);
    for (const ProductModel& line : *request.purchase.productList) {
        if (!StoreAddress::isValidSegment(line.storeKey))
            co_return failure(u"INVALID_REQUEST"_s,
                              u"Le produit « %1 » est introuvable : retirez-le du panier."_s.arg(
                                  line.productName));
        const std::optional<qint64> quantity = lineQuantity(line);
        if (!quantity || *quantity < 1)
            co_return failure(u"INVALID_REQUEST"_s,
                              u"La quantité de « %1 » n’est pas valide."_s.arg(line.productName));
    }
    if (!StoreAddress::isValidSegment(request.supplierKey))
        co_return failure(u"INVALID_REQUEST"_s, u"Sélectioner ou ajouter le Fournisseur"_s);

    if (m_purchaseKey.isEmpty()) {
        m_purchaseKey = m_rest.newPushId();
        m_journalKey = m_rest.newPushId();
    }
    QCoro::Task<Result<PurchaseTransactionModel>> storing = storeOnce<PurchaseTransactionModel>(
        m_tried, [this, request] { return storedPurchase(request); },
        [this, request] { return attempt(request); });
    const Result<PurchaseTransactionModel> done = co_await storing;
    if (done) {
        m_stored = done.value();
        m_unsettled = false;
    }
    co_return done;
}

} // namespace tq
