/*
 * Reads the date texts kept in records and rewrites them in the form each document prints. Both
 * formatting functions go through the one strict parser and fall back to the start of the stored
 * text, so neither has an error to report.
 */
#include "document/document_dates.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

QString firstTen(const QString& stored)
{
    return stored.left(10);
}

} // namespace

std::optional<QDateTime> parseStoredDate(QStringView text)
{
    static const QRegularExpression pattern(
        u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?)?$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    QTime time(0, 0);
    if (match.hasCaptured(4)) {
        // Only milliseconds are kept: ".5" is padded to 500 and ".512345" is cut to 512.
        const int ms =
            match.hasCaptured(7) ? match.captured(7).leftJustified(3, u'0').left(3).toInt() : 0;
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt(), ms);
    }
    // The pattern checks only for digits, so a day such as 2026-02-30 or an hour of 25 is refused
    // here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QString invoiceDate(const QString& stored)
{
    const std::optional<QDateTime> moment = parseStoredDate(stored);
    if (!moment)
        return firstTen(stored);
    return QLocale::c().toString(*moment, u"ddd, MMM d"_s);
}

QString receiptDate(const QString& stored)
{
    const std::optional<QDateTime> moment = parseStoredDate(stored);
    if (!moment)
        return firstTen(stored);
    return moment->toString(u"yyyy-MM-dd"_s);
}

} // namespace tq
