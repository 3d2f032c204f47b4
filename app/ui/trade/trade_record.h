#pragma once

#include "model/customer_model.h"

#include <QString>

namespace tq {

// A new sale or purchase as "Paiement" starts it: its party, its number and its date.
template <class Record>
Record tradeRecord(const CustomerModel& party, qint64 invoiceCounter, const QString& date)
{
    Record record;
    record.customerName = party.customerName;
    record.customerPhone = party.phoneNumber;
    record.customerType = party.type;
    record.invoiceNumber = QString::number(invoiceCounter);
    record.purchaseDate = date;
    return record;
}

} // namespace tq
