#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tq {

class Overlay;
class PurchaseCart;

// The texts and parts that tell the purchase screen's cart panel from the edit screen's.
struct PurchaseCartPanelTexts {
    QString name = QStringLiteral("Nom de produit");
    QString price = QStringLiteral("Prix");
    QString total = QStringLiteral("Total");
    QString totalPrefix = QStringLiteral("XOF  ");
    QString discount = QStringLiteral("Réduction (remise)");
    // "Éditer/ Ajouter la série:" with the line editor's icon under each name.
    bool lineEditor = true;
    // The lines a product's name may take before it is cut.
    int nameLines = 1;
};

// The cart panel of the purchase screen: one row per line (name with the line editor's icon,
// quantity, unit, purchase price, line total, remove), the line count, the amount to pay, the
// discount in % or in XOF, and "Annuler" and "Paiement". It edits the cart it is given and
// shows the refusals in the overlay.
class PurchaseCartPanel final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseCartPanel)

public:
    struct Row {
        QLabel* name = nullptr;
        QPushButton* edit = nullptr;
        QLineEdit* quantity = nullptr;
        QLabel* unit = nullptr;
        QLabel* price = nullptr;
        QLabel* total = nullptr;
        QPushButton* remove = nullptr;
    };

    PurchaseCartPanel(PurchaseCart& cart, Overlay& overlay, QWidget* parent = nullptr,
                      PurchaseCartPanelTexts texts = {});
    ~PurchaseCartPanel() override;

    // Rebuilds the rows from the cart and shows its totals.
    void redraw();
    // Shows the totals again, the rows left as they are.
    void refreshTotals();

    const QList<Row>& rows() const { return m_rows; }
    QLabel* countLabel() const { return m_count; }
    QLabel* totalLabel() const { return m_total; }
    QLineEdit* discountPercentEntry() const { return m_discountPercent; }
    QLineEdit* discountAmountEntry() const { return m_discountAmount; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* paymentButton() const { return m_payment; }

Q_SIGNALS:
    void editRequested(int row);
    void cancelRequested();
    void paymentRequested();

private:
    Row makeRow(int row);
    void onDiscountEdited(bool percent);

    PurchaseCart& m_cart;
    Overlay& m_overlay;
    PurchaseCartPanelTexts m_texts;
    QWidget* m_lines;
    QVBoxLayout* m_linesLayout;
    QLabel* m_emptyHint;
    QList<Row> m_rows;
    QList<QWidget*> m_rowWidgets;
    QLabel* m_count;
    QLabel* m_total;
    QLineEdit* m_discountPercent;
    QLineEdit* m_discountAmount;
    QPushButton* m_cancel;
    QPushButton* m_payment;
};

} // namespace tq
