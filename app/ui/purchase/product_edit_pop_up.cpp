/*
 * Edits the prices and serial numbers of one purchase line on a private copy and hands the result
 * on in a signal. The constructor fills the fields from the line; serials then change only in
 * m_serials, and each change calls redrawSerials(), which rebuilds all the chips. Submitting
 * validates the four prices, gathers them with the serials into a LineEdit, emits it and closes.
 * Cancelling emits nothing, so the caller's line changes only if a receiver of the signal applies
 * the edit. The chip layout relies on width constants that must agree with the margins set in the
 * constructor.
 */
#include "ui/purchase/product_edit_pop_up.h"

#include "core/text.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "ui/shell/theme.h"
#include "ui/shell/text_widgets.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kSerialColumns = 3;
constexpr int kSerialSpacing = 8;
// The room inside the serial box: the dialog's 500 less its margins, the box's border and
// padding, and a scroll bar's width.
constexpr int kSerialRoom = 500 - 40 - 2 - 20 - 14;
// The room is 500 - 40 - 2 - 20 - 14 = 424. Two gaps of 8 leave 408, so a column is 136 pixels
// wide.
constexpr int kSerialColumnWidth =
    (kSerialRoom - (kSerialColumns - 1) * kSerialSpacing) / kSerialColumns;
// The cross beside a chip's number, with its spacing.
constexpr int kRemoveWidth = 26;

// A stored price as the field starts with it: an absent one reads as empty.
QString shownPrice(const QString& stored)
{
    return text::isEmptyOrNull(stored) ? QString() : stored;
}

// Makes a price field already holding the stored text, with the check that decides whether the
// form can be submitted.
FormField* priceField(const QString& label, const QString& hint, const QString& value,
                      Validator check)
{
    auto* field = new FormField(label, hint);
    field->setText(shownPrice(value));
    field->setValidator(std::move(check));
    return field;
}

} // namespace

