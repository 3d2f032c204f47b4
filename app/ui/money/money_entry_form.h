#pragma once

#include "core/store_date.h"
#include "model/money_entry.h"
#include "provider/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QDialog;
class QPushButton;
class QToolButton;

namespace tq {

struct AppContext;
class DateBox;
class DropDown;
class FormField;
class MainFrame;
class MoneyEntryStoring;

// The page form of an expense or an income, new or booked: a date, a category, the party, a
// payment type, an amount, a reference and a note. A new entry is stored with its journal entry
// and the move of the shop's balance; a change of a booked one touches neither.
class MoneyEntryForm : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyEntryForm)

public:
    enum class Mode { New, Edit };

    ~MoneyEntryForm() override;

    // The field checks: the French message, or "" when the text passes.
    static QString partyRefusal(const QString& text);
    static QString amountRefusal(const QString& text);

    MoneySide side() const { return m_side; }
    Mode mode() const { return m_mode; }
    DateBox* dateBox() const { return m_dateBox; }
    DropDown* categoryDropDown() const { return m_category; }
    FormField* partyField() const { return m_party; }
    DropDown* paymentDropDown() const { return m_payment; }
    FormField* amountField() const { return m_amount; }
    FormField* referenceField() const { return m_reference; }
    FormField* noteField() const { return m_note; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QToolButton* closeButton() const { return m_close; }
    // The icons that open "Ajouter une catégorie" (edit forms only).
    QList<QToolButton*> addCategoryButtons() const { return m_addButtons; }
    MainFrame* frame() const { return m_frame; }

    // The date text the record gets.
    QString dateText() const;
    // The record as the form would store it.
    MoneyEntry entry() const;
    // What a day picked in the calendar does.
    void pickDay(QDate day);
    // What "Enregistrer" runs: true once the store holds the entry or the change.
    QCoro::Task<bool> save();
    // The dialog "Ajouter une catégorie".
    QDialog* showCategoryPopUp();
    // What its "Soumettre" runs: true once the category is stored and chosen.
    QCoro::Task<bool> addCategory(QString name);

protected:
    MoneyEntryForm(AppContext& app, MoneySide side, Mode mode, std::optional<MoneyEntry> record,
                   QWidget* parent);

private:
    void fillCategories();
    void close();
    void onSaveClicked();

    AppContext& m_app;
    MoneySide m_side;
    Mode m_mode;
    MoneyEntry m_record;
    std::optional<StoreDate> m_date; // none: a stored date that does not read, kept as it is
    QString m_storedDate;
    bool m_categoryChosen = false;
    bool m_saving = false;
    std::shared_ptr<MoneyEntryStoring> m_storing; // a new entry's keys, kept across tries
    ProviderWatch m_categoryWatch;

    DateBox* m_dateBox;
    DropDown* m_category;
    FormField* m_party;
    DropDown* m_payment;
    FormField* m_amount;
    FormField* m_reference;
    FormField* m_note;
    QPushButton* m_cancel;
    QPushButton* m_save;
    QToolButton* m_close = nullptr;
    QList<QToolButton*> m_addButtons;
    MainFrame* m_frame = nullptr;
    QPointer<QDialog> m_popUp;
};

// "/expenseslist/newexpense".
class NewExpense final : public MoneyEntryForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewExpense)

public:
    explicit NewExpense(AppContext& app, QWidget* parent = nullptr);
    ~NewExpense() override;
};

// "/IncomeList/NewIncome".
class NewIncome final : public MoneyEntryForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewIncome)

public:
    explicit NewIncome(AppContext& app, QWidget* parent = nullptr);
    ~NewIncome() override;
};

// A booked expense, opened from the expense list.
class ExpenseEdit final : public MoneyEntryForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpenseEdit)

public:
    ExpenseEdit(AppContext& app, const ExpenseModel& expense, QWidget* parent = nullptr);
    ~ExpenseEdit() override;
};

// A booked income, opened from the income list.
class IncomeEdit final : public MoneyEntryForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IncomeEdit)

public:
    IncomeEdit(AppContext& app, const IncomeModel& income, QWidget* parent = nullptr);
    ~IncomeEdit() override;
};

} // namespace tq
