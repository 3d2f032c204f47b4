/*
 * Builds the small pieces that screens share: buttons, loading, failure and empty views, a removal
 * question, table styling and a width-driven view switcher. Most are free functions that assemble
 * a widget and hand it over, so their state lives in the Qt objects alone. Fonts and colours come
 * from the theme, and where a style sheet could override a font, cssFont() writes that font into
 * the sheet too. Responsive is the one piece with a lifecycle: each resize goes through choose(),
 * which builds a missing view, stores it and swaps it with the one on show.
 */
#include "ui/shell/shared_widgets.h"

#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The empty-state picture is an illustration, not a banner: a large file must not push the
// message out of a small list area.
constexpr int kEmptyPictureMaxSide = 300;

using theme::rgba;

// Expects a font sized in pixels, since pixelSize() is -1 for one sized in points.
QString cssFont(const QFont& font)
{
    return u"font-family: \"%1\"; font-size: %2px; font-weight: %3;"_s.arg(font.family())
        .arg(font.pixelSize())
        .arg(int(font.weight()));
}

// The caller's box, drawn by the button itself so that the application's style sheet for plain
// buttons cannot override it. The font goes into the sheet as well for the same reason.
void decorate(QPushButton& button, const ButtonDecoration& decoration, int verticalPadding,
              const QFont& font, std::function<void()> action)
{
    // A default-constructed QColor is invalid, so a decoration that names no background gets the
    // primary colour.
    const QColor background =
        decoration.background.isValid() ? decoration.background : theme::primary();
    const QString box =
        u"border-radius: %1px; border: %2px solid %3; padding: %4px 16px;"_s.arg(decoration.radius)
            .arg(decoration.borderWidth)
            .arg(rgba(decoration.borderColour))
            .arg(verticalPadding);
    // One arg() call fills all five places in a single pass, so a percent sign inside the inserted
    // box or font text is not taken for another placeholder.
    button.setStyleSheet(u"QPushButton { background: %1; color: white; %2 %3 }"
                         u"QPushButton:hover { background: %4; }"
                         u"QPushButton:pressed { background: %5; }"
                         u"QPushButton:disabled { color: rgba(255, 255, 255, 170); }"_s.arg(
                             rgba(background), box, cssFont(font), rgba(background.lighter(108)),
                             rgba(background.darker(115))));
    button.setFont(font);
    button.setCursor(Qt::PointingHandCursor);
    button.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Calling an empty std::function throws, so a button without an action gets no connection.
    // With the button as context, the connection and the stored action go when it is destroyed.
    if (action)
        QObject::connect(&button, &QPushButton::clicked, &button,
                         [action = std::move(action)] { action(); });
}

} // namespace

QWidget* loadingView()
{
    auto* view = new QWidget;
    auto* centre = new QVBoxLayout(view);
    centre->setAlignment(Qt::AlignCenter);
    centre->setContentsMargins(0, 60, 0, 60);
    auto* progress = new QProgressBar;
    // An equal minimum and maximum of 0 puts the bar in its busy state, moving without a
    // percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(220, 6);
    centre->addWidget(progress, 0, Qt::AlignCenter);
    return view;
}

QLabel* failureView(const QString& text)
{
    auto* label = plaintext::label(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(theme::font(theme::manrope(), 16));
    label->setContentsMargins(0, 60, 0, 60);
    return label;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    // Matches paintEvent(), which draws the characters as they are and would show tags literally.
    setTextFormat(Qt::PlainText);
    // Ignored makes the layout disregard the text's own width, so a long text cannot widen its
    // parent; the minimum of 40 keeps some of it visible.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(40);
}

// Replaces QLabel's own painting. The cut is worked out from the current width at each paint, so
// widening the label brings text back, and text() is never shortened.
void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shown);
}

ButtonGlobal::ButtonGlobal(const QString& label, const ButtonDecoration& decoration,
                           std::function<void()> action, QWidget* parent)
    : QPushButton(label, parent)
{
    decorate(*this, decoration, 12, theme::font(theme::kTextStyle().family(), 18, QFont::Bold),
             std::move(action));
}

ButtonGlobalWithoutIcon::ButtonGlobalWithoutIcon(const QString& label,
                                                 const ButtonDecoration& decoration,
                                                 std::function<void()> action, QWidget* parent)
    : QPushButton(label, parent)
{
    decorate(*this, decoration, 10, theme::font(theme::jost(), 20), std::move(action));
}