// The line is only read here and no reference to it is kept. The overlay is kept by reference and
// must outlive the dialog. Either function in `checks` may be left empty; both are tested before
// they are called.
ProductEditPopUp::ProductEditPopUp(const ProductModel& line, Overlay& overlay, QWidget* parent,
                                   Checks checks)
    : QDialog(parent)
    , m_overlay(overlay)
    , m_checks(std::move(checks))
    , m_purchase(priceField(u"Prix d'achat"_s, u"Entrer le prix d'achat"_s,
                            line.productPurchasePrice, &PurchaseCart::purchasePriceError))
    , m_sale(priceField(u"Prix de vente"_s, u"Entrez le prix de vente"_s, line.productSalePrice,
                        &PurchaseCart::salePriceError))
    , m_dealer(priceField(u"Prix du marchand"_s, u"Entrez le prix du marchand"_s,
                          line.productDealerPrice, &PurchaseCart::optionalPriceError))
    , m_wholeSale(priceField(u"Prix de gros"_s, u"Entrez le prix en gros"_s,
                             line.productWholeSalePrice, &PurchaseCart::optionalPriceError))
    , m_switch(new QCheckBox)
    , m_serialPart(new QWidget)
    , m_serialEntry(new QLineEdit)
    , m_serialGrid(nullptr)
    , m_serials(line.serialNumber)
    , m_cancel(new QPushButton(u"Annuler"_s))
    , m_submit(new QPushButton(u"Soumettre"_s))
    , m_close(new QToolButton)
{
    setObjectName(u"productEditPopUp"_s);
    setWindowTitle(line.productName);
    // A price that reads may still take the line beyond what an amount can be.
    m_purchase->setValidator([this](const QString& text) {
        const QString error = PurchaseCart::purchasePriceError(text);
        if (!error.isEmpty() || !m_checks.priceRefusal)
            return error;
        return m_checks.priceRefusal(text);
    });
    setModal(true);
    // kSerialRoom is worked out from this width, from the side margins of 20 + 20 just below, and
    // from the serial box's 1 pixel border and its 10 + 10 padding. Changing one of them means
    // changing that sum.
    setFixedWidth(500);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(line.productName + u" ("_s + line.productStock + u')');
    title->setObjectName(u"editTitle"_s);
    // A product name may contain characters that look like markup; a label left to guess would
    // render them as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(theme::font(theme::manrope(), 17, QFont::Bold));
    m_close->setObjectName(u"editClose"_s);
    m_close->setIcon(theme::icon(theme::Glyph::Close, theme::textDark()));
    m_close->setAutoRaise(true);
    m_close->setToolTip(u"Fermer"_s);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(m_close, 0, Qt::AlignTop);
    layout->addLayout(titleRow);

    auto* prices = new QGridLayout;
    prices->setHorizontalSpacing(14);
    prices->setVerticalSpacing(6);
    prices->addWidget(m_purchase, 0, 0);
    prices->addWidget(m_sale, 0, 1);
    prices->addWidget(m_dealer, 1, 0);
    prices->addWidget(m_wholeSale, 1, 1);
    layout->addLayout(prices);

    auto* switchRow = new QHBoxLayout;
    auto* switchLabel = new QLabel(u"Ajouter un numéro de série? "_s);
    switchLabel->setFont(theme::font(theme::manrope(), 14, QFont::DemiBold));
    m_switch->setObjectName(u"serialSwitch"_s);
    switchRow->addWidget(switchLabel);
    switchRow->addWidget(m_switch);
    switchRow->addStretch(1);
    layout->addLayout(switchRow);

    auto* serialColumn = new QVBoxLayout(m_serialPart);
    serialColumn->setContentsMargins(0, 0, 0, 0);
    serialColumn->setSpacing(6);
    auto* entryLabel = new QLabel(u"Numéro de série"_s);
    entryLabel->setFont(theme::font(theme::manrope(), 13, QFont::DemiBold));
    m_serialEntry->setObjectName(u"serialEntry"_s);
    m_serialEntry->setPlaceholderText(u"Entrer le numéro de série"_s);
    m_serialEntry->setMinimumHeight(40);
    auto* listLabel = new QLabel(u"Numéros de série sélectionnés"_s);
    listLabel->setFont(theme::font(theme::manrope(), 13, QFont::DemiBold));
    auto* box = new QScrollArea;
    box->setObjectName(u"editSerialBox"_s);
    box->setFixedHeight(120);
    box->setWidgetResizable(true);
    // The selector names the box, so the border and background are not passed on to the widgets
    // inside it.
    box->setStyleSheet(u"QScrollArea#editSerialBox { border: 1px solid %1; border-radius: 8px; "
                       "background: %2; }"_s.arg(theme::border().name(), theme::card().name()));
    auto* inside = new QWidget;
    m_serialGrid = new QGridLayout(inside);
    m_serialGrid->setContentsMargins(10, 8, 10, 8);
    m_serialGrid->setHorizontalSpacing(kSerialSpacing);
    // Holds every column at its full width even when it is empty. Otherwise a chip spanning two
    // columns could get less room than redrawSerials() counted for it.
    for (int column = 0; column < kSerialColumns; ++column)
        m_serialGrid->setColumnMinimumWidth(column, kSerialColumnWidth);
    m_serialGrid->setVerticalSpacing(4);
    // Packs the chips into the top left corner; a few of them would otherwise spread over the
    // whole box.
    m_serialGrid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    box->setWidget(inside);
    serialColumn->addWidget(entryLabel);
    serialColumn->addWidget(m_serialEntry);
    serialColumn->addWidget(listLabel);
    serialColumn->addWidget(box);
    layout->addWidget(m_serialPart);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    m_cancel->setObjectName(u"editCancel"_s);
    m_cancel->setStyleSheet(
        u"QPushButton { background: %1; color: white; border: none; "
        "border-radius: 8px; font-weight: 600; }"_s.arg(theme::rgba(theme::danger())));
    m_submit->setObjectName(u"editSubmit"_s);
    m_submit->setProperty("primary", true);
    for (QPushButton* button : {m_cancel, m_submit}) {
        button->setMinimumHeight(42);
        button->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
        // Push buttons in a dialog react to Enter by default. Enter in the serial entry must only
        // add a number, not press one of these as well.
        button->setAutoDefault(false);
        buttons->addWidget(button, 1);
    }
    layout->addLayout(buttons);

    const bool hasSerials = !m_serials.isEmpty();
    // Set before the toggled handler is connected, so the visibility of the serial part has to be
    // set by hand on the next line.
    m_switch->setChecked(hasSerials);
    m_serialPart->setVisible(hasSerials);
    // Turned off, the entry goes and the list stays with the line.
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        m_serialPart->setVisible(on);
        if (on)
            m_serialEntry->setFocus();
    });
    connect(m_serialEntry, &QLineEdit::returnPressed, this, &ProductEditPopUp::onSerialSubmitted);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &ProductEditPopUp::onSubmitClicked);
    // Needs m_serialGrid, which is null until the box above has been built.
    redrawSerials();
    if (hasSerials)
        m_serialEntry->setFocus();
}

ProductEditPopUp::~ProductEditPopUp() = default;

