#pragma once

#include "model/product_model.h"
#include "provider/provider.h"

#include <QAbstractListModel>
#include <QCache>
#include <QCoroTask>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QListView;
class QListWidget;
class QPushButton;
class QStackedLayout;

namespace tq {

struct AppContext;
class ProviderSlot;

// The cards of the sale grid: the products kept by the filter, in the store's order, each
// with its price at the level the grid shows.
class ProductGridModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductGridModel)

public:
    enum Role {
        StoreKeyRole = Qt::UserRole,
        CodeRole,
        StockRole,
        PriceRole, // the price text at the level, as stored
        PictureRole,
        OutOfStockRole, // the stock is the text "0"
    };

    explicit ProductGridModel(QObject* parent = nullptr);
    ~ProductGridModel() override;

    // `rows` are positions in `products`.
    void setRows(QList<ProductModel> products, QList<int> rows, QString level);
    // The cards show the purchase price as stored instead of the price at the level.
    void setPurchasePrices(bool shown) { m_purchasePrices = shown; }
    const ProductModel* productAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<ProductModel> m_products;
    QList<int> m_rows;
    QString m_level;
    bool m_purchasePrices = false;
};

// The grid's own texts: the sale screen's by default.
struct ProductGridTexts {
    QString outOfStock = QStringLiteral("Rupture de stock"); // the badge of a stock of "0"
    QString pricePrefix = QStringLiteral("Prix: XOF ");      // before the price text
    QString addProduct = QStringLiteral("Ajouter un produit");
    bool canAddProduct = true; // the button under an empty grid, otherwise shown disabled
    // Every product, with its purchase price as stored (the purchase screen); otherwise the
    // price at the level, the products priced "0" at it hidden.
    bool purchasePrices = false;
};

// The product grid of the sale screen: one card per product kept by the filter (picture, stock
// badge, name, price at the level), the pictures loaded only for the cards in sight. It
// watches the product provider itself. A click, or Enter or Space on the current card, taps
// the product.
class ProductGrid final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductGrid)

public:
    enum class Shown { Loading, Failed, Products, Empty };
    static constexpr int kCardWidth = 180;
    static constexpr int kCardHeight = 200;
    static constexpr int kGap = 10;

    explicit ProductGrid(AppContext& app, QWidget* parent = nullptr,
                         const ProductGridTexts& texts = {});
    ~ProductGrid() override;

    const ProductGridTexts& texts() const { return m_texts; }

    void setFilter(const QString& search, const QString& category, const QString& level);

    QListView* view() const { return m_view; }
    ProductGridModel* model() const { return m_model; }
    int shownCount() const;
    Shown shown() const;
    QString failureText() const;
    QPushButton* addProductButton() const { return m_add; }
    // The cards share the grid's width: as many columns as fit cards of at most kCardWidth.
    int cardWidth() const { return m_cardWidth; }

    // The card picture at `address`, fitted to its frame; null until loaded (its load is then
    // asked for when `request` is set).
    QPixmap picture(const QString& address, bool request);

Q_SIGNALS:
    void productTapped(const QString& storeKey);
    void addProductRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the products in hand; false without.
    bool refresh();
    void fill();
    void onViewClicked(const QModelIndex& index);
    void fitColumns();
    void startPictureLoads();
    QCoro::Task<void> loadPicture(QString address);

    AppContext& m_app;
    ProductGridTexts m_texts;
    Shown m_cards = Shown::Products; // the cards or the empty view, once the products are in
    QString m_search;
    QString m_category;
    QString m_level;
    int m_cardWidth = kCardWidth;
    ProviderSlot* m_slot = nullptr;
    QStackedLayout* m_stack = nullptr;
    QListView* m_view = nullptr;
    ProductGridModel* m_model = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_add = nullptr;
    QCache<QString, QPixmap> m_pictures; // fitted to the widest card's frame
    QCache<QString, QPixmap> m_framed;   // scaled to the cards' frame of the moment
    QStringList m_waiting;               // asked for, not yet started; the latest first
    QSet<QString> m_asked;               // waiting or loading
    int m_loadsRunning = 0;
    bool m_loadsQueued = false;
};

// The category column beside the grid: "Catégories" (every category), then each stored
// category in the store's order, the chosen one highlighted.
class CategoryPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryPanel)

public:
    static constexpr int kWidth = 150;

    explicit CategoryPanel(AppContext& app, QWidget* parent = nullptr);
    ~CategoryPanel() override;

    // Highlights `name` without announcing it.
    void setSelected(const QString& name);
    QString selected() const { return m_selected; }
    QListWidget* list() const { return m_list; }
    QString failureText() const;

Q_SIGNALS:
    void categoryChosen(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int row);
    // Lists the categories in hand; false without.
    bool refresh();
    void highlight();

    AppContext& m_app;
    QString m_selected;
    ProviderSlot* m_slot = nullptr;
    QListWidget* m_list = nullptr;
};

} // namespace tq
