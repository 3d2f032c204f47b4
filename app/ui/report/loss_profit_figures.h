#pragma once

#include "core/money.h"
#include "model/add_to_cart_model.h"
#include "model/transaction_model.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <algorithm>
#include <limits>
#include <optional>

namespace tq {

// What the loss and profit screen shows of the stored sales: a row a sale, the cards' sums
// kept by adding and taking away rows as the sales change.

struct LossProfitRow {
    QString key;  // the sale's store key; its texts are read from the sale as it shows
    Money amount; // "Montant de vente"
    Money due;
    Money lossProfit; // as stored with the sale; negative is a loss

    Money paid() const { return amount - due; } // "Payer le montant"
};

LossProfitRow lossProfitRow(const SaleTransactionModel& sale);

struct LossProfitTotals {
    qsizetype count = 0;
    Money unpaid; // "Non payé"
    Money total;  // "Montant total"
    Money profit; // "Bénéfice total": the stored results that are not negative
    Money loss;   // "Perte totale": the negative ones, made positive

    void add(const LossProfitRow& row) { tally(row, 1); }
    void remove(const LossProfitRow& row) { tally(row, -1); }
    // Adds the totals of other rows.
    void add(const LossProfitTotals& other)
    {
        count += other.count;
        unpaid += other.unpaid;
        total += other.total;
        profit += other.profit;
        loss += other.loss;
    }

private:
    void tally(const LossProfitRow& row, int sign);
};

// The longest text of an amount column as Money::toString() writes it ("-1234.5"), found from
// the largest amounts of each sign and count of decimals without writing any: a column is
// fitted to it over hundreds of thousands of rows.
class LongestAmount final {
public:
    void take(Money amount)
    {
        const qint64 hundredths = amount.hundredths();
        const bool two = hundredths % 10 != 0;
        if (hundredths >= 0) {
            m_most = std::max(m_most, hundredths);
            if (two)
                m_mostOfTwo = std::max(m_mostOfTwo, hundredths);
        } else {
            m_least = std::min(m_least, hundredths);
            if (two)
                m_leastOfTwo = std::min(m_leastOfTwo, hundredths);
        }
    }
    // Takes the amounts another has taken.
    void take(const LongestAmount& other)
    {
        m_most = std::max(m_most, other.m_most);
        m_mostOfTwo = std::max(m_mostOfTwo, other.m_mostOfTwo);
        m_least = std::min(m_least, other.m_least);
        m_leastOfTwo = std::min(m_leastOfTwo, other.m_leastOfTwo);
    }
    // The text of that length, its digits zeros; of the longest, one without a minus sign,
    // which a digit makes wider. Empty before any amount.
    QString text() const;

private:
    static constexpr qint64 kNoMost = std::numeric_limits<qint64>::min();
    static constexpr qint64 kNoLeast = std::numeric_limits<qint64>::max();
    // In hundredths: the largest amount not negative and the largest of two decimals; the
    // least negative ones.
    qint64 m_most = kNoMost;
    qint64 m_mostOfTwo = kNoMost;
    qint64 m_least = kNoLeast;
    qint64 m_leastOfTwo = kNoLeast;
};

// A stored amount as the dialog shows it: a number in its shortest form, a text as stored.
QString storedAmountText(const QJsonValue& value);

// One line of a sale in the details dialog.
struct LineProfit {
    QString name;
    QString quantity;
    QString purchasePrice; // as stored
    QString salePrice;     // as stored
    // (unit price − purchase price) × quantity; none when either price does not read.
    std::optional<Money> profit;
};

struct SaleProfit {
    QList<LineProfit> lines;
    QString totalQuantity; // as stored; empty when absent
    Money profit;          // the sum of the line profits that are not negative
    Money loss;            // the sum of the negative ones, made positive
};

LineProfit lineProfit(const AddToCartModel& line);
SaleProfit saleProfit(const SaleTransactionModel& sale);

} // namespace tq
