/*
 * Lays out the cart's rows, charge entries and total, and passes what is typed or clicked in them
 * to the SaleCart, which keeps the figures. A typed text goes to one of the cart's setters; a
 * non-empty string coming back is its refusal and is shown in the overlay. Typing is followed by
 * refreshTotals(), while the plus and minus buttons and Return in a quantity field go on to
 * redraw(). When a price or charge field is left, it is set again from the cart where its text no
 * longer stands, so the screen ends up showing what the cart kept.
 */
#include "ui/sale/cart_panel.h"

#include "ui/sale/sale_cart.h"
#include "ui/shell/overlay.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The column widths serve both the headings and the cells under them: a width changed for one
// alone would put the figures out of line. The name column has no width here, its cell stretching
// over what the others leave.
constexpr int kQuantityWidth = 112;
constexpr int kPriceWidth = 92;
// The smallest size a line's price and total are drawn at: a seven-digit price with its
// decimals still stands whole in its field there.
constexpr int kFigureFloorSize = 10;
constexpr int kActionWidth = 44;

// Sets two roles because labels draw their text with WindowText and line edits with Text. It
// starts from the widget's own palette, so its other colours stay.
void setColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QLabel* text(const QString& content, int size, QFont::Weight weight = QFont::Normal)
{
    return tradeCaption(content, size, weight);
}

// A small flat button that the mouse uses; the keyboard edits the fields themselves.
QPushButton* smallButton(const QString& tip)
{
    // Made without a parent: the layout of the row it is added to gives it one.
    auto* button = new QPushButton;
    button->setToolTip(tip);
    button->setFixedSize(28, 28);
    button->setFlat(true);
    // A click leaves the focus in the field being edited, so that field does not emit
    // editingFinished merely because a button was pressed.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* iconButton(theme::Glyph glyph, const QColor& colour, const QString& tip)
{
    QPushButton* button = smallButton(tip);
    button->setIcon(theme::icon(glyph, colour, 16));
    return button;
}

QLineEdit* numberEntry(const QString& objectName)
{
    auto* entry = new FittedLineEdit(kFigureFloorSize);
    // The field's padding leaves the figure room for seven digits and their decimals.
    entry->setStyleSheet(u"QLineEdit { padding: 4px 4px; }"_s);
    entry->setObjectName(objectName);
    entry->setPlaceholderText(u"0"_s);
    entry->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only a hint to on-screen keyboards: letters can still be typed or pasted, and it is the
    // cart's reading of the text that refuses them.
    entry->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    entry->setMinimumHeight(32);
    return entry;
}

// The marks beside the VAT and discount entries: "%", or X, O and F stacked.
QLabel* unitMark(const QString& mark)
{
    // "%" is one character and is drawn at 14. The stacked mark counts five, its three letters and
    // two line breaks, and drops to 9 so that its three lines stand beside one entry.
    auto* label = text(mark, mark.size() > 1 ? 9 : 14, QFont::Bold);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedWidth(18);
    setColour(label, theme::textMuted());
    return label;
}

} // namespace

