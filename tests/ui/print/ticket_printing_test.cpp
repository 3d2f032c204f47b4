/*
 * Drives the sale ticket printing with made-up printer lists and a made-up print function, so no
 * real printer is involved. A LoadPrinter gets both as callbacks: the first tells which printers
 * exist, the second receives the printer name and the ticket and notes or refuses the job. The
 * tests load the printers, queue an answer for the picker, then call generateSaleTicket() and look
 * at the noted jobs and the overlay's message bar. The answer has to be queued before the call,
 * since the picker is modal.
 */
#include "ui/print/printer_picker.h"
#include "ui/print/ticket_printing.h"

#include "ui/shell/overlay.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

using Printers = QList<PrinterDesc>;

// Answers the picker that opens next: the printer named `name`, or a close without a choice.
void answerPicker(const QString& name)
{
    // The zero timer fires at the next turn of the event loop, which is the picker's own loop once
    // it is open. Called directly, the code would run before there is a picker to answer.
    QTimer::singleShot(0, qApp, [name] {
        auto* picker = qobject_cast<PrinterPicker*>(QApplication::activeModalWidget());
        // Nothing is modal when a receipt printer takes the ticket without a question, so the
        // queued answer then has no effect.
        if (picker == nullptr)
            return;
        auto* list = picker->findChild<QListWidget*>(u"printerList"_s);
        const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
        if (name.isEmpty() || items.isEmpty())
            picker->reject();
        else
            Q_EMIT list->itemActivated(items.first());
    });
}

SaleTransactionModel sale()
{
    SaleTransactionModel record;
    record.customerName = u"Moussa Diop"_s;
    record.purchaseDate = u"2026-12-14 09:30:00.000"_s;
    record.totalAmount = Money::fromWhole(300);
    return record;
}

} // namespace

class TicketPrintingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void pickerOrder();
    void printer_data();
    void printer();
    void failedJobIsReported();
    void pickerSaysWhenThereIsNoPrinter_data();
    void pickerSaysWhenThereIsNoPrinter();

private:
    std::unique_ptr<QWidget> m_window;
    // Built on the raw pointer of m_window, so it is made after the window and released before it.
    std::unique_ptr<Overlay> m_overlay;
};

void TicketPrintingTest::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 600);
    m_window->show();
    m_overlay = std::make_unique<Overlay>(m_window.get());
}

void TicketPrintingTest::cleanup()
{
    m_overlay.reset();
    m_window.reset();
}

void TicketPrintingTest::pickerOrder()
{
    // The printers come in as Zeta, Bureau, Alpha. Bureau alone has its first flag set, so it goes
    // to the top in italics, and the other two follow by name: Bureau, Alpha, Zeta.
    const PrinterPicker picker({{u"Zeta"_s, {}, false, true},
                                {u"Bureau"_s, {}, true, true},
                                {u"Alpha"_s, {}, false, true}},
                               m_window.get());
    QCOMPARE(picker.windowTitle(), u"Select Printer"_s);
    const auto* list = picker.findChild<QListWidget*>(u"printerList"_s);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), u"Bureau"_s);
    QVERIFY(list->item(0)->font().italic());
    QCOMPARE(list->item(1)->text(), u"Alpha"_s);
    QCOMPARE(list->item(2)->text(), u"Zeta"_s);
    QVERIFY(!list->item(1)->font().italic());
}

void TicketPrintingTest::printer_data()
{
    QTest::addColumn<Printers>("listedAtSearch");
    QTest::addColumn<Printers>("listedAtPrint");
    QTest::addColumn<QString>("pickerAnswer");
    QTest::addColumn<QString>("printedOn"); // "" when nothing is printed

    const PrinterDesc receipt{u"Caisse"_s, u"EPSON TM-T20II"_s, false, true};
    const PrinterDesc office{u"Bureau"_s, u"HP LaserJet"_s, true, true};
    QTest::newRow("receipt printer, no question")
        << Printers{office, receipt} << Printers{office, receipt} << QString() << u"Caisse"_s;
    QTest::newRow("none held: the picked printer")
        << Printers{office} << Printers{office} << u"Bureau"_s << u"Bureau"_s;
    QTest::newRow("picker closed: nothing")
        << Printers{office} << Printers{office} << QString() << QString();
    QTest::newRow("receipt printer gone: the picker")
        << Printers{office, receipt} << Printers{office} << u"Bureau"_s << u"Bureau"_s;
}

