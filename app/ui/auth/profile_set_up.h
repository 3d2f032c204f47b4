#pragma once

#include "core/result.h"
#include "model/personal_information_model.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

class QFrame;
class QPushButton;

namespace tq {

struct AppContext;
class ButtonGlobal;
class DropDown;
class FormField;
class PicturePicker;
class Responsive;

// The tablet form to edit the shop profile: category, company name, phone number, address
// and language. "Continuer" writes those five, then opens the dashboard.
class TabletProfileSetUp final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabletProfileSetUp)

public:
    TabletProfileSetUp(AppContext& app, PersonalInformationModel profile,
                       QWidget* parent = nullptr);
    ~TabletProfileSetUp() override;

    static const QStringList& categories();
    static const QStringList& languages();

    DropDown* categoryField() const { return m_category; }
    FormField* companyField() const { return m_company; }
    FormField* phoneField() const { return m_phone; }
    FormField* addressField() const { return m_address; }
    DropDown* languageField() const { return m_language; }
    PicturePicker* picturePicker() const { return m_picture; }
    ButtonGlobal* continueButton() const { return m_continue; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onContinueClicked();
    QCoro::Task<void> save();

    AppContext& m_app;
    PersonalInformationModel m_profile;
    QFrame* m_card;
    PicturePicker* m_picture;
    DropDown* m_category;
    FormField* m_company;
    FormField* m_phone;
    FormField* m_address;
    DropDown* m_language;
    ButtonGlobal* m_continue;
    bool m_saving = false;
};

// The form to edit the shop profile, opened by the top bar for an owner. From 1100 wide it
// edits the company name, the address and the opening balance (the phone number shows
// read-only) and stays open after saving; narrower windows get the tablet form.
class ProfileSetUp final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileSetUp)

public:
    ProfileSetUp(AppContext& app, PersonalInformationModel profile, QWidget* parent = nullptr);
    ~ProfileSetUp() override;

    Responsive* responsive() const { return m_responsive; }
    // The tablet form once it was needed, else null.
    TabletProfileSetUp* tabletForm() const;

    // The desktop form's parts; they exist once the desktop form was needed.
    FormField* companyField() const { return m_company; }
    FormField* phoneField() const { return m_phone; }
    FormField* addressField() const { return m_address; }
    FormField* openingBalanceField() const { return m_openingBalance; }
    PicturePicker* picturePicker() const { return m_picture; }
    ButtonGlobal* continueButton() const { return m_continue; }
    ButtonGlobal* cancelButton() const { return m_cancel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildDesktop();
    QWidget* buildTablet();
    void fitDesktop();
    void onContinueClicked();
    void onCancelClicked();
    QCoro::Task<void> save();

    AppContext& m_app;
    PersonalInformationModel m_profile;
    Responsive* m_responsive;
    QFrame* m_card = nullptr;
    PicturePicker* m_picture = nullptr;
    FormField* m_company = nullptr;
    FormField* m_phone = nullptr;
    FormField* m_address = nullptr;
    FormField* m_openingBalance = nullptr;
    ButtonGlobal* m_continue = nullptr;
    ButtonGlobal* m_cancel = nullptr;
    bool m_saving = false;
};

} // namespace tq
