#pragma once

#include "core/money.h"
#include "model/customer_model.h"
#include "model/product_model.h"
#include "model/transaction_model.h"
#include "ui/sale/sale_cart.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tq {

// The cart of the purchase screen and its discount, apart from any widget. Each line is a copy
// of a product record whose `productStock` holds the quantity bought as digit text, and which
// keeps its product's store key; the catalogue's records are never changed. Every method that
// can refuse answers the message to show, "" when it passed.
class PurchaseCart final {
public:
    using EntryEffect = SaleCart::EntryEffect;

    // What the line editor writes into a line.
    struct LineEdit {
        QString purchasePrice;
        QString salePrice;
        QString dealerPrice;
        QString wholeSalePrice;
        QStringList serials;
    };

    const QList<ProductModel>& lines() const { return m_lines; }
    int lineCount() const { return int(m_lines.size()); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The first line of the product code, -1 without one.
    int lineOf(const QString& productCode) const;
    void clear() { m_lines.clear(); }
    // The lines as given (the edit screen's stored lines).
    void setLines(QList<ProductModel> lines) { m_lines = std::move(lines); }
    // The discount as stored, unchecked (the edit screen's opening).
    void setDiscount(Money discount) { m_discount = discount; }
    // The message of a refused discount; "Entrez une remise valide" unless set.
    void setDiscountError(const QString& message) { m_discountError = message; }

    // A tap on a card or an exact code: one more on the product's line, else a copy of the
    // product with the quantity "1" and no serial numbers (all of the product's with
    // `keepSerials`). No stock is checked.
    void add(const ProductModel& product, bool keepSerials = false);
    // The quantity field: "" or "0" stores "1"; the field takes up to six digits only. A
    // quantity that takes the line or the cart beyond what an amount can be is refused
    // ("Montant trop grand"): the line keeps its quantity.
    QString setQuantity(int row, const QString& text);
    void remove(int row);
    // The line editor's "Soumettre": the four prices and the serial numbers, the quantity left.
    void applyEdit(int row, const LineEdit& edit);
    // What the line editor refuses of a purchase price for `row`: "Montant trop grand" when
    // the line, or the cart with it, would be beyond what an amount can be; "" else.
    QString priceRefusal(int row, const QString& purchasePrice) const;
    // The serial numbers that `row` may not take: those its product holds in `catalogue`
    // and those of the cart's other lines.
    QStringList serialsHeldElsewhere(int row, const QList<ProductModel>& catalogue) const;

    qint64 quantityOf(int row) const;
    // The line's purchase price times its quantity; a price that is no number counts 0.
    Money lineTotal(int row) const;
    // The sum of the lines.
    Money total() const;
    Money discount() const { return m_discount; }
    // The total less the discount.
    Money toPay() const { return total() - m_discount; }

    EntryEffect setDiscountPercent(const QString& text);
    EntryEffect setDiscountAmount(const QString& text);

    // What "Paiement" refuses, in order: an empty cart, no supplier, a line whose purchase
    // price is no number, a serial line (or a line of a product with serial numbers in
    // `catalogue`) whose count of numbers is not its quantity, a discount above the total or a
    // total below 0.
    QString paymentRefusal(bool hasSupplier, const QList<ProductModel>& catalogue) const;
    // What the edit screen's "Paiement" refuses: an empty cart, a discount above the total or
    // a total below 0.
    QString editRefusal() const;
    // The purchase "Paiement" hands to the payment page; the lines are copies.
    PurchaseTransactionModel purchaseRecord(const CustomerModel& supplier, qint64 invoiceCounter,
                                            const QString& purchaseDate) const;

    // The line editor's checks of a price, in the product forms' grammar: the message, or "".
    static QString purchasePriceError(const QString& text);
    static QString salePriceError(const QString& text);
    static QString optionalPriceError(const QString& text);
    // The serial entry: "" to take the trimmed `text`, else the message: "Déjà ajouté" for one
    // of the editor's own `serials`, "Numéro de série déjà ajouté!" for one `heldElsewhere`
    // (by the product or another line); an empty entry adds nothing and says nothing.
    static QString serialError(const QStringList& serials, const QString& text,
                               const QStringList& heldElsewhere = {});

private:
    QString discountRefusal() const;

    QList<ProductModel> m_lines;
    Money m_discount;
    QString m_discountError;
};

namespace purchasecart {
inline constexpr char16_t kInvalidDiscount[] = u"Entrez une remise valide";
inline constexpr char16_t kInvalidEditDiscount[] = u"Entrez un code de réduction valide";
inline constexpr char16_t kNoSupplier[] = u"Sélectioner ou ajouter le Fournisseur";
inline constexpr char16_t kPriceNotNumber[] = u"Entrez le prix en nombre.";
inline constexpr char16_t kNoPurchasePrice[] = u"Veuillez saisir le prix d'achat";
inline constexpr char16_t kNoSalePrice[] = u"Veuillez saisir le prix de vente";
inline constexpr char16_t kSerialTaken[] = u"Déjà ajouté";
inline constexpr char16_t kSerialHeld[] = u"Numéro de série déjà ajouté!";
} // namespace purchasecart

} // namespace tq
