/*
 * Tells whether the text of a product field is acceptable, and prepares products and warranties
 * for searching, comparing and editing. isStockText and isPriceText expect trimmed text; the
 * functions that return a Validator trim the field's text, apply a test and answer with the
 * message on failure or an empty string on success. nameKeys and codeKeys build the key lists that
 * notTaken looks in, while warrantyText and splitWarranty join and split a warranty.
 */
#include "ui/product/product_checks.h"

#include "core/money.h"
#include "core/text.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tq::productchecks {

const QStringList& builtInUnits()
{
    static const QStringList units = {
        u"Pièces (PC)"_s,        u"Sacs (Sac)"_s,          u"Boîte (Box)"_s,
        u"Packs (Pac)"_s,        u"Paires (PRS)"_s,        u"Litre (Ltr)"_s,
        u"Canettes (Can)"_s,     u"Rouleaux (Rol)"_s,      u"Quintal (Qtl)"_s,
        u"Cartons (CTN)"_s,      u"Douzaines (Dzn)"_s,     u"Militre (MR)"_s,
        u"Bouteilles (BLT)"_s,   u"Paquets (BDL)"_s,       u"Grammes (GM)"_s,
        u"Kilogrammes (Kg)"_s,   u"Nombres (Nos)"_s,       u"Comprimés (TBS)"_s,
        u"Pieds carrés (SQF)"_s, u"Mètres carrés (m m)"_s,
    };
    return units;
}

const QStringList& warrantyUnits()
{
    static const QStringList units = {u"Jour"_s, u"Mois"_s, u"Année"_s};
    return units;
}

bool isBlank(const QString& text)
{
    return text::duplicateKey(text.trimmed()).isEmpty();
}

bool isStockText(const QString& trimmed)
{
    // Digits alone are not enough: parseStoredWhole must also get a number out of them.
    return text::isDigits(trimmed) && text::parseStoredWhole(trimmed).has_value();
}

bool isPriceText(const QString& trimmed)
{
    // The pattern lets "12", "12.5" and "12.50" through and stops "12.", ".5", "12.505" and "1,5".
    // It is anchored at both ends, so a blank before the number fails too.
    static const QRegularExpression grammar(u"^[0-9]+(\\.[0-9]{1,2})?$"_s);
    return grammar.match(trimmed).hasMatch() &&
           Money::parse(trimmed, Money::Grammar::Stored).has_value();
}

Validator required(const QString& message)
{
    return [message](const QString& text) {
        return isBlank(text) ? message : QString();
    };
}

Validator notTaken(const QStringList& keys, const QString& message)
{
    // The lambda keeps its own copy of the keys, so a product added after the form was built is
    // not noticed here. The keys must already be in duplicateKey form, since only the typed text
    // is converted.
    return [keys, message](const QString& text) {
        return keys.contains(text::duplicateKey(text.trimmed())) ? message : QString();
    };
}

Validator stock(const QString& numberMessage)
{
    return [numberMessage](const QString& text) {
        return isStockText(text.trimmed()) ? QString() : numberMessage;
    };
}

Validator price(const QString& numberMessage)
{
    return [numberMessage](const QString& text) {
        return isPriceText(text.trimmed()) ? QString() : numberMessage;
    };
}

Validator optionalPrice(const QString& numberMessage)
{
    return [numberMessage](const QString& text) {
        const QString trimmed = text.trimmed();
        if (text::isEmptyOrNull(trimmed))
            return QString();
        return isPriceText(trimmed) ? QString() : numberMessage;
    };
}

Validator optionalWarranty(const QString& numberMessage)
{
    return [numberMessage](const QString& text) {
        const QString trimmed = text.trimmed();
        if (text::isEmptyOrNull(trimmed))
            return QString();
        // A warranty's number follows the same rule as a stock, so "12" passes and "1.5" does not.
        return isStockText(trimmed) ? QString() : numberMessage;
    };
}

QString warrantyText(const QString& number, const QString& unit)
{
    const QString trimmed = number.trimmed();
    if (text::isEmptyOrNull(trimmed))
        return {};
    return trimmed + u' ' + unit;
}

WarrantyParts splitWarranty(const QString& warranty)
{
    if (text::isEmptyOrNull(warranty))
        return {QString(), u"Année"_s};
    // "12 Mois" gives "12" and "Mois". Reading stops at the first character that is no digit, so
    // "Mois" alone gives an empty number.
    QString number;
    for (const QChar c : warranty.trimmed()) {
        if (c < u'0' || c > u'9')
            break;
        number += c;
    }
    QString unit = u"Jour"_s;
    if (warranty.contains(u"Mois"_s))
        unit = u"Mois"_s;
    else if (warranty.contains(u"Année"_s))
        unit = u"Année"_s;
    return {number, unit};
}

bool matchesSearch(const ProductModel& product, const QString& search)
{
    // An empty search shows everything. One made of blanks does too, since it folds to an empty
    // string, which any name contains.
    if (search.isEmpty())
        return true;
    const QString folded = search.trimmed().toLower();
    if (product.productName.trimmed().toLower().contains(folded) ||
        product.brandName.trimmed().toLower().contains(folded))
        return true;
    // Prices and the code are compared with the untrimmed search: "12 " still finds a name holding
    // "12", but not a price of "12".
    for (const QString* raw :
         {&product.productSalePrice, &product.productDealerPrice, &product.productPurchasePrice,
          &product.productWholeSalePrice, &product.productCode}) {
        if (raw->contains(search))
            return true;
    }
    return false;
}

QStringList nameKeys(const QList<ProductModel>& products, const QString& exceptKey)
{
    QStringList keys;
    for (const ProductModel& product : products) {
        // The test for an empty key comes first, so that a call without one leaves out no record,
        // not even one whose storeKey is empty.
        if (!exceptKey.isEmpty() && product.storeKey == exceptKey)
            continue;
        keys.append(text::duplicateKey(product.productName));
    }
    return keys;
}

QStringList codeKeys(const QList<ProductModel>& products)
{
    QStringList keys;
    for (const ProductModel& product : products)
        keys.append(text::duplicateKey(product.productCode));
    return keys;
}

} // namespace tq::productchecks
