#pragma once

#include "core/money.h"
#include "model/product_model.h"
#include "model/transaction_model.h"
#include "provider/provider.h"
#include "ui/sale/edit_screen.h"
#include "ui/sale/sale_adding.h"
#include "ui/sale/sale_cart.h"
#include "ui/sale/serial_picker.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace tq {

struct AppContext;
class CartPanel;

// How a stored sale is reopened, apart from any widget.
namespace saleedit {

// The note under the cart's headings: the lines are priced anew.
inline constexpr char16_t kPricesNote[] =
    u"Prix actuels du catalogue : les montants peuvent différer de la vente enregistrée.";

// The price level of the screen's grid, taps and codes: the stored customer type when it is a
// price level, otherwise "Détaillant" ("Guest" among them, which the sale price serves too).
QString level(const QString& customerType);
// The catalogue price of a rebuilt line: the first of "Détaillant" (sale price), "Marchand"
// (dealer price), "Grossiste" (wholesale price), "Fournisseur" (purchase price) and "Guest"
// (sale price) that the stored type contains, the sale price when it holds none of them; an
// empty wholesale or dealer price counts as 0. None when the catalogue's text is no price.
std::optional<Money> rebuiltPrice(const QString& customerType, const ProductModel& product);
// Where an edit screen shows the stored lines, given their product codes: `found` pairs the
// catalogue place of the first product of each line's code with the line's place, in the
// catalogue's order (stored order among the lines of one product); `gone` lists, in stored
// order, the lines whose code no product has.
struct StoredOrder {
    QList<QPair<int, int>> found;
    QList<int> gone;
};
StoredOrder storedOrder(const QStringList& lineCodes, const QList<ProductModel>& products);
// The stored lines again, each once: in the catalogue's order of the first product with its
// code, priced at today's price of the stored level (the price it was sold at when the
// catalogue has none), with its stored quantity, purchase price and serial numbers and the
// product's signed stock; then, in stored order, the lines whose product is gone, at the price
// they were sold at and with a stock of 0.
QList<AddToCartModel> rebuildLines(const SaleTransactionModel& stored,
                                   const QList<ProductModel>& products);
// The stored subtotal that the opening % fields are worked out on: the total less VAT and
// service charge, plus the discount.
Money storedSubtotal(const SaleTransactionModel& stored);
// What "Payment" hands on: the stored sale's customer, number, date and due with the edited
// lines and amounts; the total with all its decimals; the payment fields unset.
SaleTransactionModel editedSale(const SaleTransactionModel& stored, const SaleCart& cart);
// The amount already paid on the stored sale: its total less its due.
using editscreen::previousPaid;

} // namespace saleedit

// A stored sale reopened on screen (pushed by the sale list's "Modifier"): the sale screen's
// cart panel, category panel and product grid in their edit texts, the header with the
// stored date, due, customer, type and invoice number, and the cart rebuilt from the stored
// lines at today's prices. Nothing of it is stored: "Payment" opens a payment page that only
// works the amounts out. It works on its own copy of the sale.
class SaleEdit final : public EditScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaleEdit)

public:
    SaleEdit(AppContext& app, SaleTransactionModel saleTransaction, QWidget* parent = nullptr);
    ~SaleEdit() override;

    const SaleTransactionModel& storedSale() const { return m_stored; }
    QString level() const { return m_level; }

    const QList<AddToCartModel>& cart() const { return m_cart.lines(); }
    SaleCart& saleCart() { return m_cart; }
    CartPanel* cartPanel() const { return m_cartPanel; }
    QLabel* customerLabel() const { return partyLabel(); }
    SerialPicker* serialPicker() const { return m_adding.picker(); }

protected:
    TradeCartPanel* makeCartPanel() override;
    void pageBuilt() override;
    void loadCart(const QList<ProductModel>& products) override;
    void addToCart(const ProductModel& product) override { m_adding.add(product); }
    QString paymentRefusal() const override { return m_cart.paymentRefusal(); }
    QWidget* paymentPage() override;

private:
    SaleTransactionModel m_stored;
    SaleCart m_cart;
    QString m_level;
    SaleAdding m_adding; // after the cart and level it reads
    CartPanel* m_cartPanel = nullptr;
};

} // namespace tq
