#pragma once

#include "model/product_model.h"
#include "provider/provider.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace tq {

struct AppContext;
class MainFrame;
class ProviderSlot;

// The rows of the product list: the number from 1, the name, the category and the three
// selling prices as stored, then the row menu's column.
class ProductTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductTableModel)

public:
    static constexpr int kMenuColumn = 6;

    explicit ProductTableModel(QObject* parent = nullptr);
    ~ProductTableModel() override;

    void setProducts(QList<ProductModel> products);
    const ProductModel* productAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<ProductModel> m_products;
};

// "/product": the catalogue in the store's order, filtered by the top bar's search, with the
// add form and, per row, the edit form.
class Product final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Product)

public:
    enum class Shown { Loading, Failed, Products };

    explicit Product(AppContext& app, QWidget* parent = nullptr);
    ~Product() override;

    // The positions in `products` of the rows shown for `search`, in the store's order.
    static QList<int> shownRows(const QList<ProductModel>& products, const QString& search);

    Shown shown() const;
    QString failureText() const;
    QTableView* table() const { return m_table; }
    ProductTableModel* model() const { return m_model; }
    QWidget* emptyView() const { return m_empty; }
    QPushButton* addButton() const { return m_add; }
    MainFrame* frame() const { return m_frame; }
    // The duplicate keys of every delivered product, whatever the search shows.
    QStringList productNameList() const;
    QStringList productCodeList() const;

    void setSearchText(const QString& text);
    // What the add button and the row menu's entry open.
    QWidget* openAdd();
    // The edit form of the product shown in `row` now.
    QWidget* openEdit(int row);
    // The edit form of the product stored under `key`; null with a message when it is gone.
    QWidget* openEditFor(const QString& key);
    // The row menu of `row`, built but not shown; it keeps the product that `row` shows now.
    QMenu* rowMenu(int row);

private:
    // Shows the products in hand; false without.
    bool refresh();
    void fillTable();
    void onClicked(const QModelIndex& index);

    AppContext& m_app;
    QString m_search;
    MainFrame* m_frame = nullptr;
    ProviderSlot* m_slot = nullptr;
    QVBoxLayout* m_body = nullptr;
    QTableView* m_table = nullptr;
    ProductTableModel* m_model = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace tq
