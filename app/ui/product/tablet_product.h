#pragma once

#include "provider/provider.h"
#include "ui/shell/tablet_frame.h"

#include <QWidget>

class QDialog;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace tq {

struct AppContext;
class ProviderSlot;
class SideBarWidget;
class TabletProductModel;

// "/mProduct": the catalogue for tablet windows, in a table that scrolls sideways.
class TabletProductScreen final : public TabletFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabletProductScreen)

public:
    enum class Shown { Loading, Failed, Products };

    explicit TabletProductScreen(AppContext& app, QWidget* parent = nullptr);
    ~TabletProductScreen() override;

    Shown shown() const;
    QTableView* table() const { return m_table; }
    QPushButton* addButton() const { return m_add; }
    QString failureText() const;

private:
    // Shows the products in hand; false without.
    bool refresh();
    void showMenu(const QModelIndex& index);

    AppContext& m_app;
    QPushButton* m_add;
    QTableView* m_table;
    TabletProductModel* m_model;
    ProviderSlot* m_slot = nullptr;
};

// "/mProduct/maddProduct": the add page of the tablet layout. It is a layout of the fields
// only: nothing typed here is checked or stored, and "Enregistrer" goes back to the list.
class TabletAddProduct final : public TabletFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabletAddProduct)

public:
    explicit TabletAddProduct(AppContext& app, QWidget* parent = nullptr);
    ~TabletAddProduct() override;

    QPushButton* saveButton() const { return m_save; }

    // The dialogs of the plus buttons. They only close: what is typed there is dropped.
    QDialog* showPopUp();
    QDialog* showBrandPopUp();
    QDialog* showUnitPopUp();
    // What all five boxes of the category dialog show; it lasts as long as the page.
    bool variationFlag() const { return m_variation; }

private:
    enum class Dialog { Category, Brand, Unit };
    QDialog* open(Dialog which);

    AppContext& m_app;
    QPushButton* m_save;
    bool m_variation = true;
};

} // namespace tq
