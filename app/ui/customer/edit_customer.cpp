/*
 * Fills the shared PartyForm with an existing party and writes the changes back under that party's
 * store key. The constructor copies the record into m_customer, and save() lays the edited fields
 * over that copy before it calls updateCustomer(). The form can close during the write, so the
 * code after the wait reaches it only through a guarded pointer. Success refreshes the party list
 * and closes the form; failure leaves it open with what was typed.
 */
#include "ui/customer/edit_customer.h"

#include "core/text.h"
#include "provider/provider_scope.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_picker.h"

#include <QLineEdit>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

} // namespace

EditCustomer::EditCustomer(AppContext& app, const QList<CustomerModel>& allCustomers,
                           const CustomerModel& customer, const QString& customerKind,
                           QWidget* parent)
    : PartyForm(app, SideBarEntry::Customers, u"Modifier le client"_s, customerKind, 30, parent)
    , m_customer(customer)
{
    setObjectName(u"editCustomer"_s);
    phoneField()->lineEdit()->setPlaceholderText(QString());
    nameField()->setText(customer.customerName);
    phoneField()->setText(customer.phoneNumber);
    emailField()->setText(customer.emailAddress);
    addressField()->setText(customer.customerAddress);
    // Shown for information only: the field is read-only, and save() neither validates nor reads
    // it.
    balanceField()->setText(customer.dueAmount);
    balanceField()->setReadOnly(true);
    typeDropDown()->setValue(customer.type);
    setPicture(customer.profilePicture);

    // Every other party's number, and the walk-in customer's; the edited record is known by
    // its key, so a party sharing its number is still caught.
    QStringList taken = {u"00"_s};
    // The numbers are turned into duplicate keys, the form in which the phone validator compares
    // the typed text. The party being edited is left out by store key, not by number.
    for (const CustomerModel& other : allCustomers) {
        if (other.storeKey != customer.storeKey)
            taken.append(text::duplicateKey(other.phoneNumber));
    }
    const QString own = text::duplicateKey(customer.phoneNumber);
    nameField()->setValidator(validators::required(u"Le nom du client est obligatoire."_s));
    phoneField()->setValidator(validators::firstOf({
        validators::required(u"Veuillez entrer un numéro de téléphone."_s),
        [](const QString& text) {
            return isPhoneNumber(text) ? QString() : u"Entrez un numéro de téléphone valide"_s;
        },
        [taken, own](const QString& text) {
            const QString key = text::duplicateKey(text);
            return key != own && taken.contains(key) ? u"Numéro de téléphone déjà utilisé"_s
                                                     : QString();
        },
    }));
}

EditCustomer::~EditCustomer() = default;

// Gives false when a save is already running, a field is invalid or the write fails, and true once
// the record is stored, even if the form has gone by then.
QCoro::Task<bool> EditCustomer::save()
{
    if (isSaving())
        co_return false;
    Form form{nameField(), phoneField()};
    if (!form.validate())
        co_return false;

    // Starting from the full record keeps what this form does not edit, such as the due amount; a
    // fresh CustomerModel would overwrite those values with defaults.
    CustomerModel party = m_customer;
    party.customerName = nameField()->text();
    party.phoneNumber = phoneField()->text().trimmed();
    party.type = typeDropDown()->value();
    party.emailAddress = emailField()->text();
    party.customerAddress = addressField()->text();
    party.profilePicture = picturePicker()->pictureAddress();
    // The record is addressed by the key it was opened with, so a changed phone number updates the
    // same party. The local copy also stays valid if the form is destroyed during the write.
    const QString key = m_customer.storeKey;

    AppContext& context = app();
    QPointer<EditCustomer> self(this);
    // Blocks a second save from here until the write ends, whichever way it ends.
    setSaving(true);
    context.overlay.showBusy(u"Chargement..."_s);
    const Result<Done> stored = co_await context.providers.customerRepo.updateCustomer(key, party);
    if (self)
        self->setSaving(false);
    // The message goes through the overlay, so it appears even when the form was closed in the
    // meantime.
    if (!stored) {
        context.overlay.dismiss();
        context.overlay.showMessageBar(stored.error().message);
        co_return false;
    }
    context.overlay.showSuccess(u"Ajouté avec succès!"_s);
    context.providers.allCustomerProvider.refresh();
    if (self) {
        // Keeps the copy in step with what was stored, so anything that reads it while the form
        // closes sees the new values.
        self->m_customer = party;
        self->closeForm(true);
    }
    co_return true;
}

} // namespace tq
