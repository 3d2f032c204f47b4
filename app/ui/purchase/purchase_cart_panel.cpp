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
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kQuantityWidth = 70;
constexpr int kUnitWidth = 70;
constexpr int kPriceWidth = 70;
constexpr int kTotalWidth = 84;
constexpr int kActionWidth = 40;

QLabel* caption(const QString& content, int size, QFont::Weight weight = QFont::Normal,
                const QColor& colour = theme::textDark())
{
    auto* label = new QLabel(content);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::font(theme::manrope(), size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QPushButton* glyphButton(theme::Glyph glyph, const QColor& colour, const QString& tip)
{
    auto* button = new QPushButton;
    button->setIcon(theme::icon(glyph, colour, 16));
    button->setToolTip(tip);
    button->setFixedSize(26, 26);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLineEdit* discountEntry(const QString& objectName)
{
    auto* entry = new QLineEdit;
    entry->setObjectName(objectName);
    entry->setPlaceholderText(u"0"_s);
    entry->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    entry->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    entry->setFixedSize(104, 32);
    return entry;
}

// A name wrapped on up to `lines` lines; a longer one is clipped, and its tool tip is whole.
QLabel* wrappedName(const QString& name, int lines)
{
    const QFont font = theme::font(theme::manrope(), 13, QFont::DemiBold);
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    label->setMaximumHeight(QFontMetrics(font).lineSpacing() * lines + 2);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setText(name);
    return label;
}

// Shown as stored; an absent value reads as nothing.
QString stored(const QString& value)
{
    return text::isEmptyOrNull(value) ? QString() : value;
}

} // namespace

PurchaseCartPanel::PurchaseCartPanel(PurchaseCart& cart, Overlay& overlay, QWidget* parent,
                                     PurchaseCartPanelTexts texts)
    : QFrame(parent)
    , m_cart(cart)
    , m_overlay(overlay)
    , m_texts(std::move(texts))
    , m_lines(new QWidget)
    , m_linesLayout(new QVBoxLayout(m_lines))
    , m_emptyHint(caption(u"Le panier est vide : touchez un produit ou scannez son code."_s, 13,
                          QFont::Normal, theme::textMuted()))
    , m_count(caption(QString(), 14, QFont::DemiBold))
    , m_total(caption(QString(), 18, QFont::Bold, theme::primary()))
    , m_discountPercent(discountEntry(u"discountPercent"_s))
    , m_discountAmount(discountEntry(u"discountAmount"_s))
    , m_cancel(new QPushButton(u"Annuler"_s))
    , m_payment(new QPushButton(u"Paiement"_s))
{
    setObjectName(u"purchaseCartPanel"_s);
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    const QList<QPair<QString, int>> headings = {
        {m_texts.name, 0},         {u"Quantité"_s, kQuantityWidth},
        {u"Unité"_s, kUnitWidth},  {m_texts.price, kPriceWidth},
        {u"Total"_s, kTotalWidth}, {u"Action"_s, kActionWidth},
    };
    for (const auto& [title, width] : headings) {
        QLabel* label = caption(title, 13, QFont::Bold, theme::textMuted());
        if (width > 0)
            label->setFixedWidth(width);
        label->setAlignment(width > 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        header->addWidget(label, width > 0 ? 0 : 1);
    }
    layout->addLayout(header);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setProperty("divider", true);
    layout->addWidget(rule);

    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(4);
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setMinimumHeight(80);
    m_linesLayout->addWidget(m_emptyHint);
    m_linesLayout->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"purchaseCartLines"_s);
    scroll->setWidget(m_lines);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(200);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    m_lines->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    auto* footer = new QFrame;
    footer->setObjectName(u"purchaseTotalBox"_s);
    footer->setProperty("card", true);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(14, 8, 14, 8);
    m_count->setObjectName(u"purchaseCount"_s);
    footerLayout->addWidget(m_count);
    footerLayout->addStretch(1);
    footerLayout->addWidget(caption(m_texts.total, 16, QFont::Bold));
    footerLayout->addSpacing(12);
    m_total->setObjectName(u"purchaseTotal"_s);
    footerLayout->addWidget(m_total);
    layout->addWidget(footer);

    auto* discount = new QHBoxLayout;
    discount->setSpacing(8);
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

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel->setObjectName(u"cancelPurchase"_s);
    m_cancel->setStyleSheet(
        u"QPushButton { background: %1; color: white; border: none; "
        "border-radius: 8px; font-weight: 600; }"_s.arg(theme::rgba(theme::danger())));
    m_payment->setObjectName(u"purchasePayment"_s);
    m_payment->setProperty("primary", true);
    for (QPushButton* button : {m_cancel, m_payment}) {
        button->setMinimumHeight(44);
        button->setFont(theme::font(theme::manrope(), 16, QFont::Bold));
        button->setAutoDefault(true);
        buttons->addWidget(button, 1);
    }
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &PurchaseCartPanel::cancelRequested);
    connect(m_payment, &QPushButton::clicked, this, &PurchaseCartPanel::paymentRequested);
    connect(m_discountPercent, &QLineEdit::textEdited, this, [this] { onDiscountEdited(true); });
    connect(m_discountAmount, &QLineEdit::textEdited, this, [this] { onDiscountEdited(false); });
    setTabOrder(m_discountPercent, m_discountAmount);
    setTabOrder(m_discountAmount, m_payment);
    setTabOrder(m_payment, m_cancel);
    redraw();
}

PurchaseCartPanel::~PurchaseCartPanel() = default;

void PurchaseCartPanel::onDiscountEdited(bool percent)
{
    QLineEdit* edited = percent ? m_discountPercent : m_discountAmount;
    QLineEdit* paired = percent ? m_discountAmount : m_discountPercent;
    const PurchaseCart::EntryEffect effect = percent ? m_cart.setDiscountPercent(edited->text())
                                                     : m_cart.setDiscountAmount(edited->text());
    if (effect.clearsBoth) {
        edited->clear();
        paired->clear();
    } else if (effect.pairedText) {
        paired->setText(*effect.pairedText);
    }
    if (!effect.error.isEmpty())
        m_overlay.showError(effect.error);
    refreshTotals();
}

PurchaseCartPanel::Row PurchaseCartPanel::makeRow(int row)
{
    const ProductModel& line = m_cart.lines().at(row);
    auto* widget = new QFrame;
    widget->setObjectName(u"purchaseCartRow"_s);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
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
        connect(controls.edit, &QPushButton::clicked, this,
                [this, row] { Q_EMIT editRequested(row); });
    }
    if (!line.serialNumber.isEmpty()) {
        auto* serials = new ElidedLabel(line.serialNumber.join(u", "_s));
        serials->setFont(theme::font(theme::manrope(), 11));
        serials->setToolTip(plaintext::toolTip(serials->text()));
        serials->setMinimumWidth(60);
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
    controls.quantity->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,6}"_s), controls.quantity));
    QLineEdit* quantity = controls.quantity;
    // A quantity whose line or cart total would pass the bound is refused: the line keeps its own.
    connect(quantity, &QLineEdit::textEdited, this, [this, row, quantity](const QString& typed) {
        const QString refusal = m_cart.setQuantity(row, typed);
        if (!refusal.isEmpty()) {
            quantity->setText(m_cart.lines().at(row).productStock);
            m_overlay.showError(refusal);
        }
        refreshTotals();
    });
    connect(quantity, &QLineEdit::returnPressed, this, [this, row, quantity] {
        const QString refusal = m_cart.setQuantity(row, quantity->text());
        if (!refusal.isEmpty())
            m_overlay.showError(refusal);
        redraw();
    });
    // Left emptied, the field shows the quantity the line keeps.
    connect(quantity, &QLineEdit::editingFinished, this, [this, row, quantity] {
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

    controls.price = caption(line.productPurchasePrice, 13);
    controls.price->setObjectName(u"linePrice"_s);
    controls.price->setFixedWidth(kPriceWidth);
    controls.price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(controls.price);

    controls.total = caption(QString(), 13, QFont::DemiBold);
    controls.total->setObjectName(u"lineTotal"_s);
    controls.total->setFixedWidth(kTotalWidth);
    controls.total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(controls.total);

    controls.remove = glyphButton(theme::Glyph::Close, theme::danger(), u"Retirer"_s);
    controls.remove->setObjectName(u"removeLine"_s);
    auto* removeBox = new QWidget;
    removeBox->setFixedWidth(kActionWidth);
    auto* removeLayout = new QHBoxLayout(removeBox);
    removeLayout->setContentsMargins(0, 0, 0, 0);
    removeLayout->addWidget(controls.remove, 0, Qt::AlignCenter);
    layout->addWidget(removeBox);
    connect(controls.remove, &QPushButton::clicked, this, [this, row] {
        m_cart.remove(row);
        redraw();
    });

    m_linesLayout->insertWidget(m_linesLayout->count() - 1, widget);
    m_rowWidgets.append(widget);
    return controls;
}

void PurchaseCartPanel::redraw()
{
    // A row's own button may be what asked for the redraw: the rows go once it has returned.
    for (QWidget* widget : std::as_const(m_rowWidgets)) {
        m_linesLayout->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    m_rowWidgets.clear();
    m_rows.clear();
    for (int i = 0; i < m_cart.lineCount(); ++i)
        m_rows.append(makeRow(i));
    m_emptyHint->setVisible(m_cart.isEmpty());
    refreshTotals();
}

void PurchaseCartPanel::refreshTotals()
{
    for (int i = 0; i < m_rows.size() && i < m_cart.lineCount(); ++i)
        m_rows[i].total->setText(m_cart.lineTotal(i).toString(Money::Format::Shortest));
    m_count->setText(u"Article total: "_s + QString::number(m_cart.lineCount()));
    m_total->setText(m_texts.totalPrefix + m_cart.toPay().toString(Money::Format::Shortest));
}

} // namespace tq
