/*
 * Builds the form page once, then lets it close itself either as a pushed page or as a modal
 * dialog. The constructor lays out the fields, buttons and picture and wires both buttons:
 * cancelling goes straight to closeForm, saving starts the subclass's save() coroutine. A subclass
 * is expected to bracket its work with setSaving and to finish through closeSoon or closeForm. The
 * closed flag and the guarded dialog pointer are what the closing paths share, so finished is
 * emitted at most once by closeForm.
 */
#include "ui/customer/party_form.h"

#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/picture_picker.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

QFrame* panel()
{
    auto* card = new QFrame;
    card->setProperty("card", true);
    return card;
}

// From 1080 pixels up a button takes 18 % of the window's width, in whole numbers: 1080 gives 194
// and 1920 gives 345. Narrower windows get 194 flat, so the width does not jump at the threshold.
int buttonWidth(const QWidget* widget)
{
    const QWidget* window = widget->window();
    const int width = window != nullptr ? window->width() : 0;
    return width >= 1080 ? width * 18 / 100 : 194;
}

// The stored picture, once loaded, unless the picker went meanwhile.
QCoro::Task<void> showStoredPicture(PictureLoader& pictures, QPointer<PicturePicker> picker,
                                    QString address)
{
    // The picker and the address are taken by value because the caller returns while this is
    // suspended; a reference to its arguments could dangle by the time the load ends.
    const QPixmap picture = co_await pictures.load(std::move(address));
    if (picker)
        picker->setStoredPicture(picture);
}

} // namespace

PartyForm::PartyForm(AppContext& app, SideBarEntry entry, const QString& title,
                     const QString& customerKind, int buttonGap, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_title(new QLabel(title))
    , m_name(new FormField(u"Nom du client"_s, u"Entrez le nom du client"_s))
    , m_phone(
          new FormField(u"Téléphone"_s, u"Entrez le numéro de téléphone"_s, FormField::Kind::Phone))
    , m_email(new FormField(u"E-mail"_s, u"Entrez votre adresse e-mail"_s, FormField::Kind::Email))
    , m_address(new FormField(u"Adresse"_s, u"Entrer l'adresse"_s))
    , m_balance(new FormField(u"Solde d'ouverture"_s, u"Entrez le solde d'ouverture."_s))
    , m_type(new DropDown(u"Type"_s, u"Type"_s, 55))
    , m_picture(new PicturePicker(app.overlay))
    , m_cancel(new ButtonGlobal(u"Annuler"_s, {theme::danger(), 8}, [this] { closeForm(false); }))
    , m_save(new ButtonGlobal(u"Enregistrer"_s, {theme::success(), 8}, [this] { onSaveClicked(); }))
{
    setObjectName(u"partyForm"_s);
    m_type->setItems(kindsOf(customerKind));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 16);
    column->setSpacing(16);
    m_title->setFont(theme::font(theme::manrope(), 21, QFont::Bold));
    column->addWidget(m_title);

    auto* panels = new QHBoxLayout;
    panels->setSpacing(16);
    QFrame* formPanel = panel();
    auto* grid = new QGridLayout(formPanel);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(14);
    grid->addWidget(m_name, 0, 0);
    grid->addWidget(m_phone, 0, 1);
    grid->addWidget(m_email, 1, 0);
    grid->addWidget(m_address, 1, 1);
    grid->addWidget(m_balance, 2, 0, Qt::AlignTop);
    grid->addWidget(m_type, 2, 1, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(buttonGap);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    // The buttons span both columns, and the empty row 4 below takes the spare height, so the
    // fields stay packed at the top.
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    for (QPushButton* button : {m_cancel, m_save})
        button->setFixedWidth(194);

    QFrame* picturePanel = panel();
    auto* pictureColumn = new QVBoxLayout(picturePanel);
    pictureColumn->setContentsMargins(24, 24, 24, 24);
    pictureColumn->addWidget(m_picture);
    pictureColumn->addStretch(1);

    panels->addWidget(formPanel, 2);
    panels->addWidget(picturePanel, 1);
    column->addLayout(panels);
    column->addStretch(1);

    m_frame = new MainFrame(app, entry, content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

PartyForm::~PartyForm() = default;

// Only the exact text "Fournisseur" gives the single supplier type; any other kind falls through
// to the three buyer types.
QStringList PartyForm::kindsOf(const QString& customerKind)
{
    if (customerKind == u"Fournisseur"_s)
        return {u"Fournisseur"_s};
    return {u"Détaillant"_s, u"Grossiste"_s, u"Marchand"_s};
}

// Reading in the C locale keeps the answer the same on every machine. "0612345678" passes, while
// an empty text or one with blanks between the digits fails; the finite check also turns away
// "inf" and "nan".
bool PartyForm::isPhoneNumber(const QString& phone)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(phone.trimmed(), &ok);
    return ok && std::isfinite(value);
}

QString PartyForm::title() const
{
    return m_title->text();
}

// Adding the form to the dialog's layout reparents it, so the delete-on-close dialog takes the
// form along. The resize must come before the buttons are measured, since buttonWidth reads the
// dialog's own width.
QDialog* PartyForm::showAsDialog(QWidget* over)
{
    QWidget* window = over != nullptr ? over->window() : nullptr;
    auto* dialog = new QDialog(window);
    dialog->setObjectName(u"partyFormDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    confirmOnEnter(dialog, m_save);
    if (window != nullptr)
        dialog->resize(window->size());
    m_dialog = dialog;
    for (QPushButton* button : {m_cancel, m_save})
        button->setFixedWidth(buttonWidth(dialog));
    dialog->open();
    return dialog;
}

void PartyForm::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
}

// A cancel pressed during closeSoon's delay makes the timer's later call a no-op. As a page, the
// form pops the router only while it is the current one; otherwise it would take another page off
// the stack.
void PartyForm::closeForm(bool saved)
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT finished(saved);
    if (m_dialog) {
        m_dialog->done(saved ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    if (m_app.router.current() == this)
        m_app.router.pop();
}

// With the form as the timer's context object, the call is dropped if the form is destroyed within
// the delay.
void PartyForm::closeSoon()
{
    QTimer::singleShot(100, this, [this] { closeForm(true); });
}

void PartyForm::setPicture(const QString& address)
{
    m_picture->setPictureAddress(address);
    QCoro::Task<void> task = showStoredPicture(m_app.pictures, m_picture, address);
    Q_UNUSED(task) // runs on by itself; it checks that the picker still exists
}

void PartyForm::onSaveClicked()
{
    QCoro::Task<bool> running = save();
    Q_UNUSED(running) // runs on by itself; it checks that the form still exists
}

} // namespace tq
