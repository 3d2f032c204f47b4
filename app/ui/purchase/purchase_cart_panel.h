#pragma once

#include "ui/trade/trade_cart_panel.h"

#include <QList>
#include <QString>

namespace tq {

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
// One row's controls of the purchase's cart panel.
struct PurchaseCartPanelRow {
    QLabel* name = nullptr;
    QPushButton* edit = nullptr;
    QLineEdit* quantity = nullptr;
    QLabel* unit = nullptr;
    QLabel* price = nullptr;
    QLabel* total = nullptr;
    QPushButton* remove = nullptr;
};

class PurchaseCartPanel final : public TradeCartPanelOn<PurchaseCart, PurchaseCartPanelRow> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseCartPanel)

public:
    using Row = PurchaseCartPanelRow;

    PurchaseCartPanel(PurchaseCart& cart, Overlay& overlay, QWidget* parent = nullptr,
                      PurchaseCartPanelTexts texts = {});
    ~PurchaseCartPanel() override;

    QLineEdit* discountPercentEntry() const { return m_discountPercent; }
    QLineEdit* discountAmountEntry() const { return m_discountAmount; }

Q_SIGNALS:
    void editRequested(int row);

private:
    QString totalText() const override;
    Row makeRow(int row) override;

    PurchaseCartPanelTexts m_texts;
    QLineEdit* m_discountPercent;
    QLineEdit* m_discountAmount;
};

} // namespace tq