void TicketPrintingTest::printer()
{
    QFETCH(Printers, listedAtSearch);
    QFETCH(Printers, listedAtPrint);
    QFETCH(QString, pickerAnswer);
    QFETCH(QString, printedOn);

    Printers listed = listedAtSearch;
    QStringList jobs;
    // The lambda holds `listed` by reference, so a later change of the variable is what the next
    // listing returns. That is how a printer disappears between the search and the print.
    LoadPrinter printers([&listed] { return listed; },
                         [&jobs](const QString& name, const TicketContent& content) {
                             jobs << name + u':' + content.customerName;
                             return Result<Done>(Done{});
                         });
    printers.loadPrinters();
    listed = listedAtPrint;

    answerPicker(pickerAnswer);
    generateSaleTicket(m_window.get(), *m_overlay, printers, sale(), {});
    if (printedOn.isEmpty()) {
        // A job could still arrive after the call returns, so the test lets the event loop run for
        // 50 ms before it concludes that nothing was printed.
        QTest::qWait(50);
        QVERIFY(jobs.isEmpty());
    } else {
        // A job is noted as printer, colon, customer line. The ticket's customer line already
        // carries its label, hence "Caisse:Nom  :  Moussa Diop" for the first row.
        QTRY_COMPARE(jobs, QStringList{printedOn + u":Nom  :  Moussa Diop"_s});
    }
    QCOMPARE(m_overlay->messageBarText(), QString());
}

void TicketPrintingTest::failedJobIsReported()
{
    LoadPrinter printers(
        [] {
            return Printers{{u"Caisse"_s, u"Star TSP143"_s, false, true}};
        },
        [](const QString&, const TicketContent&) {
            return Result<Done>(Error{u"PRINT_FAILED"_s, u"Impression impossible : panne."_s, 0});
        });
    printers.loadPrinters();
    generateSaleTicket(m_window.get(), *m_overlay, printers, sale(), {});
    // The text of the print function's error reaches the message bar unchanged.
    QTRY_COMPARE(m_overlay->messageBarText(), u"Impression impossible : panne."_s);
}

void TicketPrintingTest::pickerSaysWhenThereIsNoPrinter_data()
{
    QTest::addColumn<Printers>("listed");
    QTest::addColumn<bool>("none");

    QTest::newRow("no printer: the message") << Printers{} << true;
    QTest::newRow("a printer that is no receipt printer: the list")
        << Printers{{u"Bureau"_s, u"HP LaserJet"_s, true, true}} << false;
}

void TicketPrintingTest::pickerSaysWhenThereIsNoPrinter()
{
    QFETCH(Printers, listed);
    QFETCH(bool, none);

    QStringList jobs;
    LoadPrinter printers([&listed] { return listed; },
                         [&jobs](const QString& name, const TicketContent&) {
                             jobs << name;
                             return Result<Done>(Done{});
                         });
    printers.loadPrinters();

    // What the picker shows, read while it is open; then "Annuler".
    QString title;
    bool messageShown = false;
    bool listShown = false;
    bool cancelShown = false;
    // The locals are captured by reference and compared right after generateSaleTicket(), so this
    // has to run while that call is still in progress. Visibility can only be read here, because a
    // closed picker shows none of its parts.
    QTimer::singleShot(0, qApp, [&] {
        auto* picker = qobject_cast<PrinterPicker*>(QApplication::activeModalWidget());
        if (picker == nullptr)
            return;
        title = picker->windowTitle();
        messageShown = picker->noPrinterText()->isVisible() &&
                       picker->noPrinterText()->text() == u"Aucune imprimante trouvée."_s;
        listShown = picker->list()->isVisible();
        cancelShown = picker->cancelButton()->isVisible();
        QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    });
    generateSaleTicket(m_window.get(), *m_overlay, printers, sale(), {});

    QCOMPARE(title, u"Select Printer"_s);
    // The message and the list exclude each other: exactly one of them is visible, whichever row
    // runs.
    QCOMPARE(messageShown, none);
    QCOMPARE(listShown, !none);
    QVERIFY(cancelShown);
    QTest::qWait(50);
    QVERIFY(jobs.isEmpty());
}

QTEST_MAIN(TicketPrintingTest)
#include "ticket_printing_test.moc"
