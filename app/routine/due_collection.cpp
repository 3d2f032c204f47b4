#include "routine/due_collection.h"

#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "core/text.h"
#include "model/customer_model.h"
#include "model/daily_transaction_model.h"
#include "routine/atomic_update.h"
#include "routine/store_routines.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kCustomers = u"Customers"_s;
const QString kSales = u"Sales Transition"_s;
const QString kPurchases = u"Purchase Transition"_s;
const QString kDues = u"Due Transaction"_s;
const QString kSupplierType = u"Fournisseur"_s;
const QString kCounter = u"dueInvoiceCounter"_s;

Error failure(const QString& code, const QString& message, int status = 0)
{
    return {code, message, status};
}

Error readFailed(int status)
{
    return failure(u"READ_FAILED"_s,
                   u"Impossible de relire le dû avant de l’encaisser (erreur %1)."_s.arg(status),
                   status);
}

Error earlierStored(const DueTransactionModel& record)
{
    return failure(QStringView(kEarlierStored).toString(),
                   u"Le paiement précédent de %1 a été enregistré."_s.arg(
                       DueCollection::storedText(record.payDueAmount)));
}

} // namespace

struct DueCollection::Fresh {
    CustomerModel party;
    qint64 partyDue = 0;
    Money payable; // what this collection can pay off at most
    Money remainedBalance;
    QString invoiceCollection; // "" against the opening balance
};

DueCollection::DueCollection(RestClient& rest, const SignInState& state, StoreRoutines& routines)
    : m_rest(rest)
    , m_state(state)
    , m_routines(routines)
{
}

Money DueCollection::paidPart(Money due, Money received)
{
    return std::min(due, received);
}

QString DueCollection::storedText(Money amount)
{
    if (amount.isWhole())
        return QString::number(amount.toWhole(Rounding::TowardZero));
    return amount.toString(Money::Format::Shortest);
}

QCoro::Task<Result<DueCollection::Fresh>> DueCollection::readFresh(Request request)
{
    const QString base = m_state.databaseBaseUrl();
    const QString node = m_state.activeDatabaseId();
    const QUrl partyUrl = StoreAddress::record(base, node, kCustomers, request.partyKey);
    const Result<RestReply> partyRead = co_await m_rest.get(partyUrl, false);
    if (!partyRead)
        co_return partyRead.error();
    if (!partyRead.value().isOk())
        co_return readFailed(partyRead.value().status);
    const QJsonValue partyJson = partyRead.value().json();
    if (partyJson.isNull())
        co_return failure(u"NOT_FOUND"_s, u"Ce client ou fournisseur n’existe plus."_s);
    Result<CustomerModel> party = CustomerModel::fromJson(partyJson);
    if (!party)
        co_return party.error();

    Fresh fresh;
    fresh.party = std::move(party).value();
    // A due the sale could not read back would be overwritten by it: it is never written here.
    const std::optional<qint64> due = text::parseStoredWhole(fresh.party.dueAmount);
    if (!due)
        co_return failure(
            u"INVALID_RECORD"_s,
            u"Le dû de « %1 » n’est pas un nombre entier (« %2 ») : corrigez-le avant "
            u"d’encaisser."_s.arg(fresh.party.customerName, fresh.party.dueAmount));
    fresh.partyDue = *due;
    fresh.remainedBalance =
        Money::parse(fresh.party.remainedBalance, Money::Grammar::Stored).value_or(Money());

    const bool supplier = fresh.party.type == kSupplierType;
    if (request.target == Target::OpeningBalance) {
        fresh.payable = fresh.remainedBalance;
        co_return fresh;
    }
    if ((request.target == Target::Purchase) != supplier)
        co_return failure(u"INVALID_REQUEST"_s, supplier
                                                    ? u"Un fournisseur se règle sur ses achats."_s
                                                    : u"Un client se règle sur ses ventes."_s);
    fresh.invoiceCollection = supplier ? kPurchases : kSales;
    const QUrl invoiceUrl =
        StoreAddress::record(base, node, fresh.invoiceCollection, request.invoiceKey);
    const Result<RestReply> invoiceRead = co_await m_rest.get(invoiceUrl, false);
    if (!invoiceRead)
        co_return invoiceRead.error();
    if (!invoiceRead.value().isOk())
        co_return readFailed(invoiceRead.value().status);
    const QJsonValue invoiceJson = invoiceRead.value().json();
    if (invoiceJson.isNull())
        co_return failure(u"NOT_FOUND"_s, u"Cette facture n’existe plus."_s);
    QString phone;
    if (supplier) {
        const Result<PurchaseTransactionModel> purchase =
            PurchaseTransactionModel::fromJson(invoiceJson);
        if (!purchase)
            co_return purchase.error();
        phone = purchase.value().customerPhone;
        fresh.payable = purchase.value().dueAmount;
    } else {
        const Result<SaleTransactionModel> sale = SaleTransactionModel::fromJson(invoiceJson);
        if (!sale)
            co_return sale.error();
        phone = sale.value().customerPhone;
        fresh.payable = sale.value().dueAmount;
    }
    if (phone != fresh.party.phoneNumber)
        co_return failure(u"INVALID_REQUEST"_s, u"Cette facture n’est pas celle de « %1 »."_s.arg(
                                                    fresh.party.customerName));
    co_return fresh;
}

