#pragma once

#include "ui/shell/side_bar_widget.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QDialog;
class QLabel;
class QPushButton;

namespace tq {

struct AppContext;
class DropDown;
class FormField;
class MainFrame;
class PicturePicker;

// The page that the add and edit forms of a customer or supplier share: the sidebar and top
// bar, a title, the form panel (two thirds) and the picture panel (one third). The form is
// pushed as a page or shown as a modal dialog the size of the window; either way it closes
// itself when done.
class PartyForm : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PartyForm)

public:
    ~PartyForm() override;

    // The types a form offers for "Acheteur" or "Fournisseur".
    static QStringList kindsOf(const QString& customerKind);
    // Whether a phone number reads as a number once trimmed.
    static bool isPhoneNumber(const QString& phone);

    // Shows the form in a modal dialog over the window of `over`; a click outside does not
    // close it. The dialog owns the form.
    QDialog* showAsDialog(QWidget* over);

    QString title() const;
    FormField* nameField() const { return m_name; }
    FormField* phoneField() const { return m_phone; }
    FormField* emailField() const { return m_email; }
    FormField* addressField() const { return m_address; }
    FormField* balanceField() const { return m_balance; }
    DropDown* typeDropDown() const { return m_type; }
    PicturePicker* picturePicker() const { return m_picture; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    // What "Enregistrer" runs; true once the store has the record and the form closes.
    virtual QCoro::Task<bool> save() = 0;

Q_SIGNALS:
    // The form is gone or going: saved, or cancelled.
    void finished(bool saved);

protected:
    PartyForm(AppContext& app, SideBarEntry entry, const QString& title,
              const QString& customerKind, int buttonGap, QWidget* parent);

    AppContext& app() const { return m_app; }
    bool isSaving() const { return m_saving; }
    // "Enregistrer" stays disabled while saving: a second press would store the party twice.
    void setSaving(bool saving);
    // Closes the dialog or takes the page off the stack.
    void closeForm(bool saved);
    // Closes 100 ms after the success message, as forms do.
    void closeSoon();
    // The record's picture address, shown as loaded; a picked file never replaces it.
    void setPicture(const QString& address);

private:
    void onSaveClicked();

    AppContext& m_app;
    MainFrame* m_frame;
    QLabel* m_title;
    FormField* m_name;
    FormField* m_phone;
    FormField* m_email;
    FormField* m_address;
    FormField* m_balance;
    DropDown* m_type;
    PicturePicker* m_picture;
    QPushButton* m_cancel;
    QPushButton* m_save;
    QPointer<QDialog> m_dialog;
    bool m_saving = false;
    bool m_closed = false;
};

} // namespace tq
