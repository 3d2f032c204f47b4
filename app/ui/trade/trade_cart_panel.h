#pragma once

#include "core/money.h"
#include "ui/sale/sale_cart.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tq {

class Overlay;

// What tells the cart panel of a sale from a purchase's: its names and headings.
struct TradeCartSide {
    QString objectName;                  // the panel's
    QString linesName;                   // the scrolled list of rows
    QString rowName;                     // each row
    QList<QPair<QString, int>> headings; // a title and its column's width; 0 for the stretched one
    QString cancelName;
    QString paymentName;
    QString paymentText;
};

// A plain-text label in the theme's font, in `colour` when one is given.
QLabel* tradeCaption(const QString& content, int size, QFont::Weight weight = QFont::Normal,
                     std::optional<QColor> colour = std::nullopt);

// What the cart panels of sales and purchases share: the headings over the rows, the scrolled
// rows with their hint when empty, each row's line total and remove button, the line count,
// the total and the "Annuler" and "Paiement" buttons. A panel builds its own rows and says its
// cart's figures through the hooks below.
class TradeCartPanel : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TradeCartPanel)

public:
    // The width of the column of line totals.
    static constexpr int kLineTotalWidth = 84;

    ~TradeCartPanel() override;

    // Rebuilds the rows from the cart and shows its totals.
    void redraw();
    // Shows the totals again, the rows left as they are.
    void refreshTotals();

    QLabel* countLabel() const { return m_count; }
    QLabel* totalLabel() const { return m_total; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* paymentButton() const { return m_payment; }

Q_SIGNALS:
    void cancelRequested();
    void paymentRequested();

protected:
    TradeCartPanel(const TradeCartSide& side, Overlay& overlay, QLabel* count, QLabel* total,
                   QWidget* parent);

    // The panel's layout, with the headings and their rule already in.
    QVBoxLayout* panelLayout() const { return m_layout; }
    // Adds the scrolled rows, then the buttons, to the panel's layout.
    void addLines();
    void addButtons();

    // A new row, which makeRow() fills and then gives to finishRow().
    QFrame* newRow(QHBoxLayout** layout) const;
    // Adds the row's line total, a label the totals refresh, and its remove button, which takes
    // line `row` out of the cart.
    void finishRow(QFrame* widget, QHBoxLayout* layout, int row, QLabel* total, QPushButton* remove,
                   int actionWidth);
    // Shows what entering one entry of a pair came to, in that entry and its pair.
    void showEffect(const SaleCart::EntryEffect& effect, QLineEdit* edited, QLineEdit* paired);
    // A rate and its amount (the VAT, the discount): what is typed into either is set by
    // `byPercent` or `byAmount` and shown in both.
    using EntrySetter = std::function<SaleCart::EntryEffect(const QString& text)>;
    void pairEntries(QLineEdit* percent, QLineEdit* amount, EntrySetter byPercent,
                     EntrySetter byAmount);
    // The keyboard goes through `entries` in order, then to "Paiement" and "Annuler".
    void chainTabs(const QList<QWidget*>& entries);

    Overlay& overlay() const { return m_overlay; }

    virtual int lineCount() const = 0;
    virtual Money lineTotal(int row) const = 0;
    virtual QString totalText() const = 0;
    virtual void removeLine(int row) = 0;
    // Forgets the rows' controls and makes them again, a row at a time.
    virtual void rebuildRows() = 0;

private:
    TradeCartSide m_side;
    Overlay& m_overlay;
    QVBoxLayout* m_layout;
    QWidget* m_lines;
    QVBoxLayout* m_linesLayout;
    QLabel* m_emptyHint;
    QList<QWidget*> m_rowWidgets;
    QList<QLabel*> m_lineTotals;
    QLabel* m_count;
    QLabel* m_total;
    QPushButton* m_cancel;
    QPushButton* m_payment;
};

// A cart panel over a cart of type `Cart`, which counts, totals and removes the lines, with a
// `Row` of controls for each line, made by makeRow().
template <typename Cart, typename Row> class TradeCartPanelOn : public TradeCartPanel {
public:
    // The rows' controls, for the screen's keyboard order and the tests.
    const QList<Row>& rows() const { return m_rows; }

protected:
    TradeCartPanelOn(Cart& cart, const TradeCartSide& side, Overlay& overlay, QLabel* count,
                     QLabel* total, QWidget* parent)
        : TradeCartPanel(side, overlay, count, total, parent)
        , m_cart(cart)
    {
    }

    int lineCount() const override { return m_cart.lineCount(); }
    Money lineTotal(int row) const override { return m_cart.lineTotal(row); }
    void removeLine(int row) override { m_cart.remove(row); }
    void rebuildRows() final
    {
        m_rows.clear();
        for (int i = 0; i < m_cart.lineCount(); ++i)
            m_rows.append(makeRow(i));
    }
    // Builds the controls of line `row`, and gives them to finishRow().
    virtual Row makeRow(int row) = 0;
    // The discount as a rate and as an amount (see pairEntries).
    void pairDiscountEntries(QLineEdit* percent, QLineEdit* amount)
    {
        pairEntries(
            percent, amount,
            [this](const QString& typed) { return m_cart.setDiscountPercent(typed); },
            [this](const QString& typed) { return m_cart.setDiscountAmount(typed); });
    }

    Cart& m_cart;

private:
    QList<Row> m_rows;
};

} // namespace tq
