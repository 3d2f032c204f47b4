// tallyquill-sample-documents DIR: writes each document of a made-up shop to a PDF in DIR (the
// A4 sale and purchase invoices, the due receipt and a sale ticket, and a large sale with long
// names as a ticket, an invoice and a receipt), for a person to look at.
// Needs no display.

#include "document/invoice_document.h"
#include "document/ticket_document.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

Money francs(qint64 units)
{
    return Money::fromWhole(units);
}

PersonalInformationModel sampleProfile()
{
    PersonalInformationModel shop;
    shop.companyName = u"Boutique Awa & Fils"_s;
    shop.countryName = u"Sénégal"_s;
    shop.phoneNumber = QJsonValue(u"+221 77 123 45 67"_s);
    return shop;
}

// A monogram standing for the shop's picture, so that the logo's place shows filled.
QImage sampleLogo()
{
    QImage logo(240, 240, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 240, 240);
    gradient.setColorAt(0, QColor(0x00, 0x7A, 0xD0));
    gradient.setColorAt(1, QColor(0x00, 0x3E, 0x7E));
    painter.fillRect(logo.rect(), gradient);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(110);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(logo.rect(), Qt::AlignCenter, u"BA"_s);
    return logo;
}

struct Article {
    QString name;
    qint64 price;
};

// What a grocery of Dakar sells, at its prices in francs.
const QList<Article>& articles()
{
    // Built once, at the first call, and kept until the program ends, so references to its
    // articles stay valid.
    static const QList<Article> list = {
        {u"Riz parfumé 5 kg"_s, 4500},
        {u"Huile d'arachide 1 L"_s, 1400},
        {u"Sucre en morceaux 1 kg"_s, 850},
        {u"Lait en poudre 400 g"_s, 2300},
        {u"Café Touba 250 g"_s, 1000},
        {u"Thé vert Chinois 100 g"_s, 600},
        {u"Savon de Marseille"_s, 350},
        {u"Bouillon cube (boîte de 60)"_s, 1800},
        {u"Farine de blé 1 kg"_s, 700},
        {u"Tomate concentrée 400 g"_s, 650},
        {u"Oignons 1 kg"_s, 500},
        {u"Pommes de terre 1 kg"_s, 450},
        {u"Eau minérale 1,5 L"_s, 400},
        {u"Jus de bissap 1 L"_s, 1000},
        {u"Biscuits au beurre"_s, 250},
        {u"Pâtes spaghetti 500 g"_s, 550},
        {u"Sardines à l'huile"_s, 750},
        {u"Mayonnaise 250 ml"_s, 900},
        {u"Lessive en poudre 1 kg"_s, 1500},
        {u"Piles AA (lot de 4)"_s, 1200},
    };
    return list;
}

AddToCartModel cartLine(const Article& article, qint64 quantity)
{
    AddToCartModel line;
    line.product_name = article.name;
    // sub_total takes the price of one unit, as text, whatever the quantity: three packs of sugar
    // carry "850", while the sale's own sum counts 2550.
    line.sub_total = QString::number(article.price);
    line.quantity = quantity;
    return line;
}

// A long sale, so that the invoice runs over several pages, with VAT, a service charge, a
// discount and a part left owing.
SaleTransactionModel longSale()
{
    SaleTransactionModel sale;
    sale.customerName = u"Moussa Diop"_s;
    sale.customerPhone = u"77 000 00 01"_s;
    sale.customerType = u"Grossiste"_s;
    sale.invoiceNumber = u"1042"_s;
    sale.purchaseDate = u"2026-12-14 09:30:00.000"_s;
    sale.paymentType = u"Espèce (Cash)"_s;
    sale.sellerName = u"Fatou Ndiaye"_s;

    QList<AddToCartModel> lines;
    Money subtotal;
    for (int i = 0; i < 60; ++i) {
        // The list has twenty articles, so sixty lines go through it three times.
        const Article& article = articles()[i % articles().size()];
        // The quantities run 1, 3, 5, 2, 4 and start over. As twenty is a multiple of five, an
        // article has the same quantity in each round.
        const qint64 quantity = 1 + (i * 7) % 5;
        lines.append(cartLine(article, quantity));
        subtotal += francs(article.price * quantity);
    }
    // A serial-numbered article on the way, as an electronics corner sells them.
    AddToCartModel phone;
    phone.product_name = u"Téléphone Itel A70"_s;
    phone.sub_total = u"45000"_s;
    phone.quantity = 1;
    phone.serialNumber = QJsonArray{u"IT70-553901"_s};
    // Inserted after the loop, the phone becomes the eighteenth of 61 lines. Its price has to be
    // added to the subtotal separately, or the total would not match the lines.
    lines.insert(17, phone);
    subtotal += francs(45000);
    sale.productList = lines;

    sale.vat = francs(1500);
    sale.serviceCharge = francs(500);
    sale.discountAmount = francs(2000);
    // The subtotal is 3 × 58150 + 45000 = 219450. VAT and service charge add 2000 and the discount
    // takes 2000 off, so the total is 219450 again.
    sale.totalAmount = subtotal + sale.vat + sale.serviceCharge - sale.discountAmount;
    sale.dueAmount = francs(25000);
    // What is not owing counts as received: 219450 - 25000 = 194450.
    sale.amountReceipt = sale.totalAmount - sale.dueAmount;
    return sale;
}

