#pragma once

#include "core/money.h"
#include "model/add_to_cart_model.h"
#include "model/customer_model.h"
#include "model/product_model.h"
#include "model/transaction_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>
#include <utility>

namespace tq {

// The cart of the sale screen and its totals, apart from any widget: the lines with their
// quantity and price rules, and the service charge, VAT and discount, amounts fixed when they
// are entered. Every method that can refuse answers the message to show, "" when it passed.
class SaleCart final {
public:
    // What an entry of the cart panel leads to: the message to show, and the text the paired
    // entry takes (none: it stays as it is).
    struct EntryEffect {
        QString error;
        std::optional<QString> pairedText;
        bool clearsBoth = false; // both entries of the pair are emptied
    };

    const QList<AddToCartModel>& lines() const { return m_lines; }
    int lineCount() const { return int(m_lines.size()); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The line of the product code, -1 without one.
    int lineOf(const QString& productCode) const;
    bool isSerialLine(int row) const;
    QStringList serialsOf(int row) const;
    void clear() { m_lines.clear(); }
    // The lines and amounts of a stored sale reopened on screen.
    void setLines(QList<AddToCartModel> lines) { m_lines = std::move(lines); }
    void setAmounts(Money serviceCharge, Money vat, Money discount);

    // A tap on a card or a scanned code for a product without serial numbers: raises its line
    // within the stock, or appends a line of 1 at `unitPrice`.
    QString addOne(const ProductModel& product, Money unitPrice);
    // The serial picker's "Soumettre": the line takes `serials` and their count as quantity.
    QString submitSerials(const ProductModel& product, Money unitPrice, const QStringList& serials);
    // The same two on the edit screen, whose stock is not the stored one: a tap raises an
    // existing line whatever its stock, and the serial numbers chosen are added to the line's
    // own, its quantity raised by their count (a new line takes 1 when none is chosen).
    QString addOneUnchecked(const ProductModel& product, Money unitPrice);
    QString appendSerials(const ProductModel& product, Money unitPrice, const QStringList& serials);

    void minus(int row);
    // The new quantity, or none with "Rupture de stock" in `error`.
    std::optional<qint64> plus(int row, QString* error);
    // The quantity field as typed; on a refusal the field is to be emptied.
    QString typeQuantity(int row, const QString& text);
    void submitQuantity(int row, const QString& text);
    QString setPrice(int row, const QString& text);
    void remove(int row);

    Money unitPriceOf(int row) const;
    Money lineTotal(int row) const;
    Money subtotal() const;

    Money serviceCharge() const { return m_service; }
    Money vat() const { return m_vat; }
    Money discount() const { return m_discount; }
    QString setServiceCharge(const QString& text);
    EntryEffect setVatPercent(const QString& text);
    EntryEffect setVatAmount(const QString& text);
    EntryEffect setDiscountPercent(const QString& text);
    EntryEffect setDiscountAmount(const QString& text);

    // S + service charge − discount + VAT, not rounded.
    Money total() const;
    // What "Paiement" refuses: an empty cart, a discount above the current subtotal, a
    // negative total.
    QString paymentRefusal() const;
    // The sale "Paiement" hands to the payment page; the lines are copies.
    SaleTransactionModel saleRecord(const CustomerModel& customer, qint64 invoiceCounter,
                                    const QString& purchaseDate) const;

    // The unit price as a line stores it: "12", "12.5", "12.25".
    static QString priceText(Money price);
    // `part` as a percentage of `base`, with one decimal; "0.0" over a base of 0.
    static QString percentText(Money part, Money base);
    // `rate` percent of `base`, kept to one decimal with one rounding.
    static Money percentOf(Money base, Money rate);
    // A typed amount of 0 or more; a trailing decimal mark, as while typing, reads as none.
    static std::optional<Money> parseEntry(const QString& text);
    // Sets `field` to `value` unless the cart's `total()` then grows too large, when the field
    // is restored and that is said; "" when the value is kept.
    template <typename T, typename Total>
    static QString setWithinTotal(T& field, std::type_identity_t<T> value, const Total& total)
    {
        T before = std::exchange(field, std::move(value));
        if (!total().isTooLarge())
            return {};
        field = std::move(before);
        return Money::tooLargeMessage();
    }
    // A discount typed as a rate of `base`, or as an amount up to it: `discount` takes it, or 0
    // for an empty entry, or for a refused one with `refusal` said and both entries emptied.
    static EntryEffect discountFromPercent(const QString& text, Money base, Money& discount,
                                           const QString& refusal);
    static EntryEffect discountFromAmount(const QString& text, Money base, Money& discount,
                                          const QString& refusal);

    // A new line for `product` at `unitPrice`: quantity 1, or the number of `serials`.
    static AddToCartModel makeLine(const ProductModel& product, Money unitPrice,
                                   const QStringList& serials);

private:
    QString add(const ProductModel& product, Money unitPrice, bool withinStock);

    QList<AddToCartModel> m_lines;
    Money m_service;
    Money m_vat;
    Money m_discount;
};

namespace salecart {
inline constexpr char16_t kOutOfStock[] = u"Rupture de stock";
inline constexpr char16_t kProductOutOfStock[] = u"Produit en rupture de stock";
inline constexpr char16_t kSerialOutOfStock[] = u"Product Out Of Stock"; // the edit's picker
inline constexpr char16_t kPickSerial[] = u"Sélectionnez au moins un numéro de série";
inline constexpr char16_t kInvalidPrice[] = u"Entrez un prix valide";
inline constexpr char16_t kInvalidAmount[] = u"Entrez un montant valide";
inline constexpr char16_t kInvalidDiscount[] = u"Saisissez une remise valide";
inline constexpr char16_t kEmptyCart[] = u"Veuillez d'abord ajouter un produit";
} // namespace salecart

} // namespace tq
