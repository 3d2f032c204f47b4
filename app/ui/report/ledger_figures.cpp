/*
 * Works out the ledger's totals and keeps them up to date as records change. The constructor
 * counts each sale and purchase into m_sums and keeps a Share of what it counted; followSales()
 * and followPurchases() later take the old share away and add the new one, while sumDues() starts
 * again from the parties. cards(), row(), rows() and totalOf() only look sums up, and recordsOf()
 * walks the shares. The shares must stay in store key order across all their parts, since follow()
 * searches them by halves. The details of one party are worked out apart, from its own records and
 * a period.
 */
#include "ui/report/ledger_figures.h"

#include "core/side_by_side.h"
#include "core/store_date.h"
#include "repository/live_collection.h"
#include "ui/report/report_figures.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// 64 bits wide on purpose: 30 days are 2,592,000,000 ms, more than a 32-bit int holds.
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
// Room for a long day of new records: the first one booked while a large history is shown
// does not move all its shares to a new block while the window waits.
constexpr size_t kRoom = 4096;

const QString& supplierType()
{
    static const QString type = u"Fournisseur"_s;
    return type;
}

// The same word stands for every party type in cards() and row() and for every date in
// detailsOf().
const QString& allTypes()
{
    static const QString type = u"Tout"_s;
    return type;
}

// Serves sales and purchases alike, since the fields it reads bear the same names in both. A
// period that is not a number reads as 0 days, which keeps only records dated after `now`.
template <typename T>
LedgerDetails detailsOf(const QList<T>& records, const QString& period, const QDateTime& now)
{
    LedgerDetails details;
    const bool all = period == allTypes();
    const int days = all ? 0 : period.toInt();
    for (int place = 0; place < records.size(); ++place) {
        const T& record = records.at(place);
        if (!all && !isInTime(record.purchaseDate, days, now))
            continue;
        TransactionRow row;
        // The place in `records`, not in the rows: when record 0 is out of the period, the first
        // row has source 1.
        row.source = place;
        row.date = reportDate(record.purchaseDate);
        row.invoice = record.invoiceNumber;
        row.name = record.customerName;
        row.paymentType = record.paymentType;
        row.amount = record.totalAmount;
        row.due = record.dueAmount;
        row.paid = isPaidRecord(record.isPaid, record.dueAmount);
        details.total += record.totalAmount;
        // What was received is not stored but derived: a total of 100 with 30 due counts 70.
        details.received += record.totalAmount - record.dueAmount;
        details.rows.append(std::move(row));
    }
    return details;
}

Money signedBy(Money amount, int sign)
{
    return sign < 0 ? -amount : amount;
}

} // namespace

const QStringList& ledgerPartyTypes()
{
    static const QStringList types = {u"Tout"_s, u"Détaillant"_s, u"Revendeur"_s, u"Grossiste"_s,
                                      u"Fournisseur"_s};
    return types;
}

QString storedPartyType(const QString& choice)
{
    return choice == u"Revendeur"_s ? u"Marchand"_s : choice;
}

bool isSupplierParty(const CustomerModel& party)
{
    return party.type == supplierType();
}

Money partyDue(const QString& dueText)
{
    return Money::parse(dueText.trimmed(), Money::Grammar::Stored).value_or(Money());
}

LedgerFigures::LedgerFigures(const QList<CustomerModel>& parties,
                             const QList<SaleTransactionModel>& sales,
                             const QList<PurchaseTransactionModel>& purchases)
{
    // This replaces the whole of m_sums, so it must come before the purchases are counted into it.
    m_sums = sumSales(std::span(sales.constData(), size_t(sales.size())), m_saleShares);
    // About one phone a party: no table grows while the records are walked.
    m_sums.purchasesByPhone.reserve(parties.size() + 1);
    // The purchases are counted here in a single part. The reference stays good because no other
    // part is added while it is used.
    std::vector<Share>& bought = m_purchaseShares.emplace_back();
    bought.reserve(size_t(purchases.size()) + kRoom);
    for (const PurchaseTransactionModel& purchase : purchases) {
        bought.push_back(purchaseShare(purchase));
        m_sums.countPurchase(bought.back(), 1);
    }
    sumDues(parties);
}

