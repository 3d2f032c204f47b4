/*
 * Turns sale, purchase and due-payment records, together with the shop profile, into the finished
 * texts of the invoices, the receipt and the tickets. Sales and purchases share two templates that
 * fill the fields both kinds of record have; the public functions then add the lines and the texts
 * that differ. Line totals are worked out here from price and quantity, while document totals come
 * from the record's own amounts and are not summed from the lines. A price or quantity that cannot
 * be read leaves its line total empty and does not stop the document.
 */
#include "document/document_content.h"

#include "core/text.h"
#include "document/amount_words.h"
#include "document/document_dates.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kAdmin = u"Admin"_s;
const QString kFixedZero = u"0.00"_s;

QString amount(Money money)
{
    return money.toString(Money::Format::Shortest);
}

// A price or quantity kept as text: as records store it, or as a cashier typed it.
std::optional<Money> readText(const QString& text)
{
    // The stored grammar goes first, so text that both grammars accept gets its stored reading;
    // the typed one only picks up what the first refuses.
    if (std::optional<Money> stored = Money::parse(text, Money::Grammar::Stored))
        return stored;
    return Money::parse(text, Money::Grammar::Typed);
}

// A4 line totals are whole numbers where they can be ("300"), and keep their decimals where a
// fractional price or quantity gives them.
QString invoiceLineTotal(const std::optional<Money>& total)
{
    if (!total)
        return {};
    // Rounding has nothing to cut here, since only whole totals reach toWhole: 300.00 prints
    // "300", while 7.50 goes on to amount().
    if (total->isWhole())
        return QString::number(total->toWhole(Rounding::TowardZero));
    return amount(*total);
}

// None when the stored price does not read as money, so that the document shows a blank total
// rather than a false 0.
std::optional<Money> saleLineTotal(const AddToCartModel& line)
{
    const std::optional<Money> price = Money::fromJson(line.sub_total);
    if (!price)
        return std::nullopt;
    return price->times(line.quantity);
}

std::optional<Money> purchaseLineTotal(const ProductModel& line)
{
    const std::optional<Money> price = readText(line.productPurchasePrice);
    const std::optional<Money> quantity = readText(line.productStock);
    if (!price || !quantity)
        return std::nullopt;
    // Both factors count hundredths, so the product is divided by 100 once: a price of 3.00 and a
    // quantity of 2.5 give 300 × 250 / 100 = 750, or 7.50. A half hundredth rounds away from zero:
    // 0.05 × 0.5 is 2.5 hundredths and gives 0.03.
    return price->scaled(quantity->hundredths(), 100, Rounding::HalfAwayFromZero);
}

QString profilePhone(const PersonalInformationModel& profile)
{
    return u"Tel: "_s + recordjson::textForm(profile.phoneNumber);
}

// Works for a sale or a purchase record, which both have the field names used here. The caller
// passes the two texts that differ and must still fill the lines and totals, and the address if
// there is one.
template <typename Record>
InvoiceContent invoiceHead(const Record& record, const PersonalInformationModel& profile,
                           const QString& billedToLabel, const QString& seller)
{
    InvoiceContent content;
    content.companyName = profile.companyName;
    content.phone = profilePhone(profile);
    content.billedTo = {billedToLabel, record.customerName};
    content.customerPhone = {u"Téléphone"_s, record.customerPhone};
    content.seller = {u"Vendu par"_s, seller};
    content.invoiceNumber = {u"Numéro de facture"_s, u'#' + record.invoiceNumber};
    content.date = {u"Date"_s, invoiceDate(record.purchaseDate)};
    content.paymentType = u"Mode de paiement: "_s + record.paymentType;
    content.amountInWords = amountInWords(record.totalAmount);
    content.totalBox = u"Montant total: "_s + amount(record.totalAmount);
    return content;
}

// The ticket's counterpart of invoiceHead; the caller adds the lines and the closing text. With a
// total of 90 and a discount of 10 it prints "Total" 100, "Remise" 10 and "TOTAL" 90.
template <typename Record>
TicketContent ticketHead(const Record& record, const PersonalInformationModel& profile,
                         const QString& seller)
{
    TicketContent content;
    content.companyName = profile.companyName;
    content.seller = u"Vendeur: "_s + seller;
    content.countryName = profile.countryName;
    content.phone = profilePhone(profile);
    content.customerName = u"Nom  :  "_s + record.customerName;
    content.customerPhone = u"Mobile: "_s + record.customerPhone;
    // "Total" is before the discount, so that "Total" less "Remise" is "TOTAL".
    content.totals = {
        {u"Total"_s, amount(record.totalAmount + record.discountAmount)},
        {u"Remise"_s, amount(record.discountAmount)},
        {u"TOTAL"_s, amount(record.totalAmount), true},
        {u"Type pmt"_s, record.paymentType},
        {u"Montant réçu"_s, amount(record.amountReceipt)},
        {u"Montant rendu"_s, amount(record.returnAmount)},
        {u"Montant dû"_s, amount(record.dueAmount)},
    };
    // Kept as stored, unlike the invoice's date, which goes through invoiceDate.
    content.date = record.purchaseDate;
    return content;
}

} // namespace

