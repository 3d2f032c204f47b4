#pragma once

#include "model/product_model.h"
#include "ui/sale/serial_picker.h"

#include <QPointer>
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace tq {

struct AppContext;
class CartPanel;
class SaleCart;

// How a sale screen puts a product into its cart at the screen's price level, a product sold
// by serial number through the serial picker. The counter's sale and the sale edit screen
// differ only by its kind.
class SaleAdding final {
    Q_DISABLE_COPY_MOVE(SaleAdding)

public:
    enum class Kind {
        // The stock is guarded; the picker offers every number with the line's chosen, and
        // wants one at least.
        Counter,
        // The stock is not guarded; the picker offers the numbers not on the line yet, none
        // chosen, in the edit texts.
        Edit,
    };

    // `level` and `cart` are the screen's own, read at each add; `code` gives the code field
    // the picker hands the focus back to.
    SaleAdding(QWidget& screen, AppContext& app, SaleCart& cart, const QString& level, Kind kind,
               std::function<QLineEdit*()> code);

    void setPanel(CartPanel* panel) { m_panel = panel; }
    void add(const ProductModel& product);
    void openPicker(const ProductModel& product);
    // The serial picker while one is open.
    SerialPicker* picker() const { return m_picker; }

private:
    void addSerials(const QString& storeKey, const QStringList& chosen);

    QWidget& m_screen;
    AppContext& m_app;
    SaleCart& m_cart;
    const QString& m_level;
    Kind m_kind;
    std::function<QLineEdit*()> m_code;
    CartPanel* m_panel = nullptr;
    QPointer<SerialPicker> m_picker;
};

} // namespace tq
