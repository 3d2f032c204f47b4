/*
 * Writes and reads one fixed-width date text, splitting its fraction between QDateTime's
 * milliseconds and a separate microsecond count, so that a parsed value keeps its precision when
 * written back.
 */
#include "core/store_date.h"

#include <QRegularExpression>
#include <QTime>

using namespace Qt::StringLiterals;

namespace tq {

QString formatStoreDate(const QDateTime& moment, int microseconds)
{
    QString text = moment.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    // A count outside 1 to 999 is left out, so the fraction has three or six digits; 7 is written
    // as "007".
    if (microseconds > 0 && microseconds < 1000)
        text += u"%1"_s.arg(microseconds, 3, 10, QLatin1Char('0'));
    return text;
}

QString formatStoreDate(const StoreDate& date)
{
    return formatStoreDate(date.moment, date.microseconds);
}

std::optional<StoreDate> parseStoreDate(QStringView text)
{
    static const QRegularExpression pattern(
        u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{0,6}))?)?)?$"_s);
    const QRegularExpressionMatch match = pattern.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    // An absent group reads as 0, which turns a missing time into midnight.
    const auto number = [&match](int group) {
        return match.capturedView(group).toInt();
    };
    const QDate day(number(1), number(2), number(3));
    // The pattern checks only the shape: 2024-02-30 matches it and is refused here.
    if (!day.isValid())
        return std::nullopt;
    // Six places, so that the first three are the milliseconds and the others the microseconds.
    const QString fraction = match.captured(7).leftJustified(6, u'0');
    // ".5" was padded to "500000": 500 milliseconds, 0 microseconds.
    const int millis = QStringView(fraction).left(3).toInt();
    const int micros = QStringView(fraction).mid(3).toInt();
    const QTime time(number(4), number(5), number(6), millis);
    if (!time.isValid())
        return std::nullopt;
    return StoreDate{QDateTime(day, time), micros};
}

QString dayText(QDate day)
{
    return u"%1/%2/%3"_s.arg(day.day()).arg(day.month()).arg(day.year());
}

} // namespace tq