ProductModel purchaseLine(const QString& name, const QString& price, const QString& quantity)
{
    // Price and quantity are passed as text, so a line can hold fractions such as "412.5" and
    // "2.5".
    ProductModel line;
    line.productName = name;
    line.productPurchasePrice = price;
    line.productStock = quantity;
    return line;
}

PurchaseTransactionModel samplePurchase()
{
    PurchaseTransactionModel purchase;
    purchase.customerName = u"Grossiste Ndiaye et Frères"_s;
    purchase.customerPhone = u"33 821 00 02"_s;
    purchase.customerType = u"Fournisseur"_s;
    purchase.invoiceNumber = u"318"_s;
    purchase.purchaseDate = u"2026-12-12 16:05:42.318"_s;
    purchase.paymentType = u"Orange Money"_s;
    // The seller's name is the word "null" as text, not an empty string, so the invoice has to
    // deal with it as given.
    purchase.sellerName = u"null"_s;
    // The subtotal below repeats these prices and quantities by hand; a line changed here must be
    // changed there too.
    purchase.productList = QList<ProductModel>{
        purchaseLine(u"Riz parfumé 5 kg"_s, u"3900"_s, u"20"_s),
        purchaseLine(u"Huile d'arachide 1 L"_s, u"1150"_s, u"24"_s),
        purchaseLine(u"Sucre en morceaux 1 kg"_s, u"700"_s, u"30"_s),
        purchaseLine(u"Lait en poudre 400 g"_s, u"1950"_s, u"12"_s),
        purchaseLine(u"Café Touba 250 g"_s, u"800"_s, u"15"_s),
        purchaseLine(u"Oignons (sac)"_s, u"412.5"_s, u"2.5"_s),
        purchaseLine(u"Eau minérale 1,5 L (pack de 6)"_s, u"1900"_s, u"10"_s),
    };
    // 2.5 sacks at 412.5 come to 1031.25.
    const Money subtotal = francs(3900 * 20) + francs(1150 * 24) + francs(700 * 30) +
                           francs(1950 * 12) + francs(800 * 15) + Money::fromHundredths(103125) +
                           francs(1900 * 10);
    purchase.discountAmount = francs(5000);
    // The lines come to 182031.25, so the total after the discount is 177031.25 and, with 50000
    // owing, 127031.25 has been paid.
    purchase.totalAmount = subtotal - purchase.discountAmount;
    purchase.dueAmount = francs(50000);
    purchase.amountReceipt = purchase.totalAmount - purchase.dueAmount;
    return purchase;
}

DueTransactionModel sampleDue()
{
    DueTransactionModel due;
    due.customerName = u"Moussa Diop"_s;
    due.customerPhone = u"77 000 00 01"_s;
    due.customerType = u"Grossiste"_s;
    due.invoiceNumber = u"1057"_s;
    due.purchaseDate = u"2026-12-20 11:15:08.904"_s;
    due.totalDue = francs(25000);
    due.payDueAmount = francs(15250);
    // Written out, not computed: 25000 - 15250 = 9750. The three amounts have to be changed
    // together.
    due.dueAmountAfterPay = francs(9750);
    due.paymentType = u"Wave"_s;
    due.sellerName = u"Fatou Ndiaye"_s;
    return due;
}

// An ordinary sale at the counter, short enough for one ticket page.
SaleTransactionModel counterSale()
{
    SaleTransactionModel sale;
    sale.customerName = u"Client de passage"_s;
    sale.customerPhone = u"77 555 12 34"_s;
    sale.customerType = u"Détaillant"_s;
    sale.invoiceNumber = u"1043"_s;
    sale.purchaseDate = u"2026-12-14 10:02:17.245"_s;
    sale.paymentType = u"Espèce (Cash)"_s;
    // Articles are picked by their position in articles(), but the subtotal below spells out their
    // prices. Reordering that list or changing a price there would make lines and total disagree.
    sale.productList = QList<AddToCartModel>{cartLine(articles()[0], 1), cartLine(articles()[1], 2),
                                             cartLine(articles()[4], 1), cartLine(articles()[6], 3),
                                             cartLine(articles()[12], 6)};
    const Money subtotal = francs(4500 + 2 * 1400 + 1000 + 3 * 350 + 6 * 400);
    sale.discountAmount = francs(250);
    sale.totalAmount = subtotal - sale.discountAmount;
    sale.amountReceipt = francs(15000);
    // The lines come to 11750 and the discount leaves 11500, so 15000 handed over gives 3500 in
    // change.
    sale.returnAmount = sale.amountReceipt - sale.totalAmount;
    return sale;
}

