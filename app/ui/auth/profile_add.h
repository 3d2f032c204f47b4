#pragma once

#include "core/result.h"
#include "model/personal_information_model.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

class QFrame;

namespace tq {

// Parts both profile forms show.
namespace profileparts {
// The product's mark, `size` square.
QWidget* logo(int size);
// A thin line across the card.
QFrame* divider();
} // namespace profileparts

struct AppContext;
class ButtonGlobal;
class DropDown;
class FormField;

// The new shop's profile form, opened by sign-up for a new account: business category,
// company name, phone number and opening cash balance. "Continuer" writes the whole profile of
// the node; only an acknowledged write confirms and opens the dashboard, a failure keeps the
// form with its input.
class ProfileAdd final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileAdd)

public:
    // The drop-down's first item, which is no category.
    static const QString kNoCategory;

    explicit ProfileAdd(AppContext& app, QWidget* parent = nullptr);
    ~ProfileAdd() override;

    // The placeholder followed by the 48 categories, in the drop-down's order.
    static const QStringList& businessCategories();
    // The opening balance as typed: empty gives 0; a balance too large to count fails rather
    // than turning into another number.
    static Result<qint64> openingBalance(const QString& text);
    // The profile a new shop starts with: counters at 1, no language, "Côte d'Ivoire", both
    // balances at the opening balance (0 when empty). Fails on a balance too large to count.
    static Result<PersonalInformationModel>
    newProfile(const QString& category, const QString& companyName, const QString& phoneNumber,
               const QString& openingBalance, const QString& pictureUrl);

    DropDown* categoryField() const { return m_category; }
    FormField* companyField() const { return m_company; }
    FormField* phoneField() const { return m_phone; }
    FormField* openingBalanceField() const { return m_openingBalance; }
    ButtonGlobal* continueButton() const { return m_continue; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onContinueClicked();
    QCoro::Task<void> save();

    AppContext& m_app;
    QFrame* m_card;
    DropDown* m_category;
    FormField* m_company;
    FormField* m_phone;
    FormField* m_openingBalance;
    ButtonGlobal* m_continue;
    bool m_saving = false;
};

} // namespace tq
