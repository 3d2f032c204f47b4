#pragma once

#include "ui/customer/party_table.h"

#include "model/customer_model.h"
#include "provider/provider.h"

#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace tq {

struct AppContext;
class DueCollections;
class ProviderSlot;
class ShowDuePaymentPopUp;

// "/Due_List": every party of one side, customers or suppliers, with its due and the way to
// collect it.
class DueList final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DueList)

public:
    enum class Side { Customers, Suppliers };
    using Shown = partytable::Shown;

    explicit DueList(AppContext& app, QWidget* parent = nullptr);
    ~DueList() override;

    Side side() const { return m_side; }
    void setSide(Side side);
    Shown shown() const;
    QString failureText() const;
    QLabel* title() const { return m_title; }
    QTableWidget* table() const { return m_views.table; }
    QWidget* emptyView() const { return m_views.empty; }
    QPushButton* sideButton(Side side) const;
    // The party of row `row`, from 0; null when there is none.
    const CustomerModel* partyAt(int row) const;
    // What "Collecter dû >" of row `row` opens.
    ShowDuePaymentPopUp* openCollection(int row);
    // The same for the party stored under `key`; null with a message when it is gone.
    ShowDuePaymentPopUp* openCollectionFor(const QString& key);

private:
    // Shows the parties in hand; false without.
    bool refresh();
    void fillTable();
    void clearBody();

    AppContext& m_app;
    std::shared_ptr<DueCollections> m_collections; // across the collection dialogs it opens
    Side m_side = Side::Customers;
    ProviderSlot* m_slot = nullptr;
    QList<int> m_rows;
    QLabel* m_title;
    QPushButton* m_customers;
    QPushButton* m_suppliers;
    QVBoxLayout* m_body = nullptr;
    partytable::Views m_views;
};

} // namespace tq