// Widgets join the one vertical layout from top to bottom, so the order of the calls is the order
// on screen: note, lines, count, entries, total box, buttons. The row and total texts come from
// the virtual makeRow() and totalText(), whose versions here cannot be reached while the base is
// being constructed; the first redraw() therefore stands at the end of this body, once the entries
// exist as well.
CartPanel::CartPanel(SaleCart& cart, Overlay& overlay, QWidget* parent, const CartPanelTexts& texts)
    : TradeCartPanelOn(cart,
                       {
                           .objectName = u"cartPanel"_s,
                           .linesName = u"cartLines"_s,
                           .rowName = u"cartRow"_s,
                           .headings = {{u"Nom du produit"_s, 0},
                                        {texts.quantity, kQuantityWidth},
                                        {texts.price, kPriceWidth},
                                        {u"Total"_s, kLineTotalWidth},
                                        {u"Action"_s, kActionWidth}},
                           .cancelName = u"cancelSale"_s,
                           .paymentName = u"payment"_s,
                           .paymentText = texts.payment,
                       },
                       overlay, text(QString(), 14, QFont::DemiBold),
                       text(QString(), 18, QFont::Bold), parent)
    , m_texts(texts)
    , m_service(new QLineEdit)
    , m_vatPercent(numberEntry(u"vatPercent"_s))
    , m_vatAmount(numberEntry(u"vatAmount"_s))
    , m_discountPercent(numberEntry(u"discountPercent"_s))
    , m_discountAmount(numberEntry(u"discountAmount"_s))
{
    QVBoxLayout* layout = panelLayout();
    // Without a note no label is made at all, and noteLabel() stays null.
    if (!m_texts.note.isEmpty()) {
        m_note = text(m_texts.note, 12);
        m_note->setObjectName(u"cartNote"_s);
        m_note->setWordWrap(true);
        setColour(m_note, theme::danger());
        layout->addWidget(m_note);
    }
    addLines();

    layout->addWidget(countLabel());

    auto* entries = new QGridLayout;
    entries->setHorizontalSpacing(8);
    entries->setVerticalSpacing(8);
    // Column 0, the captions, takes the spare width. The others hold percent, its mark, amount and
    // its mark, which is why the service entry spans four columns to end level with the amounts.
    entries->setColumnStretch(0, 1);
    m_service->setObjectName(u"serviceCharge"_s);
    m_service->setText(u"0"_s);
    m_service->setPlaceholderText(m_texts.serviceHint);
    m_service->setAlignment(Qt::AlignCenter);
    m_service->setMinimumHeight(32);
    entries->addWidget(text(u"Service/Expédition"_s, 14), 0, 0);
    entries->addWidget(m_service, 0, 1, 1, 4);
    const auto addPair = [entries](int row, const QString& label, QLineEdit* percent,
                                   QLineEdit* amount) {
        entries->addWidget(text(label, 14), row, 0);
        entries->addWidget(percent, row, 1);
        entries->addWidget(unitMark(u"%"_s), row, 2);
        entries->addWidget(amount, row, 3);
        entries->addWidget(unitMark(u"X\nO\nF"_s), row, 4);
    };
    addPair(1, m_texts.vat, m_vatPercent, m_vatAmount);
    addPair(2, m_texts.discount, m_discountPercent, m_discountAmount);
    for (QLineEdit* entry : {m_vatPercent, m_vatAmount, m_discountPercent, m_discountAmount})
        entry->setFixedWidth(96);
    layout->addLayout(entries);

    auto* totalRow = new QFrame;
    totalRow->setObjectName(u"totalBox"_s);
    totalRow->setProperty("card", true);
    auto* totalLayout = new QHBoxLayout(totalRow);
    totalLayout->setContentsMargins(14, 8, 14, 8);
    totalLayout->addWidget(text(m_texts.total, 16, QFont::Bold));
    totalLayout->addStretch(1);
    totalLabel()->setObjectName(u"cartTotal"_s);
    setColour(totalLabel(), theme::primary());
    totalLayout->addWidget(totalLabel());
    layout->addWidget(totalRow);
    addButtons();

    // textEdited comes from the user's typing alone, not from setText(), so what the code writes
    // into a field is never sent back to the cart as a new entry. The totals are refreshed after a
    // refusal too, so they follow whatever the cart then holds.
    connect(m_service, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString error = m_cart.setServiceCharge(typed);
        if (!error.isEmpty())
            this->overlay().showError(error);
        refreshTotals();
    });
    // An entry left with a refused text shows again the amount the total bears.
    const auto keepAmount = [](QLineEdit* entry, Money kept) {
        // An emptied entry stays empty and shows its placeholder, rather than having a zero
        // written into it.
        if (entry->text().trimmed().isEmpty())
            return;
        // A text that cannot be read gives no amount, which also differs from the kept one, so it
        // is replaced as well. With 500 kept, a refused 900 turns back into 500, while a text that
        // reads as 500 stays as typed.
        if (SaleCart::parseEntry(entry->text()) != kept)
            entry->setText(SaleCart::priceText(kept));
    };
    // Unlike keepAmount, this asks only whether the rate can be read and does not compare it: the
    // kept figure is an amount, not a rate. The percentage written back is worked out from that
    // amount and the current subtotal.
    const auto keepRate = [this](QLineEdit* entry, Money kept) {
        if (!entry->text().trimmed().isEmpty() && !SaleCart::parseEntry(entry->text()))
            entry->setText(SaleCart::percentText(kept, m_cart.subtotal()));
    };
    connect(m_service, &QLineEdit::editingFinished, this,
            [this, keepAmount] { keepAmount(m_service, m_cart.serviceCharge()); });
    connect(m_vatAmount, &QLineEdit::editingFinished, this,
            [this, keepAmount] { keepAmount(m_vatAmount, m_cart.vat()); });
    connect(m_discountAmount, &QLineEdit::editingFinished, this,
            [this, keepAmount] { keepAmount(m_discountAmount, m_cart.discount()); });
    connect(m_vatPercent, &QLineEdit::editingFinished, this,
            [this, keepRate] { keepRate(m_vatPercent, m_cart.vat()); });
    connect(m_discountPercent, &QLineEdit::editingFinished, this,
            [this, keepRate] { keepRate(m_discountPercent, m_cart.discount()); });
    // The two VAT fields are two ways of entering one charge. Each has its own setter, so the cart
    // knows whether the text is a rate or an amount.
    pairEntries(
        m_vatPercent, m_vatAmount,
        [this](const QString& typed) { return m_cart.setVatPercent(typed); },
        [this](const QString& typed) { return m_cart.setVatAmount(typed); });
    pairDiscountEntries(m_discountPercent, m_discountAmount);

    chainTabs({m_service, m_vatPercent, m_vatAmount, m_discountPercent, m_discountAmount});
    redraw();
}

