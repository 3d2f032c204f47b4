#pragma once

#include "model/product_model.h"
#include "ui/purchase/purchase_cart.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace tq {

class FormField;
class Overlay;

// The line editor of the purchase cart ("Éditer/ Ajouter la série:"): the line's four prices
// and its serial numbers. Only its own buttons close it; "Soumettre" hands the edit on once
// every price passes its check, "Annuler" and the cross leave the line as it was.
class ProductEditPopUp final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductEditPopUp)

public:
    // What the editor asks of the cart it edits a line of, each time it checks.
    struct Checks {
        // The refusal of a purchase price for this line ("Montant trop grand"), or "".
        std::function<QString(const QString&)> priceRefusal;
        // The serial numbers held elsewhere: by the product and by the cart's other lines.
        std::function<QStringList()> heldSerials;
    };

    ProductEditPopUp(const ProductModel& line, Overlay& overlay, QWidget* parent = nullptr,
                     Checks checks = {});
    ~ProductEditPopUp() override;

    FormField* purchasePrice() const { return m_purchase; }
    FormField* salePrice() const { return m_sale; }
    FormField* dealerPrice() const { return m_dealer; }
    FormField* wholeSalePrice() const { return m_wholeSale; }
    QCheckBox* serialSwitch() const { return m_switch; }
    QLineEdit* serialEntry() const { return m_serialEntry; }
    QStringList serials() const { return m_serials; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QToolButton* closeButton() const { return m_close; }
    QToolButton* removeButton(int index) const;

    // The serial entry's Enter: a number already listed is refused, an empty one ignored.
    void onSerialSubmitted();
    // Runs the checks; on success emits `submitted` and closes.
    void onSubmitClicked();

Q_SIGNALS:
    void submitted(const PurchaseCart::LineEdit& edit);

private:
    void redrawSerials();

    Overlay& m_overlay;
    Checks m_checks;
    FormField* m_purchase;
    FormField* m_sale;
    FormField* m_dealer;
    FormField* m_wholeSale;
    QCheckBox* m_switch;
    QWidget* m_serialPart;
    QLineEdit* m_serialEntry;
    QGridLayout* m_serialGrid;
    QList<QToolButton*> m_removeButtons;
    QStringList m_serials;
    QPushButton* m_cancel;
    QPushButton* m_submit;
    QToolButton* m_close;
};

} // namespace tq