// Each part fills its own sums and shares, so the parts write to nothing in common; they are
// joined only once all are counted.
LedgerFigures::Sums LedgerFigures::sumSales(std::span<const SaleTransactionModel> sales,
                                            Shares& shares)
{
    // Many sales are counted in parts side by side, the parts then put together in the
    // store's order: the count waits on memory more than on the processor.
    struct Part {
        Sums sums;
        std::vector<Share> shares;
    };
    std::vector<Part> counted =
        inParts(qsizetype(sales.size()), 8192, [sales](qsizetype from, qsizetype to) {
            Part part;
            // Only the last part gets the spare room: follow() puts a key that comes after all the
            // others there.
            const bool last = size_t(to) == sales.size();
            part.shares.reserve(size_t(to - from) + (last ? kRoom : 0));
            // The records share their phones and types with every other: each part holds
            // copies of its own, so that the parts do not all count their uses on the same
            // texts (measured: a third slower without). The copy of a text last seen at the
            // same address is found first, by that address. It is given as a value: the next
            // text looked up may take the same place (a sale's phone and its type), and a
            // reference to the place would then name that other text.
            QHash<QString, QString> texts;
            struct Seen {
                const QChar* at = nullptr;
                QString copy;
            };
            std::array<Seen, 256> seen;
            const auto ownCopy = [&texts, &seen](const QString& text) -> QString {
                // The place comes from the address without its low four bits, which hardly differ
                // between aligned blocks: 0x1230 gives 0x123, or 291, and 291 % 256 is place 35.
                Seen& looked = seen[(quintptr(text.constData()) >> 4) % seen.size()];
                // An equal address and size mean an equal text only because the sales keep their
                // texts alive and unchanged during the walk. Two texts that fall on the same place
                // just overwrite each other, which costs one more look into `texts`.
                if (looked.at != text.constData() || looked.copy.size() != text.size()) {
                    auto found = texts.constFind(text);
                    // Building from pointer and length copies the characters; copying the QString
                    // itself would only share them and their use count.
                    if (found == texts.cend())
                        found = texts.insert(text, QString(text.constData(), text.size()));
                    looked = {text.constData(), *found};
                }
                return looked.copy;
            };
            for (const SaleTransactionModel& sale :
                 sales.subspan(size_t(from), size_t(to - from))) {
                part.shares.push_back(
                    shareOf(sale, ownCopy(sale.customerPhone), ownCopy(sale.customerType)));
                part.sums.countSale(part.shares.back(), 1);
            }
            return part;
        });
    Sums sums;
    shares.clear();
    // Joined from first to last, the parts keep the shares in store order. Moving a vector hands
    // over its block, so the last part keeps its spare room.
    for (Part& part : counted) {
        sums.absorb(std::move(part.sums));
        shares.push_back(std::move(part.shares));
    }
    return sums;
}

// A type or phone met in several parts is added up: 100 in one part and 50 in the next make 150. A
// key not yet known here starts from zero.
void LedgerFigures::Sums::absorb(Sums&& later)
{
    for (auto at = later.salesByType.cbegin(); at != later.salesByType.cend(); ++at)
        salesByType[at.key()] += at.value();
    for (auto at = later.receivedByType.cbegin(); at != later.receivedByType.cend(); ++at)
        receivedByType[at.key()] += at.value();
    allSales += later.allSales;
    allReceived += later.allReceived;
    allPurchases += later.allPurchases;
    for (auto at = later.salesByPhone.cbegin(); at != later.salesByPhone.cend(); ++at)
        salesByPhone[at.key()] += at.value();
    for (auto at = later.purchasesByPhone.cbegin(); at != later.purchasesByPhone.cend(); ++at)
        purchasesByPhone[at.key()] += at.value();
}

// Keeps the texts as the sale holds them, without copies of its own: follow() handles a few
// changed records on one thread. Its signature is the one follow() takes.
LedgerFigures::Share LedgerFigures::saleShare(const SaleTransactionModel& sale)
{
    return shareOf(sale, sale.customerPhone, sale.customerType);
}

