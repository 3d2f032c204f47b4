#pragma once

#include "provider/provider.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace tq {

struct AppContext;
class MainFrame;
class ProviderSlot;

// "/user_role": the sub-user roles of the owner's shop, with the dialogs that add a role and
// show, change or remove one.
class UserRoleScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserRoleScreen)

public:
    enum class Column { Number, Name, Role, Email, Password, Action, ColumnCount };
    enum class Shown { Loading, Failed, Roles };

    explicit UserRoleScreen(AppContext& app, QWidget* parent = nullptr);
    ~UserRoleScreen() override;

    static int columnWidth(Column column);

    Shown shown() const;
    QString failureText() const;
    // Null until the roles have loaded, and while the shop has none.
    QTableWidget* table() const { return m_table; }
    // The empty-state view; null while roles are shown.
    QWidget* emptyView() const { return m_empty; }
    QPushButton* addButton() const { return m_add; }
    // The "Voir >" of row `row`, from 0.
    QPushButton* viewButton(int row) const;

    // Open the dialogs, as the chip and "Voir >" do.
    QWidget* openAddRole();
    QWidget* openDetails(int row);
    // The details of the role stored under `key`; null with a message when it is gone.
    QWidget* openDetailsFor(const QString& key);

private:
    // Shows the roles in hand, building the page the first time; false without.
    bool refresh();
    QWidget* buildCard();
    void fillTable();

    AppContext& m_app;
    QVBoxLayout* m_page; // holds the frame once the roles are in
    ProviderSlot* m_slot = nullptr;
    MainFrame* m_frame = nullptr;
    QVBoxLayout* m_cardBody = nullptr;
    QTableWidget* m_table = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace tq
