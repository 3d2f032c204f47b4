/*
 * Draws the purchase cart: one row of widgets for each line, a footer with the amount to pay, and
 * the two discount fields. The cart holds the state; the handlers here pass typed text to it and
 * show what it kept. Handlers hold a row number and not a line, so rows must be drawn again with
 * redraw() once lines are added, removed or edited. The texts given at construction decide the
 * captions, how many lines a name may take and whether a row offers the line editor.
 */
#include "ui/purchase/purchase_cart_panel.h"

#include "core/text.h"
#include "ui/purchase/purchase_cart.h"
#include "ui/shell/overlay.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"
#include "ui/shell/text_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The headings and the cells of each row share these widths, which keeps the columns aligned.
// Together they take 250 pixels beside the line total, and the name column gets what is left.
constexpr int kQuantityWidth = 70;
constexpr int kUnitWidth = 70;
constexpr int kPriceWidth = 70;
constexpr int kActionWidth = 40;

QLabel* caption(const QString& content, int size, QFont::Weight weight = QFont::Normal,
                const QColor& colour = theme::textDark())
{
    return tradeCaption(content, size, weight, colour);
}

QPushButton* glyphButton(theme::Glyph glyph, const QColor& colour, const QString& tip)
{
    auto* button = new QPushButton;
    button->setIcon(theme::icon(glyph, colour, 16));
    button->setToolTip(tip);
    button->setFixedSize(26, 26);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Without focus, a click on the button leaves the cursor in the field being typed in, and the
    // button stays out of the tab order.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLineEdit* discountEntry(const QString& objectName)
{
    auto* entry = new QLineEdit;
    entry->setObjectName(objectName);
    entry->setPlaceholderText(u"0"_s);
    entry->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This only suggests a keyboard to an input method; it filters nothing, so the cart must cope
    // with any text typed here.
    entry->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    entry->setFixedSize(104, 32);
    return entry;
}

// A name wrapped on up to `lines` lines, the last cut with "…" (a label held to a height
// would clip the lines above and below its middle); its tool tip is whole.
QLabel* wrappedName(const QString& name, int lines)
{
    const QFont font = theme::font(theme::manrope(), 13, QFont::DemiBold);
    auto* label = new FittedLabel(name, font.pixelSize());
    label->setFont(font);
    label->setMaxLines(lines);
    label->yieldWidth();
    return label;
}

// Shown as stored; an absent value reads as nothing.
QString stored(const QString& value)
{
    return text::isEmptyOrNull(value) ? QString() : value;
}

} // namespace