LedgerFigures::Share LedgerFigures::shareOf(const SaleTransactionModel& sale, const QString& phone,
                                            const QString& type)
{
    return {sale.storeKey, phone, type, sale.totalAmount, sale.totalAmount - sale.dueAmount};
}

// The type stays empty and the received amount zero, as countPurchase() reads neither.
LedgerFigures::Share LedgerFigures::purchaseShare(const PurchaseTransactionModel& purchase)
{
    return {purchase.storeKey, purchase.customerPhone, QString(), purchase.totalAmount, Money()};
}

// Goes by the type written on the sale, not by that of the party. An entry that falls back to zero
// stays in its table, which reads the same as a missing one, since value() gives zero for that
// too.
void LedgerFigures::Sums::countSale(const Share& share, int sign)
{
    allSales += signedBy(share.total, sign);
    allReceived += signedBy(share.received, sign);
    salesByType[share.type] += signedBy(share.total, sign);
    receivedByType[share.type] += signedBy(share.received, sign);
    salesByPhone[share.phone] += signedBy(share.total, sign);
}

void LedgerFigures::Sums::countPurchase(const Share& share, int sign)
{
    allPurchases += signedBy(share.total, sign);
    purchasesByPhone[share.phone] += signedBy(share.total, sign);
}

// `records` is the list after the change, so a removed record is known by its key being absent
// there. A sale of 100 with 30 due that becomes 120 with nothing due takes away 100 and 70, then
// adds 120 and 120: sales rise by 20, receipts by 50. A key given twice does no harm, as the
// second turn takes away and adds the same share.
template <typename T, typename Count>
QSet<QString> LedgerFigures::follow(Shares& shares, const QList<T>& records,
                                    const QStringList& keys, Share (*shareOf)(const T&),
                                    Count count)
{
    // Figures made without records have no part yet, and the step back from the end below needs
    // one.
    if (shares.empty())
        shares.emplace_back();
    const auto before = [](const Share& share, const QString& k) {
        return livetree::keyBefore(share.key, k);
    };
    QSet<QString> phones;
    for (const QString& key : keys) {
        // The first part whose last key is not before `key`, else the last part.
        auto part = std::find_if(shares.begin(), shares.end(), [&](const std::vector<Share>& p) {
            return !p.empty() && !before(p.back(), key);
        });
        if (part == shares.end())
            part = std::prev(shares.end());
        // Either the share with this key or the place where it must be inserted to keep the order.
        auto at = std::lower_bound(part->begin(), part->end(), key, before);
        const bool had = at != part->end() && at->key == key;
        if (had) {
            // The old phone is noted as well as the new one: when a sale moves to another number,
            // both totals change. The old share must be counted out before it is overwritten
            // below.
            phones.insert(at->phone);
            count(*at, -1);
        }
        bool found = false;
        const qsizetype source = livetree::indexOfKey(records, key, &found);
        if (found) {
            // Four cases follow from `had` and `found`: replace, insert, erase, or nothing when
            // the key is in neither list.
            Share now = shareOf(records.at(source));
            phones.insert(now.phone);
            count(now, 1);
            if (had)
                *at = std::move(now);
            else
                part->insert(at, std::move(now));
        } else if (had) {
            part->erase(at);
        }
    }
    return phones;
}

QSet<QString> LedgerFigures::followSales(const QList<SaleTransactionModel>& sales,
                                         const QStringList& keys)
{
    return follow(m_saleShares, sales, keys, &LedgerFigures::saleShare,
                  [this](const Share& share, int sign) { m_sums.countSale(share, sign); });
}

QSet<QString> LedgerFigures::followPurchases(const QList<PurchaseTransactionModel>& purchases,
                                             const QStringList& keys)
{
    return follow(m_purchaseShares, purchases, keys, &LedgerFigures::purchaseShare,
                  [this](const Share& share, int sign) { m_sums.countPurchase(share, sign); });
}

// Dues have no shares to take away, so the sums are emptied first; otherwise a second call would
// add every due again. A party that is not a supplier counts as a buyer.
void LedgerFigures::sumDues(const QList<CustomerModel>& parties)
{
    m_dueByType.clear();
    m_buyerDue = {};
    m_supplierDue = {};
    for (const CustomerModel& party : parties) {
        const Money due = partyDue(party.dueAmount);
        m_dueByType[party.type] += due;
        if (isSupplierParty(party))
            m_supplierDue += due;
        else
            m_buyerDue += due;
    }
}