bool DueCollection::isStoredBy(const DueTransactionModel& record, const Request& request)
{
    return record.paymentType == request.paymentType &&
           record.payDueAmount == paidPart(record.totalDue, request.received) &&
           (!request.shownDue || *request.shownDue == record.totalDue);
}

QCoro::Task<Result<std::optional<DueTransactionModel>>> DueCollection::storedRecord(Request request)
{
    const QUrl url = StoreAddress::record(m_state.databaseBaseUrl(), m_state.activeDatabaseId(),
                                          kDues, m_dueKey);
    const Result<RestReply> read = co_await m_rest.get(url, false);
    if (!read)
        co_return read.error();
    if (!read.value().isOk())
        co_return readFailed(read.value().status);
    const QJsonValue stored = read.value().json();
    if (stored.isNull()) {
        m_unsettled = false;
        co_return std::optional<DueTransactionModel>();
    }
    Result<DueTransactionModel> record = DueTransactionModel::fromJson(stored);
    if (!record)
        co_return record.error();
    record.value().storeKey = m_dueKey;
    if (!isStoredBy(record.value(), request)) {
        // Stored, but not what is asked now: this collection is done, the request is not.
        m_unsettled = false;
        m_stored = record.value();
        co_return earlierStored(record.value());
    }
    co_return std::optional<DueTransactionModel>(std::move(record).value());
}

QCoro::Task<Result<DueTransactionModel>> DueCollection::attempt(Request request)
{
    const Result<Fresh> read = co_await readFresh(request);
    if (!read)
        co_return read.error();
    const Fresh& fresh = read.value();
    m_freshDue = fresh.payable;
    if (fresh.payable <= Money())
        co_return failure(u"NOTHING_DUE"_s, u"Rien à encaisser : ce dû est déjà réglé."_s);
    // Paid against a due that moved since it was shown, the change handed back would be wrong.
    if (request.shownDue && *request.shownDue != fresh.payable)
        co_return failure(u"DUE_CHANGED"_s, u"Le montant dû a changé : vérifiez le paiement."_s);

    if (!m_number) {
        const QString counter = kCounter;
        const QString node = m_state.activeDatabaseId();
        const Result<qint64> number = co_await m_routines.reserveInvoiceNumber(counter);
        if (!number)
            co_return number.error();
        m_number = number.value();
        m_node = node;
    }
    if (m_date.isEmpty())
        m_date = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);

    const Money paid = paidPart(fresh.payable, request.received);
    DueTransactionModel due;
    due.customerName = fresh.party.customerName;
    due.customerPhone = fresh.party.phoneNumber;
    due.customerType = fresh.party.type;
    due.invoiceNumber = QString::number(*m_number);
    due.purchaseDate = m_date;
    due.totalDue = fresh.payable;
    due.sellerName = m_state.sellerName();
    due.dueAmountAfterPay = fresh.payable - paid;
    due.payDueAmount = paid;
    due.isPaid = due.dueAmountAfterPay <= Money();
    due.paymentType = request.paymentType;
    due.storeKey = m_dueKey;

    AtomicUpdate update;
    update.set({kDues, m_dueKey}, due.toJson());

    DailyTransactionModel entry;
    entry.name = due.customerName;
    entry.date = due.purchaseDate;
    entry.id = due.invoiceNumber;
    entry.total = due.totalDue;
    entry.dueTransactionModel = due;
    if (due.customerType == kSupplierType) {
        entry.type = u"Paiement dû"_s;
        entry.paymentOut = paid;
    } else {
        entry.type = u"Encaissement"_s;
        entry.paymentIn = paid;
    }
    const QString journalKey = m_journalKey;
    const Result<DailyTransactionModel> journal =
        co_await m_routines.prepareDailyTransaction(update, entry, journalKey);
    if (!journal)
        co_return journal.error();

    if (request.target == Target::OpeningBalance) {
        update.set({kCustomers, request.partyKey, u"remainedBalance"_s},
                   storedText(std::max(Money(), fresh.remainedBalance - paid)));
    } else {
        const Money left = std::max(Money(), fresh.payable - paid);
        update.set({fresh.invoiceCollection, request.invoiceKey, u"dueAmount"_s}, left.toJson());
        if (left == Money())
            update.set({fresh.invoiceCollection, request.invoiceKey, u"isPaid"_s}, true);
    }
    // The sale raises the party's due by its own due cut to whole francs; the same part goes.
    const qint64 paidWhole = paid.toWhole(Rounding::TowardZero);
    if (fresh.partyDue > 0 && paidWhole > 0) {
        const qint64 lowered = std::max<qint64>(0, fresh.partyDue - paidWhole);
        update.set({kCustomers, request.partyKey, u"due"_s}, QString::number(lowered));
    }

    const bool sentBefore = m_tried;
    m_tried = true;
    m_unsettled = true;
    const Result<Done> stored = co_await update.commit(m_rest, m_state);
    if (!stored) {
        // As for a sale: a refusal after an earlier send waits for the record's read.
        const QString code = stored.error().code;
        if (code == u"NOT_STORED"_s || (code != u"UNCERTAIN"_s && !sentBefore))
            m_unsettled = false;
        co_return stored.error();
    }
    co_return due;
}

