/*
 * Checks the two short forms of a stored date: an English weekday, month and day for invoices, and
 * the ISO day for receipts. forms() runs both functions on each stored text from forms_data(), and
 * a separate test repeats the invoice form under a French default locale.
 */
#include "document/document_dates.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;

class DocumentDatesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void forms_data();
    void forms();
    void systemLanguageDoesNotChangeTheInvoiceDate();
};

void DocumentDatesTest::forms_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("invoice");
    QTest::addColumn<QString>("receipt");

    QTest::newRow("milliseconds") << u"2026-12-14 09:30:00.000"_s << u"Mon, Dec 14"_s
                                  << u"2026-12-14"_s;
    QTest::newRow("microseconds") << u"2024-03-05 14:22:31.512345"_s << u"Tue, Mar 5"_s
                                  << u"2024-03-05"_s;
    QTest::newRow("T separator, no fraction")
        << u"2025-01-01T00:00:00"_s << u"Wed, Jan 1"_s << u"2025-01-01"_s;
    QTest::newRow("day alone") << u"2024-03-05"_s << u"Tue, Mar 5"_s << u"2024-03-05"_s;
    QTest::newRow("garbage gives its first ten characters")
        << u"hier après-midi"_s << u"hier après"_s << u"hier après"_s;
    // It has the shape of a date, but February has no 30th, so both forms fall back to the first
    // ten characters.
    QTest::newRow("impossible day")
        << u"2026-02-30 10:00:00"_s << u"2026-02-30"_s << u"2026-02-30"_s;
    QTest::newRow("absent") << u"null"_s << u"null"_s << u"null"_s;
}

void DocumentDatesTest::forms()
{
    QFETCH(QString, stored);
    QFETCH(QString, invoice);
    QFETCH(QString, receipt);
    QCOMPARE(invoiceDate(stored), invoice);
    QCOMPARE(receiptDate(stored), receipt);
}

void DocumentDatesTest::systemLanguageDoesNotChangeTheInvoiceDate()
{
    // The default locale is shared by the whole process. It is put back before the comparison,
    // because a failing QCOMPARE leaves the function at once.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString date = invoiceDate(u"2026-12-14 09:30:00.000"_s);
    QLocale::setDefault(before);
    QCOMPARE(date, u"Mon, Dec 14"_s);
}

QTEST_GUILESS_MAIN(DocumentDatesTest)
#include "document_dates_test.moc"
