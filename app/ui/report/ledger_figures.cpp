#include "ui/report/ledger_figures.h"

#include "core/store_date.h"
#include "ui/report/report_figures.h"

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
LedgerDetails detailsOf(const PartyRecords& records, const QList<T>& list, const QString& period,
                        const QDateTime& now)
{
    LedgerDetails details;
    const bool all = period == allTypes();
    const int days = all ? 0 : period.toInt();
    for (const int place : records.places) {
        const T& record = list.at(place);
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
    for (int i = 0; i < sales.size(); ++i) {
        const SaleTransactionModel& sale = sales.at(i);
        const Money received = sale.totalAmount - sale.dueAmount;
        m_allSales += sale.totalAmount;
        m_allReceived += received;
        m_salesByType[sale.customerType] += sale.totalAmount;
        m_receivedByType[sale.customerType] += received;
        PartyRecords& own = m_salesByPhone[sale.customerPhone];
        own.places.append(i);
        own.total += sale.totalAmount;
    }
    for (int i = 0; i < purchases.size(); ++i) {
        const PurchaseTransactionModel& purchase = purchases.at(i);
        m_allPurchases += purchase.totalAmount;
        PartyRecords& own = m_purchasesByPhone[purchase.customerPhone];
        own.places.append(i);
        own.total += purchase.totalAmount;
    }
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

QList<LedgerRow> LedgerFigures::rows(const QList<CustomerModel>& parties,
                                     const QString& choice) const
{
    const bool all = choice == allTypes();
    const QString type = storedPartyType(choice);
    QList<LedgerRow> rows;
    for (int i = 0; i < parties.size(); ++i) {
        const CustomerModel& party = parties.at(i);
        if (!all && party.type != type)
            continue;
        LedgerRow row;
        row.source = i;
        row.name = party.customerName;
        row.type = party.type;
        row.total = recordsOf(party).total;
        row.due = party.dueAmount;
        rows.append(std::move(row));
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

LedgerDetails ledgerDetails(const PartyRecords& records, const QList<SaleTransactionModel>& sales,
                            const QString& period, const QDateTime& now)
{
    return detailsOf(records, sales, period, now);
}

LedgerDetails ledgerDetails(const PartyRecords& records,
                            const QList<PurchaseTransactionModel>& purchases, const QString& period,
                            const QDateTime& now)
{
    return detailsOf(records, purchases, period, now);
}

} // namespace tq
