#include "ui/report/ledger_figures.h"

#include "core/store_date.h"
#include "repository/live_collection.h"
#include "ui/report/report_figures.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

const QString& supplierType()
{
    static const QString type = u"Fournisseur"_s;
    return type;
}

const QString& allTypes()
{
    static const QString type = u"Tout"_s;
    return type;
}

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
        row.source = place;
        row.date = reportDate(record.purchaseDate);
        row.invoice = record.invoiceNumber;
        row.name = record.customerName;
        row.paymentType = record.paymentType;
        row.amount = record.totalAmount;
        row.due = record.dueAmount;
        row.paid = isPaidRecord(record.isPaid, record.dueAmount);
        details.total += record.totalAmount;
        details.received += record.totalAmount - record.dueAmount;
        details.rows.append(std::move(row));
    }
    return details;
}

Money signedBy(Money amount, int sign)
{
    return sign < 0 ? -amount : amount;
}

// Adds `key` to the records of a party (`sign` 1) or takes it away, and its amount.
void countIn(PartyRecords& own, const QString& key, Money total, int sign, bool last)
{
    own.total += signedBy(total, sign);
    if (sign > 0 && last) {
        own.keys.append(key);
        return;
    }
    const auto at = std::lower_bound(
        own.keys.begin(), own.keys.end(), key,
        [](const QString& a, const QString& b) { return livetree::keyBefore(a, b); });
    if (sign > 0)
        own.keys.insert(at, key);
    else if (at != own.keys.end() && *at == key)
        own.keys.erase(at);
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
    // About one phone a party: no table grows while the records are walked.
    m_salesByPhone.reserve(parties.size() + 1);
    m_purchasesByPhone.reserve(parties.size() + 1);
    // Room for a long day of new records: the first one booked meanwhile does not move every
    // share of a large history to a new block while the window waits.
    constexpr qsizetype kRoom = 4096;
    m_saleShares.reserve(sales.size() + kRoom);
    m_purchaseShares.reserve(purchases.size() + kRoom);
    for (const SaleTransactionModel& sale : sales) {
        m_saleShares.push_back(saleShare(sale));
        countSale(m_saleShares.back(), 1, true);
    }
    for (const PurchaseTransactionModel& purchase : purchases) {
        m_purchaseShares.push_back(purchaseShare(purchase));
        countPurchase(m_purchaseShares.back(), 1, true);
    }
    sumDues(parties);
}

LedgerFigures::Share LedgerFigures::saleShare(const SaleTransactionModel& sale)
{
    return {sale.storeKey, sale.customerPhone, sale.customerType, sale.totalAmount,
            sale.totalAmount - sale.dueAmount};
}

LedgerFigures::Share LedgerFigures::purchaseShare(const PurchaseTransactionModel& purchase)
{
    return {purchase.storeKey, purchase.customerPhone, QString(), purchase.totalAmount, Money()};
}

void LedgerFigures::countSale(const Share& share, int sign, bool last)
{
    m_allSales += signedBy(share.total, sign);
    m_allReceived += signedBy(share.received, sign);
    m_salesByType[share.type] += signedBy(share.total, sign);
    m_receivedByType[share.type] += signedBy(share.received, sign);
    countIn(m_salesByPhone[share.phone], share.key, share.total, sign, last);
}

void LedgerFigures::countPurchase(const Share& share, int sign, bool last)
{
    m_allPurchases += signedBy(share.total, sign);
    countIn(m_purchasesByPhone[share.phone], share.key, share.total, sign, last);
}

template <typename T, typename Count>
QSet<QString> LedgerFigures::follow(std::vector<Share>& shares, const QList<T>& records,
                                    const QStringList& keys, Share (*shareOf)(const T&),
                                    Count count)
{
    QSet<QString> phones;
    for (const QString& key : keys) {
        auto at = std::lower_bound(
            shares.begin(), shares.end(), key,
            [](const Share& share, const QString& k) { return livetree::keyBefore(share.key, k); });
        const bool had = at != shares.end() && at->key == key;
        if (had) {
            phones.insert(at->phone);
            count(*at, -1);
        }
        bool found = false;
        const qsizetype source = livetree::indexOfKey(records, key, &found);
        if (found) {
            Share now = shareOf(records.at(source));
            phones.insert(now.phone);
            count(now, 1);
            if (had)
                *at = std::move(now);
            else
                shares.insert(at, std::move(now));
        } else if (had) {
            shares.erase(at);
        }
    }
    return phones;
}

QSet<QString> LedgerFigures::followSales(const QList<SaleTransactionModel>& sales,
                                         const QStringList& keys)
{
    return follow(m_saleShares, sales, keys, &LedgerFigures::saleShare,
                  [this](const Share& share, int sign) { countSale(share, sign); });
}

QSet<QString> LedgerFigures::followPurchases(const QList<PurchaseTransactionModel>& purchases,
                                             const QStringList& keys)
{
    return follow(m_purchaseShares, purchases, keys, &LedgerFigures::purchaseShare,
                  [this](const Share& share, int sign) { countPurchase(share, sign); });
}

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

LedgerCards LedgerFigures::cards(const QString& choice) const
{
    LedgerCards cards;
    const bool all = choice == allTypes();
    if (all || choice == supplierType()) {
        cards.totalPurchase = m_allPurchases;
        cards.supplierDue = m_supplierDue;
    }
    if (choice == supplierType())
        return cards;
    const QString type = storedPartyType(choice);
    cards.totalSale = all ? m_allSales : m_salesByType.value(type);
    cards.received = all ? m_allReceived : m_receivedByType.value(type);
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
    row.total = recordsOf(party).total;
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

const PartyRecords& LedgerFigures::recordsOf(const CustomerModel& party) const
{
    static const PartyRecords none;
    const QHash<QString, PartyRecords>& byPhone =
        isSupplierParty(party) ? m_purchasesByPhone : m_salesByPhone;
    const auto found = byPhone.constFind(party.phoneNumber);
    return found == byPhone.cend() ? none : *found;
}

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
    return read->moment > boundary || (read->moment == boundary && read->microseconds > 0);
}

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