QString sellerOrAdmin(const std::optional<QString>& sellerName)
{
    if (!sellerName || text::isEmptyOrNull(*sellerName))
        return kAdmin;
    return *sellerName;
}

InvoiceContent saleInvoiceContent(const SaleTransactionModel& sale,
                                  const PersonalInformationModel& profile)
{
    InvoiceContent content =
        invoiceHead(sale, profile, u"Facturé à"_s, sellerOrAdmin(sale.sellerName));
    content.address = u"Adresse: "_s + profile.countryName;
    qsizetype position = 0;
    // A missing product list counts as an empty one and gives an invoice without lines. value_or
    // returns a list of its own, which the loop keeps alive until it ends.
    for (const AddToCartModel& line : sale.productList.value_or(QList<AddToCartModel>{})) {
        content.lines.append({QString::number(++position), line.product_name.value_or(QString()),
                              QString::number(line.quantity), recordjson::textForm(line.sub_total),
                              invoiceLineTotal(saleLineTotal(line))});
    }
    content.totalsAboveBox = {
        {u"T.V.A:"_s, amount(sale.vat)},
        {u"Taxe:"_s, amount(sale.serviceCharge)},
        {u"Réduction:"_s, amount(sale.discountAmount)},
        {u"Total:"_s, amount(sale.totalAmount)},
    };
    // The paid amount is derived, not read: a total of 100 with 30 still due gives 70.
    content.totalsBelowBox = {
        {u"Payé:"_s, amount(sale.totalAmount - sale.dueAmount)},
        {u"Montant dû:"_s, amount(sale.dueAmount)},
    };
    return content;
}

InvoiceContent purchaseInvoiceContent(const PurchaseTransactionModel& purchase,
                                      const PersonalInformationModel& profile)
{
    InvoiceContent content =
        invoiceHead(purchase, profile, u"Facturer à"_s, sellerOrAdmin(purchase.sellerName));
    qsizetype position = 0;
    for (const ProductModel& line : purchase.productList.value_or(QList<ProductModel>{})) {
        // Quantity and price print as the record holds them; only the line total needs them as
        // numbers.
        content.lines.append({QString::number(++position), line.productName, line.productStock,
                              line.productPurchasePrice,
                              invoiceLineTotal(purchaseLineTotal(line))});
    }
    // A purchase carries no VAT and no tax.
    content.totalsAboveBox = {
        {u"T.V.A:"_s, kFixedZero},
        {u"Taxe:"_s, kFixedZero},
        {u"à payer:"_s, amount(purchase.dueAmount)},
        {u"Réduction:"_s, amount(purchase.discountAmount)},
        {u"Total:"_s, amount(purchase.totalAmount + purchase.discountAmount)},
    };
    // totalsBelowBox stays empty, as the amount due already stands above the box. The "Total:" row
    // has the discount added back: a total of 90 after a discount of 10 shows 100 there and 90 in
    // the box.
    return content;
}

DueReceiptContent dueReceiptContent(const DueTransactionModel& due,
                                    const PersonalInformationModel& profile)
{
    DueReceiptContent content;
    content.companyName = profile.companyName;
    content.phone = profilePhone(profile);
    content.customerName = due.customerName;
    content.customerPhone = u"N° de contact:"_s + due.customerPhone;
    content.receiptNumber = u'#' + due.invoiceNumber;
    content.date = u"Date:"_s + receiptDate(due.purchaseDate);
    // Words and figure both come from payDueAmount, so they cannot name different amounts.
    content.amountInWords = amountInWords(due.payDueAmount);
    content.amount = amount(due.payDueAmount);
    return content;
}

TicketContent saleTicketContent(const SaleTransactionModel& sale,
                                const PersonalInformationModel& profile)
{
    TicketContent content = ticketHead(sale, profile, sellerOrAdmin(sale.sellerName));
    for (const AddToCartModel& line : sale.productList.value_or(QList<AddToCartModel>{})) {
        // A ticket prints its total through amount(), where the invoice takes invoiceLineTotal. An
        // unreadable price keeps the line and leaves its total blank.
        const std::optional<Money> total = saleLineTotal(line);
        content.lines.append({line.product_name.value_or(QString()),
                              recordjson::textForm(line.sub_total), QString::number(line.quantity),
                              total ? amount(*total) : QString()});
    }
    content.closing =
        u"Attention : les marchandises une fois vendues ne seront ni reprises ni échangées."_s;
    return content;
}

TicketContent purchaseTicketContent(const PurchaseTransactionModel& purchase,
                                    const PersonalInformationModel& profile)
{
    TicketContent content = ticketHead(purchase, profile, sellerOrAdmin(purchase.sellerName));
    for (const ProductModel& line : purchase.productList.value_or(QList<ProductModel>{})) {
        const std::optional<Money> total = purchaseLineTotal(line);
        content.lines.append({line.productName, line.productPurchasePrice, line.productStock,
                              total ? amount(*total) : QString()});
    }
    content.closing = u"BON D'ENTRE"_s;
    return content;
}

} // namespace tq