QWidget* noDataFoundImage(const QString& message, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(u"noDataFound"_s);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This stretch and the matching one at the end share the spare height, which centres the
    // picture and message vertically.
    column->addStretch();
    column->addSpacing(20);

    auto* picture = new QLabel(view);
    picture->setObjectName(u"noDataPicture"_s);
    QPixmap pixmap(theme::emptyPicture());
    // Only a picture over the limit is scaled, by its longer side: 600 by 400 becomes 300 by 200.
    // A smaller one keeps its size, and one that failed to load has size 0 and passes through.
    if (pixmap.width() > kEmptyPictureMaxSide || pixmap.height() > kEmptyPictureMaxSide)
        pixmap = pixmap.scaled(kEmptyPictureMaxSide, kEmptyPictureMaxSide, Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
    picture->setPixmap(pixmap);
    picture->setAlignment(Qt::AlignCenter);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    auto* text = new QLabel(message, view);
    text->setObjectName(u"noDataMessage"_s);
    // Messages may come from stored data: never read them as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    const QFont font = theme::font(theme::kTextStyle().family(), 18, QFont::Bold);
    text->setFont(font);
    text->setStyleSheet(
        u"QLabel { color: black; background: transparent; %1 }"_s.arg(cssFont(font)));
    column->addWidget(text);
    column->addSpacing(20);
    column->addStretch();
    return view;
}

// The builders are stored in the order of the Layout values, because choose() uses the layout as
// the index into both arrays. Nothing is built here; the first resize event does that.
Responsive::Responsive(Builder mobile, Builder tablet, Builder desktop, QWidget* parent)
    : QWidget(parent)
    , m_builders{std::move(mobile), std::move(tablet), std::move(desktop)}
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Takes all the width its parent offers, since that width is what it decides on.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Lower bounds are inclusive: 1100 gives Desktop, 1099 and 750 give Tablet, 749 gives Mobile.
Responsive::Layout Responsive::layoutFor(int width)
{
    if (width < 0 || width >= 1100)
        return Layout::Desktop;
    if (width >= 750)
        return Layout::Tablet;
    return Layout::Mobile;
}

// Measures the whole window, so it can differ from the layout of a Responsive inside it: in a
// window 1000 wide, one given 700 shows Mobile while this returns false.
bool Responsive::isMobileDevice(const QWidget* widget)
{
    if (!widget)
        return false;
    return widget->window()->width() < 750;
}

// Null until the first resize event has chosen a layout.
QWidget* Responsive::currentView() const
{
    return m_chosen ? m_views[int(m_layout)] : nullptr;
}

void Responsive::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    choose(event->size().width());
}

void Responsive::choose(int width)
{
    const Layout next = layoutFor(width);
    // m_layout starts as Desktop, so a first width of 1200 would look unchanged; m_chosen lets
    // that first call through to build the view.
    if (m_chosen && next == m_layout)
        return;
    // Read before m_layout changes, since currentView() uses it to find the view on show.
    QWidget* previous = currentView();
    m_layout = next;
    m_chosen = true;

    // A reference to the array slot, so the assignment below stores the view for later switches.
    QWidget*& view = m_views[int(next)];
    if (!view) {
        const Builder& build = m_builders[int(next)];
        view = build ? build() : nullptr;
        // A missing builder, or one that returns null, leaves a blank widget in the slot, and that
        // layout's builder is not called again.
        if (!view)
            view = new QWidget;
        view->setParent(this);
        // A view's own minimum width must not hold the parent wide: the width decides which
        // view shows, not the other way round.
        QSizePolicy policy = view->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        view->setSizePolicy(policy);
        // Qualified because Responsive::layout() hides the QWidget method and returns the enum
        // value.
        QWidget::layout()->addWidget(view);
    }
    // Hidden views keep their state and take no room in the layout.
    if (previous)
        previous->hide();
    // Needed for a new view as well as a returning one, since setParent() hides the widget it
    // moves.
    view->show();
}

QDialog* removalDialog(QWidget* parent, const QString& question, QObject* context,
                       std::function<void()> confirm)
{
    // The buttons start without a parent; adding their row to the dialog's column gives them to
    // the dialog.
    const auto roundButton = [](const QString& label, const QColor& colour) {
        auto* button = new QPushButton(label);
        button->setFixedSize(130, 50);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(theme::font(theme::manrope(), 16, QFont::Bold));
        button->setStyleSheet(
            u"QPushButton { background: %1; color: white; border: none; border-radius: 10px; }"_s
                .arg(colour.name()));
        return button;
    };
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(u"removalDialog"_s);
    // Closing deletes the dialog, so a caller must not use its pointer afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(24);
    auto* label = new QLabel(question);
    label->setFont(theme::font(theme::manrope(), 22));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    QPushButton* cancel = roundButton(u"Annuler"_s, theme::success());
    cancel->setObjectName(u"cancelRemoval"_s);
    QPushButton* remove = roundButton(u"Supprimer"_s, theme::danger());
    remove->setObjectName(u"confirmRemoval"_s);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Tied to `context`, not to the dialog: if that object is destroyed first, the click no longer
    // reaches `confirm`.
    QObject::connect(remove, &QPushButton::clicked, context, std::move(confirm));
    return dialog;
}

QFrame* dividerLine()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    // A plain frame line is drawn in the foreground colour, which is what the sheet's color sets.
    line->setStyleSheet(u"color: %1;"_s.arg(theme::border().name()));
    return line;
}

void styleRecordTable(QTableView* table)
{
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    // The grid is off because the sheet below draws a bottom border on each item, leaving
    // horizontal lines only.
    table->setShowGrid(false);
    table->setTextElideMode(Qt::ElideRight);
    // QTableView also stands for a QTableWidget, which is one.
    table->setStyleSheet(
        u"QTableView { border: none; } QTableView::item { border-bottom: 1px solid %1; "
        "padding: 4px 6px; } QHeaderView::section { padding: 8px 6px; }"_s.arg(
            theme::border().name()));
    QHeaderView* header = table->horizontalHeader();
    header->setFont(theme::font(theme::manrope(), 13, QFont::Bold));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Fixed stops the user from dragging columns; their widths change only from code.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
}

void popUpUnder(QMenu* menu, const QAbstractItemView& view, const QModelIndex& index)
{
    // visualRect() is in viewport coordinates, so the viewport does the mapping; the view's own
    // origin would be off by the header. popup() returns at once, so the menu must outlive this
    // call.
    menu->popup(view.viewport()->mapToGlobal(view.visualRect(index).bottomLeft()));
}

} // namespace tq