// The base class is built before the members whatever the order written, so its headings read
// `texts` before it is moved into m_texts. Code in the body must use m_texts, as `texts` has been
// moved from by then.
PurchaseCartPanel::PurchaseCartPanel(PurchaseCart& cart, Overlay& overlay, QWidget* parent,
                                     PurchaseCartPanelTexts texts)
    : TradeCartPanelOn(cart,
                       {
                           .objectName = u"purchaseCartPanel"_s,
                           .linesName = u"purchaseCartLines"_s,
                           .rowName = u"purchaseCartRow"_s,
                           .headings = {{texts.name, 0},
                                        {u"Quantité"_s, kQuantityWidth},
                                        {u"Unité"_s, kUnitWidth},
                                        {texts.price, kPriceWidth},
                                        {u"Total"_s, kLineTotalWidth},
                                        {u"Action"_s, kActionWidth}},
                           .cancelName = u"cancelPurchase"_s,
                           .paymentName = u"purchasePayment"_s,
                           .paymentText = u"Paiement"_s,
                       },
                       overlay, caption(QString(), 14, QFont::DemiBold),
                       caption(QString(), 18, QFont::Bold, theme::primary()), parent)
    , m_texts(std::move(texts))
    , m_discountPercent(discountEntry(u"discountPercent"_s))
    , m_discountAmount(discountEntry(u"discountAmount"_s))
{
    QVBoxLayout* layout = panelLayout();
    // The panel is stacked in the order of these calls: lines, footer, discount row, buttons.
    addLines();

    auto* footer = new QFrame;
    footer->setObjectName(u"purchaseTotalBox"_s);
    footer->setProperty("card", true);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(14, 8, 14, 8);
    countLabel()->setObjectName(u"purchaseCount"_s);
    footerLayout->addWidget(countLabel());
    footerLayout->addStretch(1);
    footerLayout->addWidget(caption(m_texts.total, 16, QFont::Bold));
    footerLayout->addSpacing(12);
    totalLabel()->setObjectName(u"purchaseTotal"_s);
    footerLayout->addWidget(totalLabel());
    layout->addWidget(footer);

    auto* discount = new QHBoxLayout;
    discount->setSpacing(8);
    // The stretch gives the caption the spare width and pushes the two fields to the right edge.
    discount->addWidget(caption(m_texts.discount, 14), 1);
    discount->addWidget(m_discountPercent);
    discount->addWidget(caption(u"%"_s, 14, QFont::Bold, theme::textMuted()));
    discount->addWidget(m_discountAmount);
    // The currency of the amount field, on one line: it keeps its width when the row is narrow.
    QLabel* xof = caption(u"XOF"_s, 12, QFont::Bold, theme::textMuted());
    xof->setObjectName(u"discountCurrency"_s);
    xof->setAlignment(Qt::AlignCenter);
    xof->setMinimumWidth(xof->sizeHint().width());
    xof->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    discount->addWidget(xof);
    layout->addLayout(discount);

    addButtons();

    pairDiscountEntries(m_discountPercent, m_discountAmount);
    // Purchase puts the percentage field after the code field in the tab order; from there this
    // chain leads on to the amount.
    chainTabs({m_discountPercent, m_discountAmount});
    // Drawing comes last: makeRow() and totalText() read m_texts, which is not set while the base
    // class is being built, and a virtual call made there would not reach this class.
    redraw();
}

PurchaseCartPanel::~PurchaseCartPanel() = default;

