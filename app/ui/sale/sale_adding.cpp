/*
 * Takes a product from a tap or a code to a cart line. add() settles the price first, then either
 * changes the cart at once or, for a product with serial numbers, opens the picker, whose
 * submitted signal leads to addSerials(). The kind decides which cart call runs and what the
 * picker offers. The cart answers with a text: a non-empty one is shown as an error, an empty one
 * leads to a redraw of the panel, so setPanel() must come before the first add.
 */
#include "ui/sale/sale_adding.h"

#include "provider/provider_scope.h"
#include "ui/sale/cart_panel.h"
#include "ui/sale/sale_cart.h"
#include "ui/sale/sale_header.h"
#include "ui/sale/sale_pricing.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

SerialPickerTexts editTexts()
{
    SerialPickerTexts texts;
    texts.title = u"Select Serial Number"_s;
    texts.search = u"Search Serial Number"_s;
    texts.available = u"Serial Numbers"_s;
    texts.selected = u"Selected Serial Numbers"_s;
    return texts;
}

} // namespace

// The screen, app, cart and level are held as references and must outlive this object. A changed
// level counts from the next add with no call here.
SaleAdding::SaleAdding(QWidget& screen, AppContext& app, SaleCart& cart, const QString& level,
                       Kind kind, std::function<QLineEdit*()> code)
    : m_screen(screen)
    , m_app(app)
    , m_cart(cart)
    , m_level(level)
    , m_kind(kind)
    , m_code(std::move(code))
{
}

void SaleAdding::add(const ProductModel& product)
{
    const std::optional<Money> price = salepricing::unitPrice(m_level, product);
    if (!price) {
        m_app.overlay.showError(u"Prix invalide"_s);
        return;
    }
    if (!product.serialNumber.isEmpty()) {
        openPicker(product);
        return;
    }
    const QString error = m_kind == Kind::Counter ? m_cart.addOne(product, *price)
                                                  : m_cart.addOneUnchecked(product, *price);
    if (!error.isEmpty()) {
        m_app.overlay.showError(error);
        return;
    }
    m_panel->redraw();
}

void SaleAdding::openPicker(const ProductModel& product)
{
    // The row is -1 for a product not in the cart yet, and serialsOf() must not be asked for that
    // row.
    const int row = m_cart.lineOf(product.productCode);
    const QStringList onLine = row >= 0 ? m_cart.serialsOf(row) : QStringList();
    SerialPicker* picker = nullptr;
    // The two offers match the two ways of storing. With A, B, C in stock and A on the line, the
    // counter shows all three with A chosen, as submitSerials() replaces the list; the edit shows
    // B and C, as appendSerials() keeps A.
    if (m_kind == Kind::Counter) {
        picker = new SerialPicker(product.serialNumber, onLine, &m_screen);
    } else {
        // The numbers already on the product's line are not offered again.
        QStringList offered;
        for (const QString& serial : product.serialNumber) {
            if (!onLine.contains(serial))
                offered.append(serial);
        }
        picker = new SerialPicker(offered, {}, &m_screen, editTexts());
    }
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = picker;
    // The key is captured, not the product, because the reference may be gone when the picker is
    // submitted.
    const QString key = product.storeKey;
    QObject::connect(picker, &SerialPicker::submitted, &m_screen,
                     [this, key](const QStringList& chosen) { addSerials(key, chosen); });
    QObject::connect(picker, &SerialPicker::notFound, &m_screen,
                     [this] { m_app.overlay.showError(u"Pas trouvé"_s); });
    QObject::connect(picker, &QDialog::finished, &m_screen, [this] {
        if (QLineEdit* code = m_code())
            code->setFocus();
    });
    picker->open();
}

void SaleAdding::addSerials(const QString& storeKey, const QStringList& chosen)
{
    // Returning before accept() leaves the picker open for another try. On the edit screen an
    // empty choice goes on to the cart.
    if (m_kind == Kind::Counter && chosen.isEmpty()) {
        m_app.overlay.showError(QStringView(salecart::kPickSerial).toString());
        return;
    }
    if (m_picker)
        m_picker->accept();
    // The product and its price are read again, since either may have changed while the picker was
    // open.
    const ProductModel* found =
        saleheader::productWithKey(m_app.providers.productProvider, storeKey);
    const std::optional<Money> price =
        found ? salepricing::unitPrice(m_level, *found) : std::nullopt;
    if (!found || !price) {
        m_app.overlay.showError(u"Prix invalide"_s);
        return;
    }
    const QString error = m_kind == Kind::Counter ? m_cart.submitSerials(*found, *price, chosen)
                                                  : m_cart.appendSerials(*found, *price, chosen);
    if (!error.isEmpty()) {
        m_app.overlay.showError(error);
        return;
    }
    m_panel->redraw();
}

} // namespace tq
