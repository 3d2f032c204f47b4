/*
 * Books one payment against a customer's sale, a supplier's purchase or a party's opening balance.
 * collect() returns an outcome already known, checks the request, then has the base class run
 * attempt(). attempt() reads the party and invoice through readFresh(), reserves a number, and
 * gathers the due record, the journal entry and the lowered amounts in one AtomicUpdate that
 * send() stores. The date and the due last read stay in the object between tries. DueCollections
 * hands out these objects by party and invoice, and passes unused numbers on.
 */
#include "routine/due_collection.h"

#include "cloud/store_address.h"
#include "core/text.h"
#include "model/customer_model.h"
#include "model/daily_transaction_model.h"
#include "routine/atomic_update.h"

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
const QString kRead = u"le dû"_s;

BookingSide dueSide()
{
    return {kDues, u"dueInvoiceCounter"_s,
            false, u"Impossible de relire %1 avant de l’encaisser (erreur %2)."_s,
            kRead, QString()};
}

QString earlierDue(const DueTransactionModel& record)
{
    return u"Le paiement précédent de %1 a été enregistré."_s.arg(
        DueCollection::storedText(record.payDueAmount));
}

} // namespace

// attempt() lowers two separate totals from this: the balance or invoice behind `payable`, and
// `partyDue`, the party's own due, which is kept as a whole number. `remainedBalance` counts only
// when the target is the opening balance.
struct DueCollection::Fresh {
    CustomerModel party;
    qint64 partyDue = 0;
    Money payable; // what this collection can pay off at most
    Money remainedBalance;
    QString invoiceCollection; // "" against the opening balance
};

DueCollection::DueCollection(RestClient& rest, const SignInState& state, StoreRoutines& routines)
    : Booking(rest, state, routines, dueSide(), &DueTransactionModel::fromJson, &earlierDue)
{
}

// A due of 1000 with 1500 received gives 1000, and with 400 received gives 400. attempt() and
// isStoredBy() share this rule, so a retry is compared by the same sum that was stored.
Money DueCollection::paidPart(Money due, Money received)
{
    return std::min(due, received);
}

QString DueCollection::storedText(Money amount)
{
    // The rounding mode has nothing to cut here, as the amount is already whole.
    if (amount.isWhole())
        return QString::number(amount.toWhole(Rounding::TowardZero));
    return amount.toString(Money::Format::Shortest);
}

QCoro::Task<Result<DueCollection::Fresh>> DueCollection::readFresh(Request request)
{
    const Result<QJsonValue> partyJson = co_await readRecord(kCustomers, request.partyKey, kRead);
    if (!partyJson)
        co_return partyJson.error();
    // A null value is a successful read of a record that does not exist, so it needs its own
    // refusal after the read error.
    if (partyJson.value().isNull())
        co_return failure(u"NOT_FOUND"_s, u"Ce client ou fournisseur n’existe plus."_s);
    Result<CustomerModel> party = CustomerModel::fromJson(partyJson.value());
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
    // Unlike the due above, an unreadable balance does not stop the collection: it counts as zero.
    // attempt() then refuses a payment on the opening balance with NOTHING_DUE, while a payment on
    // an invoice does not use the value.
    fresh.remainedBalance =
        Money::parse(fresh.party.remainedBalance, Money::Grammar::Stored).value_or(Money());

    const bool supplier = fresh.party.type == kSupplierType;
    // This returns before any invoice is read, so `invoiceCollection` stays empty and the
    // request's invoice key plays no part.
    if (request.target == Target::OpeningBalance) {
        fresh.payable = fresh.remainedBalance;
        co_return fresh;
    }
    // A supplier goes with Purchase and everyone else with Sale. A supplier with Sale compares
    // false with true and is refused; a customer with Sale compares false with false and passes.
    if ((request.target == Target::Purchase) != supplier)
        co_return failure(u"INVALID_REQUEST"_s, supplier
                                                    ? u"Un fournisseur se règle sur ses achats."_s
                                                    : u"Un client se règle sur ses ventes."_s);
    fresh.invoiceCollection = supplier ? kPurchases : kSales;
    const Result<QJsonValue> invoiceRead =
        co_await readRecord(fresh.invoiceCollection, request.invoiceKey, kRead);
    if (!invoiceRead)
        co_return invoiceRead.error();
    const QJsonValue invoiceJson = invoiceRead.value();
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
    // The request names party and invoice by two independent keys, and the phone number is what
    // ties them together. Without this check a payment could lower one party's due for another
    // party's invoice.
    if (phone != fresh.party.phoneNumber)
        co_return failure(u"INVALID_REQUEST"_s, u"Cette facture n’est pas celle de « %1 »."_s.arg(
                                                    fresh.party.customerName));
    co_return fresh;
}

