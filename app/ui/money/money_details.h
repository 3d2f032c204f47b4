#pragma once

#include "model/money_entry.h"

#include <QDialog>
#include <QList>

class QLabel;
class QToolButton;

namespace tq {

// The read-only panel of one expense or income, shown as the whole of a dialog that a tap
// outside does not close; its close icon closes the dialog, and nothing else.
class MoneyDetails : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyDetails)

public:
    ~MoneyDetails() override;

    QToolButton* closeButton() const { return m_close; }
    // The values shown, in the order of the rows.
    QList<QLabel*> values() const { return m_values; }

protected:
    MoneyDetails(MoneySide side, const MoneyEntry& entry, QWidget* parent);

private:
    QToolButton* m_close;
    QList<QLabel*> m_values;
};

class ExpenseDetails final : public MoneyDetails {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpenseDetails)

public:
    ExpenseDetails(const ExpenseModel& expense, QWidget* parent = nullptr);
    ~ExpenseDetails() override;
};

class IncomeDetails final : public MoneyDetails {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IncomeDetails)

public:
    IncomeDetails(const IncomeModel& income, QWidget* parent = nullptr);
    ~IncomeDetails() override;
};

} // namespace tq
