#include "ui/purchase/purchase.h"

#include "provider/provider_scope.h"
#include "routine/purchase_storing.h"
#include "routine/routine_factory.h"
#include "ui/purchase/product_edit_pop_up.h"
#include "ui/purchase/purchase_cart_panel.h"
#include "ui/sale/sale_header.h"
#include "ui/shell/app_context.h"
#include "ui/shell/theme.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kSupplierType = u"Fournisseur"_s;

TradeScreenSide purchaseSide()
{
    return {
        .objectName = u"purchase"_s,
        .counterKey = u"purchaseInvoiceCounter"_s,
        .counter = &PersonalInformationModel::purchaseInvoiceCounter,
        .paymentRoute = QStringView(Purchase::kPaymentRoute).toString(),
        .dateHint = u"L'achat porte la date et l'heure du paiement."_s,
        .dueCaption = u"Arriéré:"_s,
        .party = u"Supplier"_s,
        .partyNoun = u"fournisseur"_s,
        .partyBoxWidth = 260,
        .partyKind = kSupplierType,
        .sidebarEntry = SideBarEntry::Purchase,
        .grid = {.outOfStock = u"Out of stock"_s,
                 .pricePrefix = QString(),
                 .addProduct = u"Ajouter le produit"_s,
                 .purchasePrices = true},
    };
}

} // namespace

Purchase::Purchase(AppContext& app, QWidget* parent)
    : TradeScreen(app, purchaseSide(), parent)
{
    start();
}

ProductEditPopUp* Purchase::lineEditor() const
{
    return m_editor;
}

TradeCartPanel* Purchase::makeCartPanel()
{
    m_cartPanel = new PurchaseCartPanel(m_cart, m_app.overlay);
    connect(m_cartPanel, &PurchaseCartPanel::editRequested, this, &Purchase::onEditRequested);
    return m_cartPanel;
}

void Purchase::followCode()
{
    // The sale screen's code field, with the magnifier and the purchase screen's hint.
    QLineEdit* code = codeField();
    code->setPlaceholderText(u"Nom ou code ou catégorie"_s);
    if (!code->actions().isEmpty())
        code->actions().constFirst()->setIcon(
            theme::icon(theme::Glyph::Search, theme::textMuted()));
    connect(code, &QLineEdit::textChanged, this,
            [this](const QString& typed) { searchFor(typed); });
    // As on the sale screen, a scanned code is filtered once, on what the field holds when the
    // key events already queued are handled, not at each digit.
    saleheader::onCodeTyped(code, this, [this] { applyFilter(); });
}

QList<QWidget*> Purchase::tabsAfterCode() const
{
    return {m_cartPanel->discountPercentEntry()};
}

void Purchase::fillPartyBox(const QList<CustomerModel>& customers)
{
    // Each entry carries its supplier's store key, so a choice is exactly that supplier, and a
    // reload finds the choice again.
    const QString chosenKey = m_party.storeKey;
    const auto isSupplier = [](const CustomerModel& customer) {
        return customer.type == kSupplierType;
    };
    if (refillPartyBox(customers, isSupplier, chosenKey, QString(), false) < 0 &&
        !chosenKey.isEmpty()) {
        m_party = CustomerModel();
        showDue(u"0"_s);
    }
}

void Purchase::onSupplierChosen(int index)
{
    if (index < 0)
        return;
    const CustomerModel* found = partyWithKey(partyBox()->itemData(index).toString());
    if (!found)
        return;
    partyBox()->setCurrentIndex(index);
    m_party = *found;
    showDue(found->dueAmount);
}

void Purchase::addToCart(const ProductModel& product)
{
    m_cart.add(product);
    m_cartPanel->redraw();
}

void Purchase::onEditRequested(int row)
{
    if (row < 0 || row >= m_cart.lineCount())
        return;
    // Asked as the owner types: the catalogue and the cart as they stand then.
    ProductEditPopUp::Checks checks;
    const QString lineKey = m_cart.lines().at(row).storeKey;
    const auto rowNow = [this, row, lineKey] {
        return row < m_cart.lineCount() && m_cart.lines().at(row).storeKey == lineKey ? row : -1;
    };
    checks.priceRefusal = [this, rowNow](const QString& price) {
        return m_cart.priceRefusal(rowNow(), price);
    };
    checks.heldSerials = [this, rowNow] {
        const QList<ProductModel>* all = products();
        return m_cart.serialsHeldElsewhere(rowNow(), all ? *all : QList<ProductModel>());
    };
    auto* editor =
        new ProductEditPopUp(m_cart.lines().at(row), m_app.overlay, this, std::move(checks));
    editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor = editor;
    // The line is found again by its product: the cart cannot change under a modal dialog,
    // but the key keeps the edit on its line whatever happens.
    const QString key = m_cart.lines().at(row).storeKey;
    const QString code = m_cart.lines().at(row).productCode;
    connect(editor, &ProductEditPopUp::submitted, this,
            [this, row, key, code](const PurchaseCart::LineEdit& edit) {
                if (row >= m_cart.lineCount() || m_cart.lines().at(row).storeKey != key ||
                    m_cart.lines().at(row).productCode != code)
                    return;
                m_cart.applyEdit(row, edit);
                m_cartPanel->redraw();
            });
    connect(editor, &QDialog::finished, this, [this] {
        if (codeField())
            codeField()->setFocus();
    });
    editor->open();
}

QString Purchase::paymentRefusal() const
{
    const QList<ProductModel>* all = products();
    return m_cart.paymentRefusal(!m_party.storeKey.isEmpty(), all ? *all : QList<ProductModel>());
}

void Purchase::checkOut(const PersonalInformationModel& profile, const QString& date)
{
    // The booking a lost answer left pending stays with the till, whichever screen is open.
    handOn(m_cart.purchaseRecord(m_party, profile.purchaseInvoiceCounter, date),
           m_app.factory.keptPurchase(), &RoutineFactory::purchaseStoring, m_paymentHook);
}

} // namespace tq
