/*
 * Runs the counter sale on top of the shared trade frame, holding a customer, a price level and a
 * cart that change together. Choosing a customer takes the level from the customer's type, while
 * choosing a level by hand goes back to the walk-in customer. A change of level empties the cart,
 * because its lines were added under the old one. At checkout the cart, the customer, the
 * profile's invoice counter and the date are joined into one record and handed on to payment.
 */
#include "ui/sale/pos_sale.h"

#include "provider/provider_scope.h"
#include "routine/routine_factory.h"
#include "routine/sale_storing.h"
#include "ui/sale/cart_panel.h"
#include "ui/sale/sale_header.h"
#include "ui/sale/sale_pricing.h"
#include "ui/sale/serial_picker.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/theme.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kWalkIn = u"Indéfini"_s;

QStringList levels()
{
    return {QStringView(salepricing::kRetail).toString(),
            QStringView(salepricing::kWholesale).toString(),
            QStringView(salepricing::kDealer).toString()};
}

TradeScreenSide saleSide()
{
    // The counter is named twice, by its key and by a pointer to the data member; both must stand
    // for the counter that checkOut reads from the profile.
    return {
        .objectName = u"posSale"_s,
        .counterKey = u"saleInvoiceCounter"_s,
        .counter = &PersonalInformationModel::saleInvoiceCounter,
        .paymentRoute = QStringView(PosSale::kPaymentRoute).toString(),
        .dateHint = u"La vente porte la date et l'heure du paiement."_s,
        .dueCaption = u"Impayé:"_s,
        .party = u"Customer"_s,
        .partyNoun = u"client"_s,
        .partyBoxWidth = 240,
        .partyKind = u"Acheteur"_s,
        .sidebarEntry = SideBarEntry::PointOfSale,
        .grid = {},
        .focusWhenShown = true,
    };
}

} // namespace

// The store key is left unset, and that empty key is what marks this customer: fillPartyBox and
// onCustomerChosen both test for it.
CustomerModel PosSale::walkInCustomer(const QString& picture)
{
    CustomerModel walkIn;
    walkIn.customerName = kWalkIn;
    walkIn.phoneNumber = u"00"_s;
    walkIn.type = QStringView(salepricing::kRetail).toString();
    walkIn.profilePicture = picture;
    walkIn.emailAddress = kWalkIn;
    walkIn.customerAddress = kWalkIn;
    walkIn.dueAmount = u"0"_s;
    walkIn.openingBalance = u"0"_s;
    walkIn.remainedBalance = u"0"_s;
    return walkIn;
}

PosSale::PosSale(AppContext& app, QWidget* parent)
    : TradeScreen(app, saleSide(), parent)
    , m_level(QStringView(salepricing::kRetail).toString())
    , m_adding(*this, app, m_cart, m_level, SaleAdding::Kind::Counter,
               [this] { return codeField(); })
{
    m_party = walkInCustomer(defaultProfilePicture());
    // Called here and not from the base constructor, where virtual calls would not yet reach this
    // class's overrides.
    start();
}

TradeCartPanel* PosSale::makeCartPanel()
{
    m_cartPanel = new CartPanel(m_cart, m_app.overlay);
    m_adding.setPanel(m_cartPanel);
    connect(m_cartPanel, &CartPanel::serialLineRequested, this, &PosSale::onSerialLineRequested);
    return m_cartPanel;
}

void PosSale::addRowCards(QHBoxLayout* row)
{
    m_levelBox = new QComboBox;
    m_levelBox->setObjectName(u"levelBox"_s);
    m_levelBox->addItems(levels());
    m_levelBox->setCurrentText(m_level);
    m_levelBox->setMinimumHeight(34);
    m_levelBox->setMinimumWidth(140);
    guardWheel(m_levelBox);
    // activated comes only from the user's own choice, so the setCurrentText in setLevel does not
    // lead back into onLevelChosen and drop the customer.
    connect(m_levelBox, &QComboBox::activated, this,
            [this](int index) { onLevelChosen(m_levelBox->itemText(index)); });
    QLabel* caption = saleheader::label(u"Niveau de prix:"_s, 14);
    row->addWidget(saleheader::card({caption, m_levelBox}));
}

