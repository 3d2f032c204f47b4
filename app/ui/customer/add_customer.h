#pragma once

#include "ui/customer/party_form.h"

#include <optional>

namespace tq {

// Enters a new customer ("Acheteur": retail, wholesale or dealer) or supplier ("Fournisseur").
// `phoneNumbers`: the duplicate keys of every party's phone number. The lists show it as a
// dialog; the sale and purchase screens push it as a page (sidebar entry 1 or 2).
class AddCustomer final : public PartyForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddCustomer)

public:
    AddCustomer(AppContext& app, const QString& customerKind, const QStringList& phoneNumbers,
                SideBarEntry entry, QWidget* parent = nullptr);
    ~AddCustomer() override;

    // The opening balance as stored: whole francs in digits, "0" for none; none when the text
    // is no such amount.
    static std::optional<QString> openingBalanceOf(const QString& text);

    QCoro::Task<bool> save() override;

private:
    void setPhoneValidator();

    QStringList m_takenPhones; // duplicate keys
};

} // namespace tq