// A large sale with long names: a generator at 1,250,000 francs, a shop and a customer whose
// names run over a line, to see that nothing is cut.
SaleTransactionModel largeSale()
{
    // Starts as a copy of the counter sale: phone, customer type, invoice number, date and payment
    // type carry over. The amounts that belonged to the old lines have to be replaced below.
    SaleTransactionModel sale = counterSale();
    sale.customerName = u"Groupement des Commerçantes du Marché Sandaga et des Marchés "
                        "Voisins de Dakar Plateau, Médina et Gueule Tapée"_s;
    AddToCartModel generator;
    generator.product_name = u"Groupe électrogène 5 kVA"_s;
    generator.sub_total = u"1250000"_s;
    generator.quantity = 2;
    sale.productList = QList<AddToCartModel>{generator, cartLine(articles()[0], 1)};
    sale.discountAmount = francs(0);
    // Two generators and one bag of rice: 2500000 + 4500 = 2504500.
    sale.totalAmount = francs(2 * 1250000 + 4500);
    sale.amountReceipt = sale.totalAmount;
    // Paid exactly, so the 3500 of change copied from the counter sale must be cleared.
    sale.returnAmount = Money();
    return sale;
}

PersonalInformationModel longNamedProfile()
{
    PersonalInformationModel shop = sampleProfile();
    shop.companyName = u"Établissements Commerciaux Awa Diop et Fils du Plateau"_s;
    return shop;
}

bool write(const QDir& folder, const QString& name, const QByteArray& pdf, QTextStream& err)
{
    const QString path = folder.filePath(name);
    // Empty bytes are how the generators report failure. Checking before the file is opened keeps
    // an earlier PDF of that name from being truncated.
    if (pdf.isEmpty()) {
        err << "no PDF could be made for " << name << '\n';
        return false;
    }
    QFile file(path);
    // The conditions run in order and stop at the first failure. The flush matters because written
    // bytes may still sit in the file's buffer, and a full disk may show only when they go out.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pdf) != pdf.size() ||
        !file.flush()) {
        err << "cannot write " << path << ": " << file.errorString() << '\n';
        return false;
    }
    // The temporary stream flushes at the end of the statement, so each path appears as soon as
    // its file is written.
    QTextStream(stdout) << "wrote " << path << '\n';
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Fonts need a platform, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);

    const QStringList arguments = QGuiApplication::arguments();
    // The program's name and DIR make two. Options that Qt itself understands, such as -platform,
    // are already removed from the list. Wrong usage exits with 2, a failure at work with 1.
    if (arguments.size() != 2) {
        err << "usage: tallyquill-sample-documents DIR\n";
        return 2;
    }
    QDir folder(arguments[1]);
    // mkpath(".") makes the folder itself along with missing parents, and also succeeds when it
    // already exists.
    if (!folder.mkpath(u"."_s)) {
        err << "cannot make the folder " << arguments[1] << '\n';
        return 1;
    }

    const PersonalInformationModel profile = sampleProfile();
    const QImage logo = sampleLogo();
    bool written = true;
    // &= evaluates its right side even when written is already false, so one failed document does
    // not keep the following ones from being made.
    written &= write(folder, u"facture-vente.pdf"_s,
                     generateSaleDocument2(longSale(), profile, logo), err);
    written &= write(folder, u"facture-achat.pdf"_s,
                     generatePurchaseDocument2(samplePurchase(), profile, logo), err);
    written &=
        write(folder, u"recu-du.pdf"_s, generateDueDocument(sampleDue(), profile, logo), err);
    written &= write(folder, u"ticket-vente.pdf"_s, saleTicketPdf(counterSale(), profile), err);
    const PersonalInformationModel longNamed = longNamedProfile();
    written &=
        write(folder, u"ticket-grosse-vente.pdf"_s, saleTicketPdf(largeSale(), longNamed), err);
    // The same sale and shop as the ticket just above, so the long names can be compared on both
    // layouts.
    written &= write(folder, u"facture-grosse-vente.pdf"_s,
                     generateSaleDocument2(largeSale(), longNamed, logo), err);
    // A copy of the ordinary receipt with another customer name; the amounts and the invoice
    // number stay the same.
    DueTransactionModel longDue = sampleDue();
    longDue.customerName = u"Mamadou Lamine Abdoulaye Ndiaye Sarr de Grand Yoff, Dakar"_s;
    written &= write(folder, u"recu-du-noms-longs.pdf"_s,
                     generateDueDocument(longDue, longNamed, logo), err);
    return written ? 0 : 1;
}