void PosSale::followCode()
{
    saleheader::onCodeTyped(codeField(), this, [this] {
        searchFor(codeField()->text());
        applyFilter();
    });
}

// Needs makeCartPanel and addRowCards to have run, since both pointers are null until then and the
// panel is dereferenced.
QList<QWidget*> PosSale::tabsAfterCode() const
{
    return {m_levelBox, m_cartPanel->serviceEntry()};
}

// After a level is picked by hand the box stands at -1, and a reload has to leave it blank rather
// than bring an entry back.
void PosSale::fillPartyBox(const QList<CustomerModel>& customers)
{
    // The chosen entry is found again by its key, so a reload keeps the choice in sight; the
    // first fill shows the walk-in customer.
    const bool shown = partyBox()->currentIndex() >= 0 || !m_customersFilled;
    m_customersFilled = true;
    const QString chosenKey = shown ? m_party.storeKey : QString();
    const auto isCustomer = [](const CustomerModel& customer) {
        return customer.type != u"Fournisseur"_s;
    };
    // An empty key can mean the walk-in customer or a blank box; the last argument tells the two
    // apart.
    const int chosen =
        refillPartyBox(customers, isCustomer, chosenKey, kWalkIn, shown && chosenKey.isEmpty());
    // A chosen customer that is no longer stored: the sale falls back to the walk-in one.
    if (chosen < 0 && !m_party.storeKey.isEmpty()) {
        m_party = walkInCustomer(defaultProfilePicture());
        showDue(u"0"_s);
    }
}

// Going from one customer to another of the same level keeps the cart; only a different level
// empties it.
void PosSale::onCustomerChosen(int index)
{
    if (index < 0)
        return;
    partyBox()->setCurrentIndex(index);
    const QString key = partyBox()->itemData(index).toString();
    CustomerModel chosen = m_party;
    if (key.isEmpty()) {
        chosen = walkInCustomer(defaultProfilePicture());
    } else {
        // An unknown key leaves the party, the shown due, the level and the cart as they were.
        const CustomerModel* found = partyWithKey(key);
        if (!found)
            return;
        chosen = *found;
    }
    m_party = chosen;
    showDue(key.isEmpty() ? u"0"_s : chosen.dueAmount);
    const QString level = salepricing::effectiveLevel(chosen.type);
    if (level != m_level) {
        setLevel(level);
        emptyCart();
    }
}

// There is no comparison with the current level, so picking the same one again also empties the
// cart and drops the customer.
void PosSale::onLevelChosen(const QString& level)
{
    setLevel(level);
    emptyCart();
    // The drop-down shows no customer now: the sale bears none but the walk-in customer.
    m_party = walkInCustomer(defaultProfilePicture());
    partyBox()->setCurrentIndex(-1);
    showDue(u"0"_s);
}

// The level is stored before applyFilter runs, because filterLevel() answers with m_level.
void PosSale::setLevel(const QString& level)
{
    m_level = level;
    m_levelBox->setCurrentText(level);
    applyFilter();
}

void PosSale::emptyCart()
{
    m_cart.clear();
    m_cartPanel->redraw();
}

void PosSale::onSerialLineRequested(int row)
{
    if (row < 0 || row >= m_cart.lineCount())
        return;
    const AddToCartModel& line = m_cart.lines().at(row);
    // The line holds only the product's key, and the product may have left the list since the line
    // was added.
    const ProductModel* product = productByKey(line.storeKey);
    if (!product) {
        m_app.overlay.showError(u"Pas trouvé"_s);
        return;
    }
    m_adding.openPicker(*product);
}

QString PosSale::paymentRefusal() const
{
    return m_cart.paymentRefusal();
}

void PosSale::checkOut(const PersonalInformationModel& profile, const QString& date)
{
    // The booking a lost answer left pending stays with the till, whichever screen is open.
    handOn(m_cart.saleRecord(m_party, profile.saleInvoiceCounter, date), m_app.factory.keptSale(),
           &RoutineFactory::saleStoring, m_paymentHook);
}

} // namespace tq