PurchaseCartPanel::Row PurchaseCartPanel::makeRow(int row)
{
    // This reference serves only while the row is built. The handlers below look the line up again
    // by its number, since a change to the list can leave a reference dangling.
    const ProductModel& line = m_cart.lines().at(row);
    QHBoxLayout* layout = nullptr;
    QFrame* widget = newRow(&layout);
    Row controls;

    auto* nameBox = new QWidget;
    auto* nameLayout = new QVBoxLayout(nameBox);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(0);
    if (m_texts.nameLines > 1) {
        controls.name = wrappedName(line.productName, m_texts.nameLines);
    } else {
        controls.name = new ElidedLabel(line.productName);
        controls.name->setFont(theme::font(theme::manrope(), 13, QFont::DemiBold));
    }
    // Qt shows a tool tip that looks like markup as rich text, so stored text goes through
    // plaintext::toolTip().
    controls.name->setToolTip(plaintext::toolTip(line.productName));
    // Elided, the name gives the fixed columns their room.
    controls.name->setMinimumWidth(60);
    nameLayout->addWidget(controls.name);
    if (m_texts.lineEditor) {
        auto* editRow = new QHBoxLayout;
        editRow->setSpacing(2);
        QLabel* editCaption =
            caption(u"Éditer/ Ajouter la série:"_s, 11, QFont::Normal, theme::textMuted());
        controls.edit = glyphButton(theme::Glyph::Edit, theme::primary(), u"Éditer la ligne"_s);
        controls.edit->setObjectName(u"editLine"_s);
        editRow->addWidget(editCaption);
        editRow->addWidget(controls.edit);
        editRow->addStretch(1);
        nameLayout->addLayout(editRow);
        // Only the row number is sent; Purchase::onEditRequested() checks that it is still in
        // range before it opens the editor.
        connect(controls.edit, &QPushButton::clicked, this,
                [this, row] { Q_EMIT editRequested(row); });
    }
    if (!line.serialNumber.isEmpty()) {
        auto* serials = new ElidedLabel(line.serialNumber.join(u", "_s));
        serials->setFont(theme::font(theme::manrope(), 11));
        serials->setToolTip(plaintext::toolTip(serials->text()));
        serials->setMinimumWidth(60);
        // The palette is a copy, so the muted colour has no effect until it is set back on the
        // label.
        QPalette muted = serials->palette();
        muted.setColor(QPalette::WindowText, theme::textMuted());
        serials->setPalette(muted);
        serials->setObjectName(u"lineSerials"_s);
        nameLayout->addWidget(serials);
    }
    layout->addWidget(nameBox, 1);

    controls.quantity = new QLineEdit(line.productStock);
    controls.quantity->setObjectName(u"quantity"_s);
    controls.quantity->setAlignment(Qt::AlignCenter);
    controls.quantity->setFixedSize(kQuantityWidth, 30);
    // Zero digits must be allowed: the field can then be cleared before a new number is typed, and
    // Qt still emits editingFinished for it, which a text the validator rejects would hold back.
    // The largest entry is 999999. The field owns the validator.
    controls.quantity->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,6}"_s), controls.quantity));
    QLineEdit* quantity = controls.quantity;
    // A quantity whose line or cart total would pass the bound is refused: the line keeps its own.
    connect(quantity, &QLineEdit::textEdited, this, [this, row, quantity](const QString& typed) {
        // textEdited fires for the user's typing and not for setText(), so putting the old
        // quantity back below does not call this again. An emptied field is left empty although
        // the cart stores "1": going from 12 to 5 passes through "", which stores 1, and then "5",
        // which stores 5.
        const QString refusal = m_cart.setQuantity(row, typed);
        if (!refusal.isEmpty()) {
            quantity->setText(m_cart.lines().at(row).productStock);
            overlay().showError(refusal);
        }
        // Runs after a refusal too, so the totals go with the quantity the line kept.
        refreshTotals();
    });
    connect(quantity, &QLineEdit::returnPressed, this, [this, row, quantity] {
        const QString refusal = m_cart.setQuantity(row, quantity->text());
        if (!refusal.isEmpty())
            overlay().showError(refusal);
        // Redrawing shows the stored quantity whether or not it was refused, which is why the
        // field is not reset here as it is while typing.
        redraw();
    });
    // Left emptied, the field shows the quantity the line keeps.
    connect(quantity, &QLineEdit::editingFinished, this, [this, row, quantity] {
        // The field can lose focus after its line has gone. With the last of three lines removed,
        // row 2 is no longer below a count of 2, and reading it would run past the end of the
        // list.
        if (row < m_cart.lineCount())
            quantity->setText(m_cart.lines().at(row).productStock);
    });
    layout->addWidget(quantity);

    controls.unit = new ElidedLabel(stored(line.productUnit));
    controls.unit->setFont(theme::font(theme::manrope(), 12));
    // An elided label takes what room is left: this one keeps its column.
    controls.unit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    controls.unit->setFixedWidth(kUnitWidth);
    controls.unit->setAlignment(Qt::AlignCenter);
    controls.unit->setToolTip(plaintext::toolTip(controls.unit->text()));
    layout->addWidget(controls.unit);

    // The price is shown as its stored text and cannot be edited in the row; a new one arrives
    // through the line editor.
    controls.price = caption(line.productPurchasePrice, 13);
    controls.price->setObjectName(u"linePrice"_s);
    controls.price->setFixedWidth(kPriceWidth);
    controls.price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(controls.price);

    // Left empty here, since the amount changes with the quantity while the row stays; the label
    // is handed back in `controls` so it can be filled later.
    controls.total = caption(QString(), 13, QFont::DemiBold);

    controls.remove = glyphButton(theme::Glyph::Close, theme::danger(), u"Retirer"_s);
    controls.remove->setObjectName(u"removeLine"_s);
    // Nothing is connected to the remove button in this method; it goes to finishRow() together
    // with the row number.
    finishRow(widget, layout, row, controls.total, controls.remove, kActionWidth);
    return controls;
}

QString PurchaseCartPanel::totalText() const
{
    // Shows what is left after the discount and not the sum of the lines: 2000 less a discount of
    // 200 reads as the prefix and 1800.
    return m_texts.totalPrefix + m_cart.toPay().toString(Money::Format::Shortest);
}

} // namespace tq
