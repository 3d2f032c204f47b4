/*
 * Shows one busy or message state at a time, plus a message bar and a toast that run independently
 * of it. The busy layer is a separate application-modal window placed in screen coordinates; the
 * card, bar and toast are child widgets placed in the coordinates of their host window. The public
 * calls record the new state first, then call place(), which reads that state to choose the host,
 * sizes and visibility, and then emit changed(). Each timed message captures a counter value, so a
 * timer that has been overtaken by a newer message does nothing.
 */
#include "ui/shell/overlay.h"

#include "ui/shell/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kShadow = 10; // room around a card for its soft shadow
constexpr int kCardRadius = 14;
constexpr int kBusyCardMinWidth = 180;
constexpr int kSpinnerSize = 40;
constexpr int kSpinnerPen = 4;
constexpr int kSpinnerStepMs = 16;
constexpr int kSpinnerStepDegrees = 6;
constexpr int kMessageTextWidth = 320;
constexpr int kIconSize = 30;
constexpr int kBarMinWidth = 320;
constexpr int kBarMaxWidth = 640;
constexpr int kBarMinHeight = 48;
constexpr int kBarBottomGap = 24;
constexpr int kToastMinWidth = 120;
constexpr int kToastMinHeight = 40;
constexpr int kToastBottomGap = 96; // above the message bar, so both can show
constexpr int kPadding = 20;

QFont messageFont()
{
    QFont font = theme::kTextStyle();
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
    return font;
}

QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QRect screenRect()
{
    // Without a primary screen a fixed 1280 by 800 rectangle stands in, so the busy layer still
    // gets a size.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// A soft shadow under a rounded card: a few widening translucent outlines.
void paintShadow(QPainter& painter, const QRectF& card, qreal radius)
{
    painter.setPen(Qt::NoPen);
    // Spreads of 10, 8, 6, 4 and 2 pixels get alphas of 5, 7, 9, 11 and 13. The shapes overlap, so
    // the shadow is darkest next to the card, and the shift of 2 pixels down makes it fall below.
    for (int spread = kShadow; spread > 0; spread -= 2) {
        painter.setBrush(withAlpha(theme::textDark(), 5 + kShadow - spread));
        painter.drawRoundedRect(card.adjusted(-spread, -spread + 2, spread, spread + 2),
                                radius + spread, radius + spread);
    }
}

// Frameless, translucent, kept above the window it is transient for, never counted as the
// window whose closing ends the program.
void makeFloating(QWidget* widget)
{
    widget->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setAttribute(Qt::WA_QuitOnClose, false);
}

// A message drawn inside a window: translucent around its card, never taking input.
void makeInside(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->hide();
}

void showOver(QWidget* widget, const QWidget* over)
{
    // Asking for the id creates the native window, without which windowHandle() would be null
    // before the first show and the transient parent could not be set.
    widget->winId();
    if (over && over->window()->windowHandle())
        widget->windowHandle()->setTransientParent(over->window()->windowHandle());
    // A window shown anew already stands on top; one already shown may have been covered.
    const bool wasVisible = widget->isVisible();
    widget->show();
    if (wasVisible)
        widget->raise();
}

} // namespace

// The busy indicator: a modal window over everything of ours, main window and dialogs alike.
class Overlay::Layer final : public QWidget {
public:
    Layer()
    {
        makeFloating(this);
        setWindowModality(Qt::ApplicationModal);
        setFont(messageFont());
        m_spin.setInterval(kSpinnerStepMs);
        QObject::connect(&m_spin, &QTimer::timeout, this, [this] {
            // Steps of 6 degrees every 16 ms make a full turn in 60 steps, about 960 ms.
            m_angle = (m_angle + kSpinnerStepDegrees) % 360;
            update();
        });
    }

    // Prepares the content and starts the spinner but doesn't show the window; show() places it
    // first and then calls showOver().
    void present(const QString& text)
    {
        m_busy = true;
        m_text = text;
        m_spin.start();
        update();
    }

    void conceal()
    {
        m_busy = false;
        m_spin.stop();
        hide();
    }