// The part paid is worked out from the record's own total, because a stored try has already
// lowered the due in the store. With a total of 1000 and 1500 first received, the record says 1000
// paid: a retry with 1200 still matches, one with 600 does not.
bool DueCollection::isStoredBy(const DueTransactionModel& record, const Request& request)
{
    return record.paymentType == request.paymentType &&
           record.payDueAmount == paidPart(record.totalDue, request.received) &&
           (!request.shownDue || *request.shownDue == record.totalDue);
}

QCoro::Task<Result<DueTransactionModel>> DueCollection::attempt(Request request)
{
    const Result<Fresh> read = co_await readFresh(request);
    if (!read)
        co_return read.error();
    const Fresh& fresh = read.value();
    // Set ahead of the refusals below, so that freshDue() has the new amount to show after
    // DUE_CHANGED.
    m_freshDue = fresh.payable;
    if (fresh.payable <= Money())
        co_return failure(u"NOTHING_DUE"_s, u"Rien à encaisser : ce dû est déjà réglé."_s);
    // Paid against a due that moved since it was shown, the change handed back would be wrong.
    if (request.shownDue && *request.shownDue != fresh.payable)
        co_return failure(u"DUE_CHANGED"_s, u"Le montant dû a changé : vérifiez le paiement."_s);

    // The number is reserved after the refusals above, so a due that is settled or has changed
    // uses up none.
    const Result<qint64> number = co_await reserveNumber();
    if (!number)
        co_return number.error();
    // Filled by the first attempt that gets this far; a later one writes the same moment into both
    // the due record and the journal entry.
    if (m_date.isEmpty())
        m_date = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);

    // With 1000 payable and 600 received, 600 is paid, 400 stays due and `isPaid` is false. With
    // 1500 received, 1000 is paid, nothing stays due and `isPaid` is true.
    const Money paid = paidPart(fresh.payable, request.received);
    DueTransactionModel due;
    due.customerName = fresh.party.customerName;
    due.customerPhone = fresh.party.phoneNumber;
    due.customerType = fresh.party.type;
    due.invoiceNumber = QString::number(number.value());
    due.purchaseDate = m_date;
    due.totalDue = fresh.payable;
    due.sellerName = sellerName();
    due.dueAmountAfterPay = fresh.payable - paid;
    due.payDueAmount = paid;
    due.isPaid = due.dueAmountAfterPay <= Money();
    due.paymentType = request.paymentType;
    due.storeKey = recordKey();

    // Every change of this payment goes into this one update. A return before send() leaves it
    // unsent, so the record, the journal and the lowered dues cannot come apart.
    AtomicUpdate update;
    update.set({kDues, due.storeKey}, due.toJson());

    DailyTransactionModel entry;
    entry.name = due.customerName;
    entry.date = due.purchaseDate;
    entry.id = due.invoiceNumber;
    entry.total = due.totalDue;
    entry.dueTransactionModel = due;
    // Settling a supplier takes money out of the shop, and collecting from a customer brings it
    // in, so just one of the two payment fields is filled.
    if (due.customerType == kSupplierType) {
        entry.type = u"Paiement dû"_s;
        entry.paymentOut = paid;
    } else {
        entry.type = u"Encaissement"_s;
        entry.paymentIn = paid;
    }
    const Result<DailyTransactionModel> journal = co_await addJournal(update, entry);
    if (!journal)
        co_return journal.error();

    // The opening balance is written as text on the party, an invoice's due in Money's JSON form
    // on the invoice. A balance of 1000 less 600 paid becomes "400".
    if (request.target == Target::OpeningBalance) {
        update.set({kCustomers, request.partyKey, u"remainedBalance"_s},
                   storedText(std::max(Money(), fresh.remainedBalance - paid)));
    } else {
        const Money left = std::max(Money(), fresh.payable - paid);
        update.set({fresh.invoiceCollection, request.invoiceKey, u"dueAmount"_s}, left.toJson());
        // A part payment leaves the invoice's paid flag untouched.
        if (left == Money())
            update.set({fresh.invoiceCollection, request.invoiceKey, u"isPaid"_s}, true);
    }
    // The sale raises the party's due by its own due cut to whole francs; the same part goes.
    const qint64 paidWhole = paid.toWhole(Rounding::TowardZero);
    // Paying 1500.75 lowers the party's due by 1500, and paying 0.50 leaves it alone. A due of
    // 1200 less 1500 stops at 0, and one already at or below zero is not rewritten.
    if (fresh.partyDue > 0 && paidWhole > 0) {
        const qint64 lowered = std::max<qint64>(0, fresh.partyDue - paidWhole);
        update.set({kCustomers, request.partyKey, u"due"_s}, QString::number(lowered));
    }

    const Result<Done> stored = co_await send(update);
    if (!stored)
        co_return stored.error();
    co_return due;
}