QToolButton* ProductEditPopUp::removeButton(int index) const
{
    // Index `index` matches the same place in serials(); out of range gives null. The pointer is
    // good only until the next redraw, which replaces all the crosses.
    return index >= 0 && index < m_removeButtons.size() ? m_removeButtons.at(index) : nullptr;
}

void ProductEditPopUp::onSerialSubmitted()
{
    // Surrounding spaces are dropped, so " A12 " is listed as "A12", and an entry of spaces alone
    // counts as empty: it is cleared without an error.
    const QString serial = m_serialEntry->text().trimmed();
    m_serialEntry->setFocus();
    if (serial.isEmpty()) {
        m_serialEntry->clear();
        return;
    }
    // The held numbers are asked for at each Enter, so the check sees the cart as it is then.
    // Without that function the only list to compare with is this dialog's own.
    const QString error = PurchaseCart::serialError(
        m_serials, serial, m_checks.heldSerials ? m_checks.heldSerials() : QStringList());
    if (!error.isEmpty()) {
        // The refused text stays in the entry, where it can be corrected.
        m_overlay.showError(error);
        return;
    }
    m_serials.append(serial);
    m_serialEntry->clear();
    redrawSerials();
}

void ProductEditPopUp::onSubmitClicked()
{
    Form form{m_purchase, m_sale, m_dealer, m_wholeSale};
    // One failing price stops here: nothing is emitted and the dialog stays open.
    if (!form.validate())
        return;
    PurchaseCart::LineEdit edit;
    edit.purchasePrice = m_purchase->text();
    edit.salePrice = m_sale->text();
    edit.dealerPrice = m_dealer->text();
    edit.wholeSalePrice = m_wholeSale->text();
    // The list goes along whether or not the serial switch is on, since the switch only hides the
    // part.
    edit.serials = m_serials;
    // Emitted before accept(), so a directly connected receiver has handled the edit by the time
    // the dialog closes.
    Q_EMIT submitted(edit);
    accept();
}

void ProductEditPopUp::redrawSerials()
{
    // A cell's own cross may be what asked for the redraw: the cells go once it has returned.
    while (QLayoutItem* item = m_serialGrid->takeAt(0)) {
        // The old cell is hidden at once because its deletion waits for the event loop, and it
        // would otherwise still show among the new chips.
        if (QWidget* cell = item->widget()) {
            cell->hide();
            cell->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting that does not delete the widget it
        // held.
        delete item;
    }
    // These pointers belong to the cells just given up for deletion.
    m_removeButtons.clear();
    const QFont font = theme::font(theme::manrope(), 13);
    const QFontMetrics metrics(font);
    // Each chip spans the columns its number needs, on the next row when the row has no room
    // left; a number wider than the box wraps inside it. None is cut.
    int row = 0;
    int column = 0;
    for (int i = 0; i < m_serials.size(); ++i) {
        const QString shown = m_serials.at(i) + u',';
        // Measured with the font the label is given below; a different one would make the span
        // wrong.
        const int needed = metrics.horizontalAdvance(shown) + kRemoveWidth;
        int span = 1;
        // A number needing 176 pixels does not fit one column of 136, but fits two: 2 * 136 + 8 =
        // 280. The loop stops at three columns, however long the number is.
        while (span < kSerialColumns &&
               span * kSerialColumnWidth + (span - 1) * kSerialSpacing < needed)
            ++span;
        // After a chip of two columns, column is 2; another of two would end at 4, beyond 3, so it
        // starts the next row. At column 0 this is never true, so no row is left empty.
        if (column + span > kSerialColumns) {
            ++row;
            column = 0;
        }
        auto* cell = new QWidget;
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        auto* label = new FittedLabel(shown, font.pixelSize());
        label->setObjectName(u"serialChip"_s);
        label->setFont(font);
        label->yieldWidth();
        label->setToolTip(plaintext::toolTip(m_serials.at(i)));
        auto* remove = new QToolButton;
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setToolTip(u"Retirer"_s);
        remove->setIcon(theme::icon(theme::Glyph::Close, theme::danger(), 14));
        // The position is captured by value and holds only because each change rebuilds every
        // cell. With A, B and C listed, removing A makes B the first, and its new cross carries 0
        // instead of 1.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            m_serials.removeAt(i);
            redrawSerials();
        });
        line->addWidget(label, 1);
        line->addWidget(remove, 0, Qt::AlignTop);
        // Added in the order of m_serials, which is what lets removeButton() use the same index.
        m_removeButtons.append(remove);
        m_serialGrid->addWidget(cell, row, column, 1, span);
        // May reach 3, a full row; the next chip then moves down, as 3 plus any span exceeds the
        // column count.
        column += span;
    }
}

} // namespace tq
