#pragma once

#include "core/money.h"

#include <QString>

namespace tq {

// The amount in French words, upper case, as "Montant en lettres" prints it: traditional
// spelling ("VINGT ET UN", "QUATRE-VINGTS", "DEUX CENT MILLE", "DEUX CENTS MILLIONS"), no
// currency words. The hundredths follow " VIRGULE " with their leading zero read ("650.05":
// "... VIRGULE ZÉRO CINQ"; "650.5": "... VIRGULE CINQ"); a negative amount starts with
// "MOINS". Whole parts beyond 999 999 999 999 are written in digits.
QString amountInWords(Money amount);

} // namespace tq
