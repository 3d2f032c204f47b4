#pragma once

#include "core/money.h"
#include "model/customer_model.h"
#include "model/transaction_model.h"
#include "ui/report/report_figures.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace tq {

// What the ledger shows of the shop's parties, sales and purchases, worked out in one pass over
// each list, then kept by taking away what a changed sale or purchase counted and adding what
// it counts now; a change of party type or of period only looks it up.

// The party types of the drop-down, in order: "Tout", "Détaillant", "Revendeur", "Grossiste",
// "Fournisseur".
const QStringList& ledgerPartyTypes();
// The stored type a choice selects: "Revendeur" is the dealer type the forms store, "Marchand";
// the others stand as they are ("Tout" selects every party).
QString storedPartyType(const QString& choice);
bool isSupplierParty(const CustomerModel& party);

// A party's due text as the sums count it: read strictly (blanks around it allowed), 0 when it
// does not read.
Money partyDue(const QString& dueText);

// The five cards for one party type; a card that is not shown for the type is none.
struct LedgerCards {
    std::optional<Money> totalSale;     // "Vente totale"
    std::optional<Money> totalPurchase; // "Achat total"
    std::optional<Money> received;      // "Montant reçu"
    std::optional<Money> customerDue;   // "Client dû"
    std::optional<Money> supplierDue;   // "Fournisseur dû"
};

// One row of the party table.
struct LedgerRow {
    QString key; // the party's store key
    QString phone;
    bool supplier = false;
    QString name;
    QString type; // as stored
    Money total;  // its purchases for a supplier, its sales for a buyer
    QString due;  // as stored
};

// The records of one party: their store keys in store order, and their total.
struct PartyRecords {
    QStringList keys;
    Money total;
};

class LedgerFigures final {
public:
    LedgerFigures() = default;
    LedgerFigures(const QList<CustomerModel>& parties, const QList<SaleTransactionModel>& sales,
                  const QList<PurchaseTransactionModel>& purchases);

    LedgerCards cards(const QString& choice) const;
    // The row of `party` when it is of the type, with its total.
    std::optional<LedgerRow> row(const CustomerModel& party, const QString& choice) const;
    // The parties of the type in store order, each with its total.
    QList<LedgerRow> rows(const QList<CustomerModel>& parties, const QString& choice) const;
    // The sales (a buyer) or the purchases (a supplier) bearing the party's phone number.
    PartyRecords recordsOf(const CustomerModel& party) const;
    // Their total alone.
    Money totalOf(const CustomerModel& party) const;

    // The sales or purchases under `keys` changed in `sales` or `purchases`: gives the phone
    // numbers whose totals moved.
    QSet<QString> followSales(const QList<SaleTransactionModel>& sales, const QStringList& keys);
    QSet<QString> followPurchases(const QList<PurchaseTransactionModel>& purchases,
                                  const QStringList& keys);
    // The parties changed: their dues are summed again.
    void sumDues(const QList<CustomerModel>& parties);

private:
    // What one sale or purchase counts, kept so that its change takes away what it counted.
    struct Share {
        QString key;
        QString phone;
        QString type; // a sale's customerType
        Money total;
        Money received;
    };
    static Share saleShare(const SaleTransactionModel& sale);
    // The same with the sale's phone and type as given (equal texts held elsewhere).
    static Share shareOf(const SaleTransactionModel& sale, const QString& phone,
                         const QString& type);
    static Share purchaseShare(const PurchaseTransactionModel& purchase);

    // What the sales and purchases add up to.
    struct Sums {
        // Sums by stored type (the sale's customerType).
        QHash<QString, Money> salesByType;
        QHash<QString, Money> receivedByType;
        Money allSales;
        Money allReceived;
        Money allPurchases;
        QHash<QString, Money> salesByPhone;
        QHash<QString, Money> purchasesByPhone;

        // Adds `share` to the sums (`sign` 1), or takes it away (-1).
        void countSale(const Share& share, int sign);
        void countPurchase(const Share& share, int sign);
        // Adds the sums of the records that come after these in the store's order.
        void absorb(Sums&& later);
    };
    // The shares of one list, in the store's order, in the parts they were counted in: each
    // part is made on the thread that counts it.
    using Shares = std::vector<std::vector<Share>>;
    // The sums of `sales`, counted in parts side by side, and their shares.
    static Sums sumSales(std::span<const SaleTransactionModel> sales, Shares& shares);

    template <typename T, typename Count>
    QSet<QString> follow(Shares& shares, const QList<T>& records, const QStringList& keys,
                         Share (*shareOf)(const T&), Count count);

    Sums m_sums;
    // Dues by the party's stored type.
    QHash<QString, Money> m_dueByType;
    Money m_buyerDue;
    Money m_supplierDue;
    Shares m_saleShares;
    Shares m_purchaseShares;
};

// The periods of the details dialog: "Tout", "7", "15", "30".
const QStringList& ledgerPeriods();
// Whether `date` lies strictly after `now` less `days` days of 24 hours; a date that does not
// read lies in no period.
bool isInTime(const QString& date, int days, const QDateTime& now);

// One row of the details dialog.
struct LedgerDetails {
    Money total;                // "Vente totale" or "Achat total"
    Money received;             // "Montant reçu" or "Montant payé"
    QList<TransactionRow> rows; // `source`: the place in the party's records
};

// The party's own records (`records`, in store order) in `period` ("Tout" or a number of days).
LedgerDetails ledgerDetails(const QList<SaleTransactionModel>& records, const QString& period,
                            const QDateTime& now);
LedgerDetails ledgerDetails(const QList<PurchaseTransactionModel>& records, const QString& period,
                            const QDateTime& now);

} // namespace tq
