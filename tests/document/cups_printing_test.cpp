// A ticket printed through a real print server: a private cupsd with two cups-pdf queues, one
// of them made and modelled as an EPSON receipt printer. Needs root (cupsd and the cups-pdf
// backend run as root) and the cups and printer-driver-cups-pdf packages; skipped otherwise.

#include "document/receipt_printer.h"

#include "document_records.h"
#include "pdf_reader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <utility>

#include <sys/prctl.h>
#include <unistd.h>

using namespace tq;
using namespace tq::testrecords;

namespace {

const QString kReceiptQueue = u"TQ_Receipt"_s;
const QString kOfficeQueue = u"TQ_Office"_s;
const QString kStockPpd = u"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"_s;
const QString kBackend = u"/usr/lib/cups/backend/cups-pdf"_s;
// cups-pdf reads its settings from this folder only; "cups-pdf:/NAME" makes it read
// cups-pdf-NAME.conf there, so the system's own cups-pdf.conf is left as it is.
const QString kCupsPdfConfigFolder = u"/etc/cups"_s;

QString tool(const QString& name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {u"/usr/sbin"_s, u"/sbin"_s, u"/usr/bin"_s});
    return found;
}

// An enforced AppArmor profile keeps cupsd and cups-pdf to the system's own folders, where a
// private server cannot live.
bool confinedByAppArmor()
{
    QFile profiles(u"/sys/kernel/security/apparmor/profiles"_s);
    if (!profiles.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(profiles.readAll()).split(u'\n');
    for (const QString& line : lines) {
        if ((line.startsWith(u"/usr/sbin/cupsd "_s) || line.startsWith(kBackend + u' ')) &&
            line.contains(u"(enforce)"_s))
            return true;
    }
    return false;
}

bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size() && file.flush();
}

struct Outcome {
    bool ok = false;
    QString output;
};

Outcome runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000);
    const QString output = QString::fromLocal8Bit(process.readAll());
    return {finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            output};
}

} // namespace

class CupsPrintingTest final : public QObject {
    Q_OBJECT

public:
    CupsPrintingTest() = default;
    ~CupsPrintingTest() override { stopServer(); }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void ticketReachesTheReceiptPrinter();

private:
    QString skipReason();
    QString startServer();
    QString addQueues();
    QString lastLogLines() const;
    void stopServer();
    std::optional<QString> waitForOutput();

    QTemporaryDir m_root;
    QString m_instance;
    QString m_instanceConfig;
    QProcess m_cupsd;
};

// Why the server cannot run here, or empty when it can.
QString CupsPrintingTest::skipReason()
{
    if (::geteuid() != 0)
        return u"cupsd and the cups-pdf backend need root"_s;
    for (const QString& name : {u"cupsd"_s, u"lpadmin"_s, u"lpstat"_s}) {
        if (tool(name).isEmpty())
            return name + u" is missing (package cups)"_s;
    }
    if (!QFileInfo::exists(kBackend) || !QFileInfo::exists(kStockPpd))
        return u"the cups-pdf backend is missing (package printer-driver-cups-pdf)"_s;
    if (!QFileInfo(kCupsPdfConfigFolder).isDir())
        return kCupsPdfConfigFolder + u" does not exist"_s;
    if (confinedByAppArmor())
        return u"AppArmor confines cupsd and cups-pdf to the system's folders"_s;
    if (!pdfreader::toolsPresent())
        return u"pdftotext and pdfinfo (poppler-utils) are not installed"_s;
    if (!m_root.isValid())
        return u"no temporary folder"_s;
    return {};
}

