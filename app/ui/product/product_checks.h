#pragma once

#include "model/product_model.h"
#include "ui/shell/form_kit.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tq::productchecks {

// The units every shop has, in the order the unit drop-down offers them.
const QStringList& builtInUnits();
// "Jour", "Mois", "Année".
const QStringList& warrantyUnits();

// Empty once trimmed and without its blanks next to letters or digits, or "null".
bool isBlank(const QString& text);
// A stock or a quantity: digits only, 0 or more (a sale can only take whole units off it).
bool isStockText(const QString& trimmed);
// A price: digits with at most two decimals after a ".", 0 or more.
bool isPriceText(const QString& trimmed);

// The checks of the product forms, each on the trimmed text; the first failing one speaks.
Validator required(const QString& message);
// A name or code whose duplicate key is among `keys`.
Validator notTaken(const QStringList& keys, const QString& message);
Validator stock(const QString& numberMessage);
Validator price(const QString& numberMessage);
// Empty or "null" passes.
Validator optionalPrice(const QString& numberMessage);
// Empty or "null" passes; otherwise digits only.
Validator optionalWarranty(const QString& numberMessage);

// "" for no number, else "<number> <unit>" ("12 Mois").
QString warrantyText(const QString& number, const QString& unit);
struct WarrantyParts {
    QString number;
    QString unit;
};
// A stored warranty as the edit form opens it: the leading whole number, and "Mois" when the
// text holds "Mois", else "Année" when it holds "Année", else "Jour"; "Année" for none.
WarrantyParts splitWarranty(const QString& warranty);

// Whether the product list shows `product` for `search`: names and brands without regard to
// case or blanks at the ends, prices and the code as typed.
bool matchesSearch(const ProductModel& product, const QString& search);

// The duplicate keys of every product's name (code), in store order, leaving out the record
// stored under `exceptKey` when one is given.
QStringList nameKeys(const QList<ProductModel>& products, const QString& exceptKey = {});
QStringList codeKeys(const QList<ProductModel>& products);

} // namespace tq::productchecks
