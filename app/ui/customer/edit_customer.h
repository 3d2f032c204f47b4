#pragma once

#include "model/customer_model.h"
#include "ui/customer/party_form.h"

#include <QList>

namespace tq {

// Changes a party's name, phone number, type, e-mail address, address and picture; its due
// and balances are never written here. `allCustomers`: every party as the list holds them.
class EditCustomer final : public PartyForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditCustomer)

public:
    EditCustomer(AppContext& app, const QList<CustomerModel>& allCustomers,
                 const CustomerModel& customer, const QString& customerKind,
                 QWidget* parent = nullptr);
    ~EditCustomer() override;

    const CustomerModel& customer() const { return m_customer; }
    QCoro::Task<bool> save() override;

private:
    CustomerModel m_customer;
};

} // namespace tq