void CupsPrintingTest::initTestCase()
{
    if (const QString reason = skipReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    // The server's filters run as an unprivileged user and go through this folder.
    QVERIFY(QFile::setPermissions(
        m_root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    if (const QString failure = startServer(); !failure.isEmpty())
        QSKIP(qPrintable(u"cupsd cannot start here: "_s + failure));
    const QString failure = addQueues();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QString CupsPrintingTest::startServer()
{
    const QDir root(m_root.path());
    for (const QString& folder :
         {u"spool/tmp"_s, u"cache"_s, u"state"_s, u"log"_s, u"out"_s, u"cups-pdf"_s, u"run"_s}) {
        if (!root.mkpath(folder))
            return u"cannot make "_s + folder;
    }
    // Only root may reach the server's socket.
    QFile::setPermissions(root.filePath(u"run"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = root.filePath(u"run/cups.sock"_s);

    const QString files = u"ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                          "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                          "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                          "SystemGroup root\n"_s.arg(root.path());
    const QString server = u"Listen %1\nBrowsing No\nWebInterface No\nLogLevel info\n"
                           "DefaultAuthType None\n"
                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                           "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                           "    Allow all\n  </Limit>\n</Policy>\n"_s.arg(socket);
    if (!writeFile(root.filePath(u"cups-files.conf"_s), files) ||
        !writeFile(root.filePath(u"cupsd.conf"_s), server))
        return u"cannot write its settings"_s;

    m_instance = u"tallyquill-test-%1"_s.arg(QCoreApplication::applicationPid());
    m_instanceConfig = kCupsPdfConfigFolder + u"/cups-pdf-"_s + m_instance + u".conf"_s;
    const QString cupsPdf =
        u"Out %1/out\nAnonDirName %1/out\nSpool %1/cups-pdf\nLog %1/log\n"_s.arg(root.path());
    if (!writeFile(m_instanceConfig, cupsPdf))
        return u"cannot write "_s + m_instanceConfig;

    // Every request of this process, Qt's included, goes to this server alone.
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    m_cupsd.setWorkingDirectory(root.path());
    // The server ends with the test, however the test ends.
    m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_cupsd.start(tool(u"cupsd"_s), {u"-f"_s, u"-c"_s, root.filePath(u"cupsd.conf"_s), u"-s"_s,
                                     root.filePath(u"cups-files.conf"_s)});
    if (!m_cupsd.waitForStarted(5000))
        return m_cupsd.errorString();

    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_cupsd.state() != QProcess::Running)
            return QString::fromLocal8Bit(m_cupsd.readAll()).trimmed() + lastLogLines();
        if (QFileInfo::exists(socket) && runTool(tool(u"lpstat"_s), {u"-r"_s}).ok)
            return {};
        QTest::qWait(100);
    }
    return u"it did not answer within 10 s"_s + lastLogLines();
}

QString CupsPrintingTest::addQueues()
{
    // A copy of the cups-pdf driver that names itself as a receipt printer.
    QFile stock(kStockPpd);
    if (!stock.open(QIODevice::ReadOnly))
        return u"cannot read "_s + kStockPpd;
    QString ppd = QString::fromLatin1(stock.readAll());
    ppd.replace(QRegularExpression(u"^\\*NickName:.*$"_s, QRegularExpression::MultilineOption),
                u"*NickName: \"EPSON TM-T20II Receipt (cups-pdf)\""_s);
    ppd.replace(QRegularExpression(u"^\\*ModelName:.*$"_s, QRegularExpression::MultilineOption),
                u"*ModelName: \"EPSON TM-T20II\""_s);
    const QString receiptPpd = m_root.filePath(u"epson-receipt.ppd"_s);
    if (!writeFile(receiptPpd, ppd))
        return u"cannot write "_s + receiptPpd;

    const QString device = u"cups-pdf:/"_s + m_instance;
    // The PDF goes to cups-pdf as PostScript; Ghostscript's own conversion loses the text of
    // the fonts on the way back to PDF, cairo's keeps it.
    const QString lpadmin = tool(u"lpadmin"_s);
    for (const auto& [queue, driver] :
         {std::pair{kReceiptQueue, receiptPpd}, std::pair{kOfficeQueue, kStockPpd}}) {
        const Outcome added =
            runTool(lpadmin, {u"-p"_s, queue, u"-E"_s, u"-v"_s, device, u"-P"_s, driver, u"-o"_s,
                              u"pdftops-renderer-default=pdftocairo"_s});
        if (!added.ok)
            return u"lpadmin %1: %2"_s.arg(queue, added.output) + lastLogLines();
    }
    return {};
}

QString CupsPrintingTest::lastLogLines() const
{
    QFile log(QDir(m_root.path()).filePath(u"log/error_log"_s));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromLocal8Bit(log.readAll()).split(u'\n');
    return u"\n"_s + lines.mid(qMax(0, lines.size() - 15)).join(u'\n');
}

// The PDF that cups-pdf wrote once the server holds no more jobs.
std::optional<QString> CupsPrintingTest::waitForOutput()
{
    const QDir out(QDir(m_root.path()).filePath(u"out"_s));
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const Outcome pending = runTool(tool(u"lpstat"_s), {u"-o"_s});
        const QStringList written = out.entryList({u"*.pdf"_s}, QDir::Files, QDir::Time);
        if (pending.ok && pending.output.trimmed().isEmpty() && !written.isEmpty())
            return out.filePath(written.first());
        QTest::qWait(100);
    }
    return std::nullopt;
}

void CupsPrintingTest::cleanupTestCase()
{
    stopServer();
}

// Also run on destruction, so that a skip after the start leaves nothing behind.
void CupsPrintingTest::stopServer()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(2000);
        }
    }
    if (!m_instanceConfig.isEmpty())
        QFile::remove(m_instanceConfig);
    m_instanceConfig.clear();
}

void CupsPrintingTest::ticketReachesTheReceiptPrinter()
{
    const QList<PrinterDesc> printers = systemPrinters();
    QStringList names;
    for (const PrinterDesc& printer : printers)
        names.append(printer.name);
    names.sort();
    QCOMPARE(names, (QStringList{kOfficeQueue, kReceiptQueue}));

    const std::optional<PrinterDesc> chosen = chooseReceiptPrinter(printers);
    QVERIFY(chosen);
    QCOMPARE(chosen->name, kReceiptQueue);
    QVERIFY2(chosen->model.contains(u"EPSON"_s), qPrintable(chosen->model));

    SaleTransactionModel record = sale();
    record.totalAmount = francs(300);
    record.discountAmount = Money();
    const Result<Done> printed = printTicketOn(chosen->name, saleTicketContent(record, profile()));
    QVERIFY2(printed.ok(), qPrintable(printed ? QString() : printed.error().message));

    const std::optional<QString> path = waitForOutput();
    QVERIFY2(path, qPrintable(u"cups-pdf wrote nothing"_s + lastLogLines()));
    QFile file(*path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    const QString text = pdfreader::squeezed(pdfreader::pages(pdf).join(u' '));
    // The print chain draws "fi" as one glyph that it no longer maps back to its letters, so
    // the thanks are looked for before it.
    for (const QString& expected : {u"Merci pour votre"_s, u"Vendeur: Admin"_s,
                                    u"Riz parfumé 150 2 300.0"_s, u"TOTAL 300.0"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" not in: "_s + text));
    // The ticket's own page size reaches the printer: 80 x 200 mm, to within a point.
    const QStringList size = pdfreader::info(pdf, u"Page size"_s).split(u' ');
    QVERIFY2(size.size() >= 3, qPrintable(size.join(u' ')));
    QVERIFY2(qAbs(size[0].toDouble() - 226.77) <= 1.0 && qAbs(size[2].toDouble() - 566.93) <= 1.0,
             qPrintable(size.join(u' ')));
}

QTEST_MAIN(CupsPrintingTest)
#include "cups_printing_test.moc"