// "Tout" fills all five cards, "Fournisseur" the purchases and the supplier due, another type the
// three of the sales side. A type without sales gives zero, not none, so its card is still shown.
LedgerCards LedgerFigures::cards(const QString& choice) const
{
    LedgerCards cards;
    const bool all = choice == allTypes();
    if (all || choice == supplierType()) {
        cards.totalPurchase = m_sums.allPurchases;
        cards.supplierDue = m_supplierDue;
    }
    if (choice == supplierType())
        return cards;
    // The tables are keyed by the stored type, so "Revendeur" must be looked up as "Marchand".
    const QString type = storedPartyType(choice);
    cards.totalSale = all ? m_sums.allSales : m_sums.salesByType.value(type);
    cards.received = all ? m_sums.allReceived : m_sums.receivedByType.value(type);
    cards.customerDue = all ? m_buyerDue : m_dueByType.value(type);
    return cards;
}

std::optional<LedgerRow> LedgerFigures::row(const CustomerModel& party, const QString& choice) const
{
    if (choice != allTypes() && party.type != storedPartyType(choice))
        return std::nullopt;
    LedgerRow row;
    row.key = party.storeKey;
    row.phone = party.phoneNumber;
    row.supplier = isSupplierParty(party);
    row.name = party.customerName;
    row.type = party.type;
    row.total = totalOf(party);
    row.due = party.dueAmount;
    return row;
}

QList<LedgerRow> LedgerFigures::rows(const QList<CustomerModel>& parties,
                                     const QString& choice) const
{
    QList<LedgerRow> rows;
    for (const CustomerModel& party : parties) {
        if (std::optional<LedgerRow> one = row(party, choice))
            rows.append(std::move(*one));
    }
    return rows;
}

// Purchases and sales have a table each, so a supplier and a buyer with the same phone number do
// not mix their totals.
Money LedgerFigures::totalOf(const CustomerModel& party) const
{
    const QHash<QString, Money>& byPhone =
        isSupplierParty(party) ? m_sums.purchasesByPhone : m_sums.salesByPhone;
    return byPhone.value(party.phoneNumber);
}

PartyRecords LedgerFigures::recordsOf(const CustomerModel& party) const
{
    // Looked for when asked: a list of keys a party, kept, would cost every opening of the
    // ledger more than a walk over the shares costs the opening of one party's details.
    PartyRecords own;
    own.total = totalOf(party);
    // Parts and shares are walked in store order, so the keys come out in that order without
    // sorting.
    for (const std::vector<Share>& part :
         isSupplierParty(party) ? m_purchaseShares : m_saleShares) {
        for (const Share& share : part) {
            if (share.phone == party.phoneNumber)
                own.keys.append(share.key);
        }
    }
    return own;
}

// ledgerDetails() reads these texts as they are, so a new entry must be a whole number of days.
const QStringList& ledgerPeriods()
{
    static const QStringList periods = {u"Tout"_s, u"7"_s, u"15"_s, u"30"_s};
    return periods;
}

bool isInTime(const QString& date, int days, const QDateTime& now)
{
    const std::optional<StoreDate> read = parseStoreDate(date);
    if (!read)
        return false;
    const QDateTime boundary = now.addMSecs(-kDayMs * days);
    // QDateTime stops at milliseconds, so the microseconds settle a tie. With 7 days and `now` at
    // noon on the 8th, the boundary is noon on the 1st: that exact moment is out, one microsecond
    // later is in. There is no upper limit, so a date after `now` is in too.
    return read->moment > boundary || (read->moment == boundary && read->microseconds > 0);
}

// These two overloads are the only callers of detailsOf(), which can so stay out of the header.
LedgerDetails ledgerDetails(const QList<SaleTransactionModel>& records, const QString& period,
                            const QDateTime& now)
{
    return detailsOf(records, period, now);
}

LedgerDetails ledgerDetails(const QList<PurchaseTransactionModel>& records, const QString& period,
                            const QDateTime& now)
{
    return detailsOf(records, period, now);
}

} // namespace tq