std::optional<qint64> DueCollection::unusedNumber() const
{
    if (m_stored || m_running || m_unsettled)
        return std::nullopt;
    return m_number;
}

void DueCollection::takeUnusedNumber(DueCollection& earlier)
{
    const std::optional<qint64> unused = earlier.unusedNumber();
    if (!unused || m_tried || m_running || m_number || earlier.m_node != m_state.activeDatabaseId())
        return;
    m_number = unused;
    m_node = earlier.m_node;
    earlier.m_number.reset();
}

QCoro::Task<Result<DueTransactionModel>> DueCollection::collect(Request request)
{
    if (m_stored) {
        const DueTransactionModel stored = *m_stored;
        if (!isStoredBy(stored, request))
            co_return earlierStored(stored);
        co_return stored;
    }
    if (!StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    const bool againstInvoice = request.target != Target::OpeningBalance;
    if (!StoreAddress::isValidSegment(request.partyKey) ||
        (againstInvoice && !StoreAddress::isValidSegment(request.invoiceKey)))
        co_return failure(u"INVALID_REQUEST"_s, u"Ce client ou cette facture est introuvable."_s);
    if (request.received <= Money())
        co_return failure(u"INVALID_AMOUNT"_s, u"Veuillez entrer le montant"_s);
    if (request.received.isTooLarge())
        co_return failure(u"AMOUNT_TOO_LARGE"_s, Money::tooLargeMessage());

    if (m_dueKey.isEmpty()) {
        m_dueKey = m_rest.newPushId();
        m_journalKey = m_rest.newPushId();
    }
    m_running = true;
    QCoro::Task<Result<DueTransactionModel>> storing = storeOnce<DueTransactionModel>(
        m_tried, [this, request] { return storedRecord(request); },
        [this, request] { return attempt(request); });
    const Result<DueTransactionModel> done = co_await storing;
    m_running = false;
    if (done)
        m_stored = done.value();
    co_return done;
}

DueCollections::DueCollections(RestClient& rest, const SignInState& state, StoreRoutines& routines)
    : m_rest(rest)
    , m_state(state)
    , m_routines(routines)
{
}

std::shared_ptr<DueCollection> DueCollections::forTarget(const QString& partyKey,
                                                         const QString& invoiceKey)
{
    const QString key = partyKey + u'\n' + invoiceKey;
    const std::shared_ptr<DueCollection> kept = m_kept.value(key);
    if (kept && !kept->isStored())
        return kept;
    auto fresh = std::make_shared<DueCollection>(m_rest, m_state, m_routines);
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        const std::shared_ptr<DueCollection>& other = it.value();
        // A stored collection is done with; one known to have written nothing gives its
        // number up to the new one and is forgotten with it.
        const bool unused = other->unusedNumber().has_value();
        if (unused && !fresh->invoiceNumber())
            fresh->takeUnusedNumber(*other);
        if (other->isStored() || (unused && !other->unusedNumber()))
            it = m_kept.erase(it);
        else
            ++it;
    }
    m_kept.insert(key, fresh);
    return fresh;
}

} // namespace tq
