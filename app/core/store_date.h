#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace tq {

// A local moment as expense and income records store it: QDateTime holds milliseconds, so the
// microseconds a stored text may carry beyond them are kept beside it.
struct StoreDate {
    QDateTime moment;     // local time
    int microseconds = 0; // 0 to 999, beyond the milliseconds of `moment`

    bool operator==(const StoreDate&) const = default;
};

// "2024-05-03 14:07:09.123", followed by three more digits only when the microseconds are not
// zero ("2024-05-03 14:07:09.123456").
QString formatStoreDate(const QDateTime& moment, int microseconds = 0);
QString formatStoreDate(const StoreDate& date);

// Reads a stored date: year-month-day, then optionally a blank or "T" and hours:minutes with
// optional seconds and a fraction of 0 to 6 digits. A text without a time is midnight. None
// for anything else, a day or time that does not exist included.
std::optional<StoreDate> parseStoreDate(QStringView text);

// A day as forms and header cards show it: day/month/year without leading zeros ("3/5/2024").
QString dayText(QDate day);

} // namespace tq
