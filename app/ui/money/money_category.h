#pragma once

#include "model/money_entry.h"
#include "provider/provider.h"

#include <QAbstractTableModel>
#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace tq {

struct AppContext;
class FormField;
class ProviderSlot;
class MainFrame;

// The rows of a category page.
class MoneyCategoryModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyCategoryModel)

public:
    enum Column { Number, Name, Description, Action, ColumnCount };

    MoneyCategoryModel(QString nameHeader, QObject* parent = nullptr);
    ~MoneyCategoryModel() override;

    void setCategories(QList<MoneyCategory> categories);
    const MoneyCategory* categoryAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString m_nameHeader;
    QList<MoneyCategory> m_categories;
};

// The dialog that adds a category, or changes one when given it. It checks the name against the
// categories the page had loaded, then against those stored just before its write.
class MoneyCategoryDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyCategoryDialog)

public:
    ~MoneyCategoryDialog() override;

    FormField* nameField() const { return m_name; }
    FormField* descriptionField() const { return m_description; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QToolButton* closeButton() const { return m_close; }

    // What "Enregistrer" runs: true once the store holds the category.
    QCoro::Task<bool> save();

protected:
    MoneyCategoryDialog(AppContext& app, MoneySide side, QList<MoneyCategory> loaded,
                        std::optional<MoneyCategory> edited, QWidget* parent);

private:
    void onSaveClicked();

    AppContext& m_app;
    MoneySide m_side;
    QList<MoneyCategory> m_loaded;
    std::optional<MoneyCategory> m_edited;
    bool m_saving = false;
    FormField* m_name;
    FormField* m_description;
    QPushButton* m_cancel;
    QPushButton* m_save;
    QToolButton* m_close = nullptr;
};

class AddCategory final : public MoneyCategoryDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddCategory)

public:
    AddCategory(AppContext& app, QList<MoneyCategory> loaded, QWidget* parent = nullptr);
    ~AddCategory() override;
};

class EditCategory final : public MoneyCategoryDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditCategory)

public:
    EditCategory(AppContext& app, QList<MoneyCategory> loaded, MoneyCategory category,
                 QWidget* parent = nullptr);
    ~EditCategory() override;
};

class AddIncomeCategory final : public MoneyCategoryDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddIncomeCategory)

public:
    AddIncomeCategory(AppContext& app, QList<MoneyCategory> loaded, QWidget* parent = nullptr);
    ~AddIncomeCategory() override;
};

class EditIncomeCategory final : public MoneyCategoryDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditIncomeCategory)

public:
    EditIncomeCategory(AppContext& app, QList<MoneyCategory> loaded, MoneyCategory category,
                       QWidget* parent = nullptr);
    ~EditIncomeCategory() override;
};

// The categories of a side, newest first, where they are added, changed and removed; one in
// use by a record of the side cannot be removed.
class MoneyCategoryPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyCategoryPage)

public:
    enum class Shown { Loading, Failed, Categories };

    ~MoneyCategoryPage() override;

    // The search: "" keeps every category; otherwise its name or description holds the text as
    // typed.
    static bool matchesSearch(const MoneyCategory& category, const QString& search);

    MoneySide side() const { return m_side; }
    Shown shown() const;
    QString failureText() const;
    MoneyCategoryModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    QWidget* emptyView() const { return m_empty; }
    QLabel* skippedLabel() const { return m_skipped; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* closeButton() const { return m_closeButton; }
    QLineEdit* searchBox() const { return m_search; }
    QComboBox* pageSizeDropDown() const { return m_pageSize; }
    MainFrame* frame() const { return m_frame; }

    void setSearchText(const QString& text);
    MoneyCategoryDialog* openAdd();
    MoneyCategoryDialog* openEdit(int row);
    // The row menu of `row`; it keeps the category that `row` shows now.
    QMenu* rowMenu(int row);
    // "Supprimer" of row `row`: the confirmation once the records of the side, read again, do
    // not name the category; null when they do or cannot be read.
    QCoro::Task<QDialog*> askRemoval(int row);
    // The same for the category stored under `key`; null with a message when it is gone.
    MoneyCategoryDialog* openEditFor(const QString& key);
    QCoro::Task<QDialog*> askRemovalFor(QString key);
    // What the confirmation's "Supprimer" runs: true once the store removed the category.
    QCoro::Task<bool> remove(MoneyCategory category);

protected:
    MoneyCategoryPage(AppContext& app, MoneySide side, QWidget* parent);

private:
    // Shows the categories in hand; false without.
    bool refresh();
    void fill();
    void onClicked(const QModelIndex& index);
    // The category of the side stored under `key`; null with a message when it is gone.
    std::optional<MoneyCategory> categoryFor(const QString& key) const;

    AppContext& m_app;
    MoneySide m_side;
    QString m_searchText;
    MainFrame* m_frame;
    ProviderSlot* m_slot = nullptr;
    QWidget* m_list;
    QLabel* m_skipped;
    QComboBox* m_pageSize;
    QLineEdit* m_search;
    QPushButton* m_add;
    QPushButton* m_closeButton;
    MoneyCategoryModel* m_model;
    QTableView* m_table;
    QWidget* m_empty = nullptr;
    QVBoxLayout* m_listBody;
    QPointer<QDialog> m_confirmation;
};

class ExpenseCategory final : public MoneyCategoryPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpenseCategory)

public:
    explicit ExpenseCategory(AppContext& app, QWidget* parent = nullptr);
    ~ExpenseCategory() override;
};

class IncomeCategory final : public MoneyCategoryPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IncomeCategory)

public:
    explicit IncomeCategory(AppContext& app, QWidget* parent = nullptr);
    ~IncomeCategory() override;
};

} // namespace tq