    // The card alone, without its shadow.
    QSize cardSize() const
    {
        const QFontMetrics metrics(font());
        // The rectangle's height of 0 doesn't limit the result: the text wraps at 320 pixels and
        // the returned rectangle grows to the height it needs.
        const QRect text = metrics.boundingRect(QRect(0, 0, kMessageTextWidth, 0),
                                                Qt::AlignCenter | Qt::TextWordWrap, m_text);
        // A text 100 wide needs 140 with its padding and gets the minimum of 180; one 300 wide
        // gets 340. The height is 96 plus the text's height, and paintEvent() relies on the same
        // paddings and gap.
        const int width = std::max(kBusyCardMinWidth, text.width() + 2 * kPadding);
        const int height = kPadding + kSpinnerSize + 16 + text.height() + kPadding;
        return QSize(width, height);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_busy)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Dims all that the layer covers; the translucent window lets what lies beneath show
        // through.
        painter.fillRect(rect(), withAlpha(theme::textDark(), 70));
        QRectF card(QPointF(0, 0), QSizeF(cardSize()));
        card.moveCenter(QRectF(rect()).center());
        paintShadow(painter, card, kCardRadius);
        painter.setBrush(theme::card());
        painter.drawRoundedRect(card, kCardRadius, kCardRadius);

        const QRectF arc(card.center().x() - kSpinnerSize / 2.0, card.top() + kPadding,
                         kSpinnerSize, kSpinnerSize);
        // A pen draws half its width on either side of the line, so the circle is drawn in by 2
        // pixels to keep the stroke within the 40 pixel box.
        const QRectF inner = arc.adjusted(kSpinnerPen / 2.0, kSpinnerPen / 2.0, -kSpinnerPen / 2.0,
                                          -kSpinnerPen / 2.0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(theme::border(), kSpinnerPen));
        painter.drawEllipse(inner);
        painter.setPen(QPen(theme::primary(), kSpinnerPen, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree and anticlockwise, so the minus sign
        // turns the 100 degree arc clockwise as m_angle grows.
        painter.drawArc(inner, -m_angle * 16, 100 * 16);

        painter.setPen(theme::textDark());
        const QRectF text(card.left() + kPadding, arc.bottom() + 16, card.width() - 2 * kPadding,
                          card.bottom() - kPadding - arc.bottom() - 16);
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_text);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // Only the overlay itself ends a busy state: no key or window command does.
        if (m_busy)
            event->ignore();
        else
            QWidget::closeEvent(event);
    }

private:
    bool m_busy = false;
    QString m_text;
    QTimer m_spin;
    int m_angle = 90;
};

// A success, error or info card, drawn inside the window it stands over (a child widget, so
// that it needs no compositor); it takes no input.
class Overlay::Card final : public QWidget {
public:
    Card()
    {
        makeInside(this);
        setFont(messageFont());
    }

    void present(Kind kind, const QString& text)
    {
        m_kind = kind;
        m_text = text;
        update();
    }

