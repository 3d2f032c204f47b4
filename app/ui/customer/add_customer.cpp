/*
 * Checks and stores a new customer or supplier on top of the shared PartyForm. The constructor
 * installs the validators, and save() runs them, builds the record, waits for the repository and
 * then refreshes the party lists. A phone number refused as a duplicate only at storing time is
 * added to m_takenPhones, so the field's own validator reports it from then on. openingBalanceOf()
 * serves both the validator and save(), so the text accepted is the text converted.
 */
#include "ui/customer/add_customer.h"

#include "core/text.h"
#include "model/customer_model.h"
#include "provider/provider_scope.h"
#include "repository/customer_repo.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/picture_picker.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The walk-in customer's number: a party bearing it would take the dues of walk-in sales.
const QString kWalkInPhone = u"00"_s;

} // namespace

AddCustomer::AddCustomer(AppContext& app, const QString& customerKind,
                         const QStringList& phoneNumbers, SideBarEntry entry, QWidget* parent)
    : PartyForm(app, entry,
                customerKind == u"Fournisseur"_s ? u"Ajouter un fournisseur"_s
                                                 : u"Ajouter un client"_s,
                customerKind, 20, parent)
{
    setObjectName(u"addCustomer"_s);
    // Preselects the first kind so that the type is never blank in the record; constFirst()
    // requires kindsOf() to return at least one entry.
    typeDropDown()->setValue(kindsOf(customerKind).constFirst());
    setPicture(defaultProfilePicture());

    nameField()->setValidator(validators::required(u"Le nom du client est obligatoire."_s));
    m_takenPhones = phoneNumbers;
    m_takenPhones.append(kWalkInPhone);
    setPhoneValidator();
    balanceField()->setValidator([](const QString& text) {
        return openingBalanceOf(text) ? QString() : u"Veuillez entrer un solde valide."_s;
    });
}

AddCustomer::~AddCustomer() = default;

// Checks for an empty text, then a taken number, then a malformed one. It passes on m_takenPhones
// as it stands, so it has to be called again whenever a number is added.
void AddCustomer::setPhoneValidator()
{
    phoneField()->setValidator(validators::firstOf({
        validators::required(u"Le numéro de téléphone est requis."_s),
        validators::unique(m_takenPhones, u"Le numéro de téléphone existe déjà"_s),
        [](const QString& text) {
            return isPhoneNumber(text) ? QString()
                                       : u"S'il vous plait entrez un numéro de téléphone valide."_s;
        },
    }));
}

// Blank text gives "0" and " 1500 " gives "1500", while "-5" and "12,5" give none because of the
// sign and the comma.
std::optional<QString> AddCustomer::openingBalanceOf(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return u"0"_s;
    // Dues are read back as digits alone: anything else would be wiped at the next sale.
    if (!text::isDigits(trimmed))
        return std::nullopt;
    // Digits alone can still be refused here, and the text then counts as invalid instead of being
    // stored as some other amount.
    const std::optional<qint64> whole = text::parseStoredWhole(trimmed);
    if (!whole)
        return std::nullopt;
    return QString::number(*whole);
}

// Returns true only once the party is stored, even if the form was closed meanwhile; a save
// already running, an invalid field or a failed write gives false.
QCoro::Task<bool> AddCustomer::save()
{
    if (isSaving())
        co_return false;
    Form form{nameField(), phoneField(), balanceField()};
    if (!form.validate())
        co_return false;

    CustomerModel party;
    party.customerName = nameField()->text();
    party.phoneNumber = phoneField()->text().trimmed();
    party.type = typeDropDown()->value();
    party.profilePicture = picturePicker()->pictureAddress();
    party.emailAddress = emailField()->text();
    party.customerAddress = addressField()->text();
    // A new party has no sales or payments yet, so its due, opening and remaining balances start
    // equal: typing 5000 stores "5000" in all three.
    const QString balance = openingBalanceOf(balanceField()->text()).value_or(u"0"_s);
    party.dueAmount = balance;
    party.openingBalance = balance;
    party.remainedBalance = balance;

    // The form can be destroyed while the write is awaited. What follows the co_await therefore
    // uses this local reference, and touches the form only through self.
    AppContext& context = app();
    QPointer<AddCustomer> self(this);
    // Set before the coroutine suspends, so that a second call during the write returns at the
    // check above.
    setSaving(true);
    context.overlay.showBusy(u"Chargement..."_s);
    const Result<QString> stored = co_await context.providers.customerRepo.addCustomer(party);
    // Once stored, the form stays saving until it closes: nothing may store it again.
    if (!stored) {
        context.overlay.dismiss();
        if (!self)
            co_return false;
        self->setSaving(false);
        if (CustomerRepo::isDuplicatePhone(stored.error())) {
            // Another till stored the number meanwhile: said under its field.
            self->m_takenPhones.append(text::duplicateKey(party.phoneNumber));
            // The validator is rebuilt before check() runs; otherwise the field would be tested
            // against the list without the new number.
            self->setPhoneValidator();
            self->phoneField()->check();
        } else {
            context.overlay.showMessageBar(stored.error().message);
        }
        co_return false;
    }
    context.overlay.showSuccess(u"Ajouté avec succès!"_s);
    // These go through context and run even when the form is gone, so the lists pick up the stored
    // party either way.
    context.providers.buyerCustomerProvider.refresh();
    context.providers.supplierProvider.refresh();
    context.providers.allCustomerProvider.refresh();
    if (self)
        self->closeSoon();
    co_return true;
}

} // namespace tq