QCoro::Task<Result<DueTransactionModel>> DueCollection::collect(Request request)
{
    const auto matches = [request](const DueTransactionModel& record) {
        return isStoredBy(record, request);
    };
    // This comes before the checks, so an outcome already known is returned even when the request
    // or the shop would now be refused.
    if (const std::optional<Result<DueTransactionModel>> known = settled(matches))
        co_return *known;
    if (const std::optional<Error> shop = checkShop())
        co_return *shop;
    // The invoice key is checked just for a sale or purchase, since it is empty for the opening
    // balance.
    const bool againstInvoice = request.target != Target::OpeningBalance;
    if (!StoreAddress::isValidSegment(request.partyKey) ||
        (againstInvoice && !StoreAddress::isValidSegment(request.invoiceKey)))
        co_return failure(u"INVALID_REQUEST"_s, u"Ce client ou cette facture est introuvable."_s);
    // paidPart() takes the smaller amount, so a negative one would pass through it and raise the
    // due.
    if (request.received <= Money())
        co_return failure(u"INVALID_AMOUNT"_s, u"Veuillez entrer le montant"_s);
    if (request.received.isTooLarge())
        co_return failure(u"AMOUNT_TOO_LARGE"_s, Money::tooLargeMessage());

    // The lambda copies the request but holds a bare `this`, so the caller must keep the
    // collection alive until the task ends.
    QCoro::Task<Result<DueTransactionModel>> booking =
        book(matches, [this, request] { return attempt(request); });
    const Result<DueTransactionModel> done = co_await booking;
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
    // The line break keeps pairs apart that would otherwise join to the same text, such as "ab"
    // with "c" and "a" with "bc". The opening balance has an empty invoice key and so a slot of
    // its own per party.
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
        // The new collection takes one number at most. If two kept ones hold unused numbers, the
        // first one met gives its number up, and the other stays in the hash with its own for a
        // later call.
        if (unused && !fresh->invoiceNumber())
            fresh->takeUnusedNumber(*other);
        // The unused number is asked for again, because takeUnusedNumber() may just have moved it.
        // A collection that still holds one must stay, or its number would be lost.
        if (other->isStored() || (unused && !other->unusedNumber()))
            it = m_kept.erase(it);
        else
            ++it;
    }
    // A stored collection under this same key was erased by the loop, so no unsettled one is
    // replaced here.
    m_kept.insert(key, fresh);
    return fresh;
}

} // namespace tq
