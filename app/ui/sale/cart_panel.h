#pragma once

#include "ui/trade/trade_cart_panel.h"

#include <QList>
#include <QString>

namespace tq {

class SaleCart;

// The panel's own texts, and how a serial line's quantity is changed: the sale screen's by
// default.
struct CartPanelTexts {
    QString quantity = QStringLiteral("Quantité"); // the headings of the quantity and price
    QString price = QStringLiteral("Prix");
    QString serviceHint = QStringLiteral("Entrer le montant");
    QString vat = QStringLiteral("TVA/TPS");
    QString discount = QStringLiteral("Réduction (Remise)");
    QString total = QStringLiteral("Total");
    QString payment = QStringLiteral("Paiement");
    QString note; // a line under the headings; none when empty
    // A serial line's count opens the serial picker; otherwise it is edited as any line.
    bool serialCountOpensPicker = true;
};

// The cart panel of the sale screen: one row per line (name, minus / quantity / plus, price,
// line total, remove), the line count, the service charge, VAT and discount entries, the total
// and the "Annuler" and "Paiement" buttons. It edits the cart it is given and shows the
// refusals in the overlay; a serial line's quantity controls ask for the serial picker.
// One row's controls of the sale's cart panel.
struct CartPanelRow {
    QLabel* name = nullptr;
    QPushButton* minus = nullptr;
    QLineEdit* quantity = nullptr;         // null on a serial line
    QPushButton* serialQuantity = nullptr; // a serial line's count, which opens the picker
    QPushButton* plus = nullptr;
    QLineEdit* price = nullptr;
    QLabel* total = nullptr;
    QPushButton* remove = nullptr;
};

class CartPanel final : public TradeCartPanelOn<SaleCart, CartPanelRow> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartPanel)

public:
    using Row = CartPanelRow;

    CartPanel(SaleCart& cart, Overlay& overlay, QWidget* parent = nullptr,
              const CartPanelTexts& texts = {});
    ~CartPanel() override;

    QLabel* noteLabel() const { return m_note; }
    QLineEdit* serviceEntry() const { return m_service; }
    QLineEdit* vatPercentEntry() const { return m_vatPercent; }
    QLineEdit* vatAmountEntry() const { return m_vatAmount; }
    QLineEdit* discountPercentEntry() const { return m_discountPercent; }
    QLineEdit* discountAmountEntry() const { return m_discountAmount; }

Q_SIGNALS:
    void serialLineRequested(int row);

private:
    QString totalText() const override;
    Row makeRow(int row) override;

    CartPanelTexts m_texts;
    QLabel* m_note = nullptr;
    QLineEdit* m_service;
    QLineEdit* m_vatPercent;
    QLineEdit* m_vatAmount;
    QLineEdit* m_discountPercent;
    QLineEdit* m_discountAmount;
};

} // namespace tq
