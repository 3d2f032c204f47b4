/*
 * Checks how a receipt printer is picked from a list, how LoadPrinter follows a list that changes,
 * and what a printed ticket contains. The choice is tested as a table of printers and expected
 * names, the holder through a lambda that supplies the list. The last test prints to a PDF file
 * and reads its text and page size back, so it needs no real printer.
 */
#include "document/receipt_printer.h"

#include "document_records.h"
#include "pdf_reader.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace tq;
using namespace tq::testrecords;

namespace {

using Printers = QList<PrinterDesc>;

// Both flags are the same for every printer built here, so the rows differ only in names, models
// and order.
PrinterDesc printer(const QString& name, const QString& model)
{
    return {name, model, false, true};
}

} // namespace

class ReceiptPrinterTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choice_data();
    void choice();
    void searchStartsAfresh();
    void goneReceiptPrinterIsNotOffered();
    void ticketPrintsOnAPrinter();
};

void ReceiptPrinterTest::choice_data()
{
    QTest::addColumn<Printers>("printers");
    QTest::addColumn<QString>("chosen"); // "" for none

    const PrinterDesc epson = printer(u"Caisse"_s, u"EPSON TM-T20II"_s);
    const PrinterDesc star = printer(u"Star"_s, u"Star TSP143"_s);
    QTest::newRow("last match wins") << Printers{epson, star} << u"Star"_s;
    QTest::newRow("reversed") << Printers{star, epson} << u"Caisse"_s;
    // Neither the lower-case "epson" nor "Tsp" counts as a match, so none is chosen.
    QTest::newRow("case counts") << Printers{printer(u"a"_s, u"epson tm-t88"_s),
                                             printer(u"b"_s, u"Tsp100"_s)}
                                 << QString();
    QTest::newRow("TSP inside a model")
        << Printers{printer(u"g"_s, u"Generic TSP-like"_s)} << u"g"_s;
    QTest::newRow("no model is passed over")
        << Printers{printer(u"raw"_s, QString()), epson} << u"Caisse"_s;
    QTest::newRow("office printers only")
        << Printers{printer(u"Bureau"_s, u"HP LaserJet"_s)} << QString();
    QTest::newRow("no printer") << Printers{} << QString();
}

void ReceiptPrinterTest::choice()
{
    QFETCH(Printers, printers);
    QFETCH(QString, chosen);
    const std::optional<PrinterDesc> result = chooseReceiptPrinter(printers);
    // No result is compared as an empty name, so a printer expected to be chosen needs a name of
    // its own.
    QCOMPARE(result ? result->name : QString(), chosen);
}

void ReceiptPrinterTest::searchStartsAfresh()
{
    Printers listed{printer(u"Caisse"_s, u"EPSON TM-T20II"_s)};
    // The lambda holds listed by reference, so a later change to listed shows in the next listing.
    LoadPrinter holder([&listed] { return listed; }, {});
    QVERIFY(!holder.selectedPrinter());
    holder.loadPrinters();
    QCOMPARE(holder.selectedPrinter()->name, u"Caisse"_s);

    listed = {printer(u"Bureau"_s, u"HP LaserJet"_s)};
    holder.loadPrinters();
    QVERIFY(!holder.selectedPrinter());
}

void ReceiptPrinterTest::goneReceiptPrinterIsNotOffered()
{
    Printers listed{printer(u"Caisse"_s, u"EPSON TM-T20II"_s)};
    LoadPrinter holder([&listed] { return listed; }, {});
    holder.loadPrinters();
    QCOMPARE(holder.listedReceiptPrinter()->name, u"Caisse"_s);
    // No loadPrinters() follows, so listedReceiptPrinter() has to notice the loss by itself.
    listed.clear();
    QVERIFY(!holder.listedReceiptPrinter());
}

void ReceiptPrinterTest::ticketPrintsOnAPrinter()
{
    TQ_REQUIRE_PDF_TOOLS();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"ticket.pdf"_s);
    QPrinter pdfPrinter(QPrinter::HighResolution);
    pdfPrinter.setOutputFormat(QPrinter::PdfFormat);
    pdfPrinter.setOutputFileName(path);

    SaleTransactionModel record = sale();
    // The product lines still add up to 700, so "TOTAL 300.0" shows that the ticket prints the
    // recorded total.
    record.totalAmount = francs(300);
    record.discountAmount = Money();
    const Result<Done> printed = printTicket(pdfPrinter, saleTicketContent(record, profile()));
    QVERIFY(printed.ok());
    QCOMPARE(pdfPrinter.docName(), u"Document"_s);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    const QString text = pdfreader::squeezed(pdfreader::pages(pdf).join(u' '));
    QVERIFY2(text.contains(u"Merci pour votre confiance!"_s), qPrintable(text));
    QVERIFY(text.contains(u"Vendeur: Admin"_s));
    QVERIFY(text.contains(u"TOTAL 300.0"_s));
    // The size is in points, 72 to the inch: 80 mm / 25.4 × 72 is about 227, and 200 mm about 567.
    QVERIFY2(pdfreader::info(pdf, u"Page size"_s).startsWith(u"227 x 567"_s),
             qPrintable(pdfreader::info(pdf, u"Page size"_s)));
}

QTEST_MAIN(ReceiptPrinterTest)
#include "receipt_printer_test.moc"
