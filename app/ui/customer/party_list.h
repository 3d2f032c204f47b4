#pragma once

#include "ui/customer/party_table.h"

#include "model/customer_model.h"
#include "provider/provider.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace tq {

struct AppContext;
class AddCustomer;
class EditCustomer;
class MainFrame;
class ProviderSlot;

// The customer and supplier lists: one screen for either side of "Customers", filtered by the
// top bar's search, with the add form and, per row, the edit form and the removal.
class PartyList : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PartyList)

public:
    enum class Side { Customers, Suppliers };
    using Shown = partytable::Shown;

    ~PartyList() override;

    static bool isOnSide(const CustomerModel& party, Side side);
    // The search of the top bar: "" passes everything; names, addresses and e-mail addresses
    // match in any case, once trimmed; phone numbers, dues and (customers only) types match as
    // typed.
    static bool matchesSearch(const CustomerModel& party, const QString& search, Side side);
    // The positions in `parties` of the rows shown, in the store's order.
    static QList<int> shownRows(const QList<CustomerModel>& parties, const QString& search,
                                Side side);
    // The duplicate keys of every party's phone number, whatever the side or the search.
    static QStringList phoneNumbersOf(const QList<CustomerModel>& parties);

    Side side() const { return m_side; }
    Shown shown() const;
    QString failureText() const;
    // Null while nothing is shown in a table.
    QTableWidget* table() const { return m_views.table; }
    QWidget* emptyView() const { return m_views.empty; }
    QPushButton* addButton() const { return m_add; }
    MainFrame* frame() const { return m_frame; }
    // The party shown in row `row`, from 0; null when there is none.
    const CustomerModel* partyAt(int row) const;

    void setSearchText(const QString& text);
    // The row menu of `row`, built but not shown: "Modifier" and "Supprimer", for the party
    // that `row` shows now wherever it has moved meanwhile.
    QMenu* rowMenu(int row);
    // What the add button and the row menu's entries open, for the party shown in `row` now.
    AddCustomer* openAdd();
    EditCustomer* openEdit(int row);
    // The removal check of row `row`: the confirmation dialog, or null when the due refuses it.
    QDialog* askRemoval(int row);
    // The same for the party stored under `key`, wherever it stands now; null with a message
    // when it is gone.
    EditCustomer* openEditFor(const QString& key);
    QDialog* askRemovalFor(const QString& key);
    // What the confirmation's "Supprimer" runs; true once the store removed the party.
    QCoro::Task<bool> remove(CustomerModel party);

protected:
    PartyList(AppContext& app, Side side, QWidget* parent);

private:
    // Shows the parties in hand; false without.
    bool refresh();
    void fillTable();
    void clearBody();
    void showMenu(int row, QWidget* anchor);

    AppContext& m_app;
    Side m_side;
    QString m_search;
    QList<int> m_rows;
    MainFrame* m_frame = nullptr;
    ProviderSlot* m_slot = nullptr;
    QVBoxLayout* m_body = nullptr;
    partytable::Views m_views;
    QPushButton* m_add = nullptr;
    QPointer<QDialog> m_confirmation;
};

// "/customerList": the buyers, every party whose type is not exactly "Fournisseur".
class CustomerList final : public PartyList {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerList)

public:
    explicit CustomerList(AppContext& app, QWidget* parent = nullptr);
    ~CustomerList() override;
};

// "/supplier": the parties whose type is exactly "Fournisseur".
class SupplierList final : public PartyList {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupplierList)

public:
    explicit SupplierList(AppContext& app, QWidget* parent = nullptr);
    ~SupplierList() override;
};

} // namespace tq
