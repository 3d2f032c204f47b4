#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace tq {

// A record's stored date: "2026-12-14 09:30:00.512" (a blank or "T", a fraction of one to nine
// digits or none), or the day alone, read as local time. None for anything else.
std::optional<QDateTime> parseStoredDate(QStringView text);

// The A4 invoices' form, in English whatever the system's language: "Mon, Dec 14".
QString invoiceDate(const QString& stored);
// The due receipt's form: "2026-12-14".
QString receiptDate(const QString& stored);
// Both give the stored text's first ten characters when it is no date, so that one damaged
// record never keeps its document from being made.

} // namespace tq