    // The whole widget, the card's shadow included, within `available` width.
    QSize sizeFor(int availableWidth) const
    {
        // Takes the shadow, paddings, icon and gaps off the available width: 400 leaves 280 for
        // the text, and 440 or more leaves the full 320. The lower bound of 80 also covers an
        // empty area, where the sum is negative.
        const int textWidth =
            std::clamp(availableWidth - 2 * kShadow - 2 * kPadding - kIconSize - 14 - 16, 80,
                       kMessageTextWidth);
        const QFontMetrics metrics(font());
        const QRect text = metrics.boundingRect(QRect(0, 0, textWidth, 0),
                                                Qt::AlignLeft | Qt::TextWordWrap, m_text);
        // Uses the measured text width rather than the wrapping limit, so a short message gets a
        // narrow card.
        const int width = kPadding + kIconSize + 14 + text.width() + kPadding;
        const int height = std::max(kIconSize, text.height()) + 2 * 16;
        return QSize(width, height) + QSize(2 * kShadow, 2 * kShadow);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = m_kind == Kind::Success ? theme::success()
                              : m_kind == Kind::Error ? theme::danger()
                                                      : theme::primary();
        // Takes off the margin that sizeFor() added, which leaves room for the shadow inside the
        // widget.
        const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
        paintShadow(painter, card, kCardRadius);
        painter.setPen(QPen(withAlpha(accent, 90), 1));
        painter.setBrush(theme::card());
        painter.drawRoundedRect(card, kCardRadius, kCardRadius);

        const QRectF icon(card.left() + kPadding, card.center().y() - kIconSize / 2.0, kIconSize,
                          kIconSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(icon);
        paintMark(painter, icon);

        painter.setPen(theme::textDark());
        // The 16 pixels above and below match the height worked out in sizeFor(); change them
        // together or the text may no longer fit.
        const QRectF text(icon.right() + 14, card.top() + 16,
                          card.right() - kPadding - icon.right() - 14, card.height() - 32);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_text);
    }

private:
    // The white mark inside the icon disc: a tick, a cross or an "i".
    void paintMark(QPainter& painter, const QRectF& disc)
    {
        // The marks are drawn in tenths of the disc's width, 3 pixels for a disc of 30, so they
        // scale with the icon.
        const qreal u = disc.width() / 10.0;
        const QPointF c = disc.center();
        painter.setPen(QPen(theme::card(), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        switch (m_kind) {
        case Kind::Success: {
            QPainterPath tick(QPointF(c.x() - 2.6 * u, c.y() + 0.2 * u));
            tick.lineTo(c.x() - 0.7 * u, c.y() + 2.1 * u);
            tick.lineTo(c.x() + 2.8 * u, c.y() - 2.0 * u);
            painter.drawPath(tick);
            break;
        }
        case Kind::Error:
            painter.drawLine(QPointF(c.x() - 2 * u, c.y() - 2 * u),
                             QPointF(c.x() + 2 * u, c.y() + 2 * u));
            painter.drawLine(QPointF(c.x() + 2 * u, c.y() - 2 * u),
                             QPointF(c.x() - 2 * u, c.y() + 2 * u));
            break;
        // The remaining kinds get the "i": a short line and, through the round pen cap, a point
        // drawn as a dot above it.
        default:
            painter.drawLine(QPointF(c.x(), c.y() - 0.6 * u), QPointF(c.x(), c.y() + 2.6 * u));
            painter.drawPoint(QPointF(c.x(), c.y() - 2.6 * u));
            break;
        }
    }

    Kind m_kind = Kind::Info;
    QString m_text;
};

// The dark message bar at the bottom of the window, or (compact) a short toast: a pill as
// wide as its text. Both are drawn inside the window; neither ever takes input.
class Overlay::Bar final : public QWidget {
public:
    explicit Bar(bool compact = false)
        : m_compact(compact)
    {
        makeInside(this);
        setFont(messageFont());
    }

    void setText(const QString& text)
    {
        m_text = text;
        update();
    }
    QString text() const { return m_text; }

    QSize sizeFor(int availableWidth) const
    {
        const int minWidth = m_compact ? kToastMinWidth : kBarMinWidth;
        // A bar in a window 500 wide may grow to 468, and one in a window 1000 wide stops at 640.
        // The minimum wins in a narrow window, which also keeps the bounds of the clamp below in
        // order.
        const int maxWidth = std::max(minWidth, std::min(kBarMaxWidth, availableWidth - 32));
        const QFontMetrics metrics(font());
        const QRect text = metrics.boundingRect(QRect(0, 0, maxWidth - 2 * kPadding, 0),
                                                Qt::AlignLeft | Qt::TextWordWrap, m_text);
        const int width = std::clamp(text.width() + 2 * kPadding, minWidth, maxWidth);
        const int height =
            std::max(m_compact ? kToastMinHeight : kBarMinHeight, text.height() + 20);
        return QSize(width, height) + QSize(2 * kShadow, 2 * kShadow);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bar = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
        // Half the height as radius rounds the ends of a toast fully, while the bar gets slightly
        // rounded corners.
        const qreal radius = m_compact ? bar.height() / 2 : 8;
        paintShadow(painter, bar, radius);
        painter.setBrush(theme::textDark());
        painter.drawRoundedRect(bar, radius, radius);
        painter.setPen(theme::card());
        painter.drawText(bar.adjusted(kPadding, 0, -kPadding, 0),
                         (m_compact ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter |
                             Qt::TextWordWrap,
                         m_text);
    }

private:
    bool m_compact;
    QString m_text;
};

Overlay::Overlay(QWidget* window, Timer timer, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_timer(std::move(timer))
{
    if (!m_timer) {
        // The overlay is passed as the context, so Qt drops the pending action if the overlay is
        // destroyed before the time is up.
        m_timer = [](int ms, QObject* context, std::function<void()> action) {
            QTimer::singleShot(ms, context, std::move(action));
        };
    }
    // Installed once and kept for the overlay's life; place() therefore leaves the main window out
    // when it moves its filter between hosts.
    if (m_window)
        m_window->installEventFilter(this);
}

Overlay::~Overlay()
{
    // The layer is created without a parent, so it is deleted here.
    delete m_layer;
    // The messages live inside a window, which may have taken them along already.
    delete m_card.data();
    delete m_bar.data();
    delete m_toast.data();
}

void Overlay::showBusy(const QString& status)
{
    // The time of 0 isn't used: show() starts no timer for a busy state, which lasts until
    // dismiss() or the next message.
    show(Kind::Busy, status, 0);
}

void Overlay::showSuccess(const QString& text, int ms)
{
    show(Kind::Success, text, ms);
}

void Overlay::showError(const QString& text, int ms)
{
    show(Kind::Error, text, ms);
}

void Overlay::showInfo(const QString& text, int ms)
{
    show(Kind::Info, text, ms);
}

void Overlay::dismiss()
{
    // Makes the close timer of the message being dismissed stale, so it can't close one shown
    // later.
    ++m_shown;
    // Read before m_kind is reset, since only the end of a busy state gives activation back.
    const bool wasBusy = m_kind == Kind::Busy;
    m_kind = Kind::None;
    m_text.clear();
    if (m_layer)
        m_layer->conceal();
    if (m_card)
        m_card->hide();
    if (wasBusy && m_activeBeforeBusy)
        m_activeBeforeBusy->activateWindow();
    Q_EMIT changed();
}

void Overlay::showMessageBar(const QString& text, int ms)
{
    // If a second text comes 2 s after the first, the first timer fires at 3 s, finds the counter
    // moved on and does nothing; the second closes the bar at 5 s.
    const quint64 shown = ++m_barShown;
    if (!m_bar)
        m_bar = new Bar;
    m_bar->setText(text);
    // Set before place(), which shows the bar only while this text isn't empty.
    m_barText = text;
    place();
    Q_EMIT changed();
    m_timer(ms, this, [this, shown] {
        if (m_barShown == shown)
            closeBar();
    });
}

QString Overlay::messageBarText() const
{
    return m_barText;
}

void Overlay::showToast(const QString& text, int ms)
{
    const quint64 shown = ++m_toastShown;
    if (!m_toast)
        m_toast = new Bar(true);
    m_toast->setText(text);
    m_toastText = text;
    place();
    Q_EMIT changed();
    m_timer(ms, this, [this, shown] {
        // A newer toast has its own timer, so the older one leaves it alone.
        if (m_toastShown != shown)
            return;
        m_toastText.clear();
        // The toast is a child of its host and may have been destroyed with it; the text is
        // cleared and changed() emitted all the same.
        if (m_toast)
            m_toast->hide();
        Q_EMIT changed();
    });
}

QString Overlay::toastText() const
{
    return m_toastText;
}

bool Overlay::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A move matters as well as a resize, because the busy layer is placed in screen coordinates.
    // For another host only its size counts, since the messages move along with it as children.
    if (watched == m_window && (type == QEvent::Move || type == QEvent::Resize))
        place();
    else if (watched != m_window && watched == m_host && type == QEvent::Resize)
        place();
    else if (watched != m_window && watched == m_host && type == QEvent::Hide)
        // A dialog that closes would take the messages along: they go back to the window.
        place();
    return QObject::eventFilter(watched, event);
}

void Overlay::show(Kind kind, const QString& text, int ms)
{
    const quint64 shown = ++m_shown;
    const bool wasBusy = m_kind == Kind::Busy;
    // Only the step into the busy state records the active window. A further showBusy() just
    // changes the text and must keep the window recorded first, as the layer itself may be active
    // by then.
    if (kind == Kind::Busy && !wasBusy) {
        QWidget* active = QApplication::activeWindow();
        m_activeBeforeBusy = isOwn(active) ? nullptr : active;
    }
    // Kind and text are set before place(), which decides from them whether the card shows and
    // whether the layer gets a geometry.
    m_kind = kind;
    m_text = text;
    if (kind == Kind::Busy) {
        if (m_card)
            m_card->hide();
        if (!m_layer)
            m_layer = new Layer;
        m_layer->present(text);
        // Placed before it is shown, so the layer appears at its final size. On the first busy
        // call the layer isn't yet the active modal widget either, so an open dialog can still be
        // found.
        place();
        showOver(m_layer, target());
        m_layer->activateWindow();
    } else {
        // Hidden before place() because a visible layer is itself the active modal widget: host()
        // would pass it over and put the card in the main window instead of an open dialog.
        if (m_layer)
            m_layer->conceal();
        if (!m_card)
            m_card = new Card;
        m_card->present(kind, text);
        place();
        if (wasBusy && m_activeBeforeBusy)
            m_activeBeforeBusy->activateWindow();
    }
    // If a slot shows or dismisses something here, m_shown moves on and the timer started below is
    // stale from the outset.
    Q_EMIT changed();
    if (kind != Kind::Busy) {
        m_timer(ms, this, [this, shown] {
            if (m_shown == shown)
                dismiss();
        });
    }
}

void Overlay::closeBar()
{
    ++m_barShown;
    m_barText.clear();
    if (m_bar)
        m_bar->hide();
    Q_EMIT changed();
}

QWidget* Overlay::target() const
{
    // Order of choice: a visible modal dialog that isn't one of the overlay's own widgets, the
    // visible main window, then another active window. The result can be null, and place() then
    // covers the screen.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !isOwn(modal) && modal->isVisible())
        return modal;
    if (m_window && m_window->isVisible())
        return m_window->window();
    QWidget* active = QApplication::activeWindow();
    return active && !isOwn(active) ? active : nullptr;
}

QWidget* Overlay::host() const
{
    QWidget* modal = QApplication::activeModalWidget();
    // The visibility check turns away a dialog that has been hidden, so the messages go back to
    // the main window.
    if (modal && !isOwn(modal) && modal->isVisible())
        return modal;
    // Unlike in target(), a hidden main window still counts: child widgets placed in it appear
    // once it is shown.
    return m_window ? m_window->window() : nullptr;
}

// Keeps the overlay from choosing one of its own widgets as host, as target or as the window to
// reactivate. Null counts as not its own.
bool Overlay::isOwn(const QWidget* widget) const
{
    return widget &&
           (widget == m_layer || widget == m_card || widget == m_bar || widget == m_toast);
}

// Brings everything in line with the current state and host. It can be called at any time and
// repeatedly: parts not yet created are skipped, and hidden ones stay hidden.
void Overlay::place()
{
    QWidget* inside = host();
    // The event filter follows the host, so that the resize or hide of a dialog is noticed. A host
    // destroyed meanwhile reads as null and needs no removal.
    if (inside != m_host) {
        if (m_host && m_host != m_window)
            m_host->removeEventFilter(this);
        m_host = inside;
        if (m_host && m_host != m_window)
            m_host->installEventFilter(this);
    }
    const QRect area = inside ? inside->rect() : QRect();
    const bool message = m_kind != Kind::None && m_kind != Kind::Busy;
    if (m_card) {
        QRect card(QPoint(0, 0), m_card->sizeFor(area.width()));
        card.moveCenter(area.center());
        settle(m_card, inside, card, message);
    }
    if (m_bar) {
        QRect bar(QPoint(0, 0), m_bar->sizeFor(area.width()));
        bar.moveCenter(area.center());
        // The widget reaches 10 pixels past the drawn bar for its shadow. Its edge is put 14
        // pixels above the window's bottom so that the bar itself ends 24 above it.
        bar.moveBottom(area.bottom() - kBarBottomGap + kShadow);
        settle(m_bar, inside, bar, !m_barText.isEmpty());
    }
    if (m_toast) {
        QRect toast(QPoint(0, 0), m_toast->sizeFor(area.width()));
        toast.moveCenter(area.center());
        // The drawn toast ends 96 pixels above the bottom, while a bar of the minimum height, 48,
        // reaches up to 72.
        toast.moveBottom(area.bottom() - kToastBottomGap + kShadow);
        settle(m_toast, inside, toast, !m_toastText.isEmpty());
    }
    if (m_layer && m_kind == Kind::Busy) {
        const QWidget* over = target();
        // Over the main window and over the dialog on top of it alike.
        QRect cover = over ? globalRect(over) : screenRect();
        if (m_window && m_window->isVisible())
            cover = cover.united(globalRect(m_window->window()));
        m_layer->setGeometry(cover);
    }
}

void Overlay::settle(QWidget* message, QWidget* inside, const QRect& geometry, bool shown)
{
    // With no window to stand in, the message is hidden but kept, and a later place() can show it
    // again.
    if (!inside) {
        message->hide();
        return;
    }
    // Done only on a real change of host, since a reparented widget is hidden and would have to be
    // shown anew on every resize.
    if (message->parentWidget() != inside)
        message->setParent(inside); // hides it
    message->setGeometry(geometry);
    if (!shown) {
        message->hide();
        return;
    }
    message->show();
    // Lifts the message above its siblings in the host. place() settles the toast last, so it ends
    // up on top of the card and the bar.
    message->raise();
}

} // namespace tq
