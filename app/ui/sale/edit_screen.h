#pragma once

#include "core/money.h"
#include "model/product_model.h"
#include "provider/provider.h"
#include "ui/sale/product_grid.h"
#include "ui/sale/sale_header.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedLayout;

namespace tq {

struct AppContext;
class TradeCartPanel;

// What the sale and purchase edit screens work out alike from their stored record.
namespace editscreen {

// The header rows of the stored record.
template <typename Stored> saleheader::EditRecord record(const Stored& stored)
{
    return {stored.purchaseDate, stored.dueAmount.toString(), stored.customerName,
            stored.invoiceNumber, stored.customerType};
}
// The stored record's party, number, date and due, onto the record "Payment" hands on.
template <typename Stored> void copyHeading(const Stored& stored, Stored& edited)
{
    edited.customerName = stored.customerName;
    edited.customerPhone = stored.customerPhone;
    edited.customerType = stored.customerType;
    edited.invoiceNumber = stored.invoiceNumber;
    edited.purchaseDate = stored.purchaseDate;
    edited.dueAmount = stored.dueAmount;
}
// The amount already paid on the stored record: its total less its due.
template <typename Stored> Money previousPaid(const Stored& stored)
{
    return stored.totalAmount - stored.dueAmount;
}
// The grid's texts on an edit screen; `purchasePrices` for the purchase prices.
ProductGridTexts gridTexts(bool purchasePrices);

} // namespace editscreen

// What the sale and purchase edit screens share: the page waits for the shop profile (a
// progress indicator, the read's failure, then the content built once), the header rows of the
// stored record, the cart panel beside the category panel and the product grid, the grid's
// filter by the code field and the categories, and the cart loaded once from the stored lines
// with the first catalogue there is.
class EditScreen : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditScreen)

public:
    ~EditScreen() override;

    bool isReady() const { return m_content != nullptr; }
    // The cart has been loaded from the stored lines.
    bool isLoaded() const { return m_loaded; }
    QString failureText() const;

    ProductGrid* grid() const { return m_grid; }
    CategoryPanel* categoryPanel() const { return m_categories; }
    QLineEdit* codeField() const { return m_rows.code; }
    QLabel* welcomeLabel() const;
    QLabel* dueLabel() const { return m_rows.due; }
    QLabel* invoiceLabel() const { return m_rows.invoice; }
    QLabel* typeLabel() const { return m_rows.type; }

    void onCategoryChosen(const QString& name);
    void onCodeSubmitted();
    void onProductTapped(const QString& storeKey);
    // Refuses what the cart cannot pay, else opens the side's payment page.
    void onPaymentClicked();

protected:
    struct Setup {
        QString objectName; // its scroll page and failure view are named after it
        saleheader::EditRecord record;
        QString dashboard; // the dashboard card's text
        QString welcome;   // before the company name
        QString level;     // the grid's price level; "" for purchase prices
        ProductGridTexts grid;
    };

    EditScreen(AppContext& app, Setup setup, QWidget* parent);
    // Follows the shop profile; the screen calls it once it is made.
    void start();
    // The screen's cart panel, made when the page is first built; its "Payment" and cancel
    // are followed here.
    virtual TradeCartPanel* makeCartPanel() = 0;
    // Once the page is built, before the cart is loaded.
    virtual void pageBuilt() {}
    // The stored lines into the cart, once, from `products`; the panel is redrawn after.
    virtual void loadCart(const QList<ProductModel>& products) = 0;
    // A card tapped or a code found.
    virtual void addToCart(const ProductModel& product) = 0;
    // What "Payment" refuses of the cart; "" when nothing.
    virtual QString paymentRefusal() const = 0;
    // The payment page of the edited record.
    virtual QWidget* paymentPage() = 0;

    QLabel* partyLabel() const { return m_rows.party; }
    const QList<ProductModel>* products() const;
    const ProductModel* productByKey(const QString& storeKey) const;

    AppContext& m_app;

private:
    void onProfileChanged();
    void build();
    void onProductsChanged();
    void applyFilter();

    Setup m_setup;
    ProviderWatch m_profileWatch;
    ProviderWatch m_productWatch;
    bool m_loaded = false;
    QString m_search;
    QString m_category;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_content = nullptr;
    saleheader::EditRows m_rows;
    TradeCartPanel* m_cartPanel = nullptr;
    CategoryPanel* m_categories = nullptr;
    ProductGrid* m_grid = nullptr;
};

} // namespace tq