CartPanel::~CartPanel() = default;

// Builds the widgets of the cart line at `row`, which must be a valid index. The handlers capture
// that index and not the line itself, so they look the line up afresh when they run. A row is thus
// tied to a position: once lines are removed or reordered, it has to be made again before its
// controls are used.
CartPanel::Row CartPanel::makeRow(int row)
{
    const AddToCartModel& line = m_cart.lines().at(row);
    QHBoxLayout* layout = nullptr;
    QFrame* widget = newRow(&layout);
    Row controls;

    // A long name wraps onto as many lines as it needs at its size; the row grows with it.
    auto* name = new FittedLabel(line.product_name.value_or(QString()), 13);
    name->setFont(theme::font(theme::manrope(), 13, QFont::DemiBold));
    name->yieldWidth();
    controls.name = name;
    controls.name->setToolTip(plaintext::toolTip(controls.name->text()));
    const bool serialLine = m_cart.isSerialLine(row);
    // The name and its serial numbers go into one box, so that they fill a single stretching cell,
    // just as the name alone does on other lines.
    if (serialLine) {
        auto* nameBox = new QWidget;
        auto* nameLayout = new QVBoxLayout(nameBox);
        nameLayout->setContentsMargins(0, 0, 0, 0);
        nameLayout->setSpacing(0);
        QLabel* serials = text(m_cart.serialsOf(row).join(u", "_s), 11);
        serials->setObjectName(u"lineSerials"_s);
        setColour(serials, theme::textMuted());
        serials->setWordWrap(true);
        nameLayout->addWidget(controls.name);
        nameLayout->addWidget(serials);
        layout->addWidget(nameBox, 1);
    } else {
        layout->addWidget(controls.name, 1);
    }

    auto* quantityBox = new QWidget;
    quantityBox->setFixedWidth(kQuantityWidth);
    auto* quantityLayout = new QHBoxLayout(quantityBox);
    quantityLayout->setContentsMargins(0, 0, 0, 0);
    quantityLayout->setSpacing(2);
    // The icon fonts offer no minus sign of the plus sign's weight: a text one.
    controls.minus = smallButton(u"Moins"_s);
    controls.minus->setText(u"−"_s);
    controls.minus->setFont(theme::font(theme::manrope(), 16, QFont::Bold));
    controls.plus = iconButton(theme::Glyph::Add, theme::primary(), u"Plus"_s);
    quantityLayout->addWidget(controls.minus);
    // Here the count is a button, and minus, plus and count only emit serialLineRequested(row):
    // the cart is not touched, since a change of count means choosing serial numbers. `quantity`
    // stays null in this case and `serialQuantity` in the other, so test them before use. When the
    // picker is turned off, a serial line falls into the second branch and has a typed quantity.
    if (serialLine && m_texts.serialCountOpensPicker) {
        controls.serialQuantity = new QPushButton(QString::number(line.quantity));
        controls.serialQuantity->setObjectName(u"serialQuantity"_s);
        controls.serialQuantity->setToolTip(u"Numéros de série"_s);
        controls.serialQuantity->setMinimumHeight(28);
        quantityLayout->addWidget(controls.serialQuantity, 1);
        for (QPushButton* button : {controls.minus, controls.plus, controls.serialQuantity})
            connect(button, &QPushButton::clicked, this,
                    [this, row] { Q_EMIT serialLineRequested(row); });
    } else {
        controls.quantity = new QLineEdit(QString::number(line.quantity));
        controls.quantity->setObjectName(u"quantity"_s);
        controls.quantity->setAlignment(Qt::AlignCenter);
        controls.quantity->setMinimumHeight(28);
        quantityLayout->addWidget(controls.quantity, 1);
        QLineEdit* quantity = controls.quantity;
        // No result is read from minus(), so the panel is redrawn whatever became of the line.
        connect(controls.minus, &QPushButton::clicked, this, [this, row] {
            m_cart.minus(row);
            redraw();
        });
        connect(controls.plus, &QPushButton::clicked, this, [this, row] {
            QString error;
            // plus() gives the new quantity, shown as a toast, or nothing when it refuses, with
            // the reason in `error`. After a refusal the panel is not redrawn.
            if (const std::optional<qint64> now = m_cart.plus(row, &error)) {
                overlay().showToast(QString::number(*now));
                redraw();
            } else {
                overlay().showError(error);
            }
        });
        connect(quantity, &QLineEdit::textEdited, this, [this, row, quantity](const QString& t) {
            // The cart is told at each keystroke, before Return. A refused text is wiped, and
            // clear() does not emit textEdited, so the empty field is not sent to the cart as a
            // quantity. Only the totals are refreshed here, leaving the redraw to Return so that
            // it does not interrupt the typing.
            const QString error = m_cart.typeQuantity(row, t);
            if (!error.isEmpty()) {
                quantity->clear();
                overlay().showError(error);
            }
            refreshTotals();
        });
        // Return hands over the whole text once more as the final quantity, then redraws so that
        // the row shows what the cart made of it.
        connect(quantity, &QLineEdit::returnPressed, this, [this, row, quantity] {
            m_cart.submitQuantity(row, quantity->text());
            redraw();
        });
    }
    quantityLayout->addWidget(controls.plus);
    layout->addWidget(quantityBox);

    controls.price = new FittedLineEdit(kFigureFloorSize);
    // The line keeps its unit price in `sub_total`, the member read again when the field is left;
    // the total of the line has its own label further on.
    controls.price->setText(line.sub_total.toString());
    controls.price->setObjectName(u"price"_s);
    controls.price->setStyleSheet(u"QLineEdit { padding: 4px 4px; }"_s);
    controls.price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controls.price->setFixedWidth(kPriceWidth);
    controls.price->setMinimumHeight(28);
    QLineEdit* price = controls.price;
    // The typed text is left alone even when refused, so that it can be corrected in place.
    connect(price, &QLineEdit::textEdited, this, [this, row](const QString& typed) {
        const QString error = m_cart.setPrice(row, typed);
        if (!error.isEmpty())
            overlay().showError(error);
        refreshTotals();
    });
    // The field shows the price as the line keeps it once the cashier leaves it.
    connect(price, &QLineEdit::editingFinished, this, [this, row, price] {
        // The field can lose the focus because its line has just gone, and the signal then comes
        // with an index past the end: with two lines left, row 2 has no price to read.
        if (row < m_cart.lineCount())
            price->setText(m_cart.lines().at(row).sub_total.toString());
    });
    layout->addWidget(price);

    // Made empty: no figure is set here, and finishRow() receives the label together with the
    // remove button.
    controls.total = new FittedLabel(QString(), kFigureFloorSize);
    controls.total->setFont(theme::font(theme::manrope(), 13, QFont::DemiBold));
    controls.remove = iconButton(theme::Glyph::Delete, theme::danger(), u"Retirer"_s);
    finishRow(widget, layout, row, controls.total, controls.remove, kActionWidth);
    return controls;
}

// Read from the cart at each call, with nothing stored here, so it follows the latest change.
QString CartPanel::totalText() const
{
    return u"XOF "_s + m_cart.total().toString(Money::Format::OneDecimal);
}

} // namespace tq
