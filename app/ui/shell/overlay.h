#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QEvent;
class QRect;
class QWidget;

namespace tq {

// The one loading and message overlay of the application: a modal busy indicator with a status
// text that also covers open dialogs and takes all input while it shows; success, error and
// info messages that close by themselves (2 s unless told otherwise); an explicit dismiss;
// the message bar at the bottom of the window (3 s unless told otherwise); and short toasts
// above the bar (1.5 s). The bar and the toast are separate from the overlay: dismiss() leaves
// them, so a save can dismiss its busy indicator and then report its failure in the bar.
// Messages, the bar and toasts are drawn inside the window they stand over (the open dialog of
// ours, else the main window), as child widgets: a display without a compositor shows them as
// they are drawn.
class Overlay final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Overlay)

public:
    enum class Kind { None, Busy, Success, Error, Info };

    // Runs `action` after `ms` milliseconds; tests give a clock of their own.
    using Timer = std::function<void(int ms, QObject* context, std::function<void()> action)>;

    // `window`: the main window the overlay and the message bar stand over.
    explicit Overlay(QWidget* window, Timer timer = {}, QObject* parent = nullptr);
    ~Overlay() override;

    void showBusy(const QString& status);
    void showSuccess(const QString& text, int ms = 2000);
    void showError(const QString& text, int ms = 2000);
    void showInfo(const QString& text, int ms = 2000);
    void dismiss();
    void showMessageBar(const QString& text, int ms = 3000);
    // A short notice that takes no input and leaves the overlay and the bar as they are.
    void showToast(const QString& text, int ms = 1500);

    Kind kind() const { return m_kind; }
    bool isBusy() const { return m_kind == Kind::Busy; }
    QString text() const { return m_text; }
    QString messageBarText() const; // "" when the bar is hidden
    QString toastText() const;      // "" when no toast shows

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Layer;
    class Card;
    class Bar;
    void show(Kind kind, const QString& text, int ms);
    void closeBar();
    // The window the busy layer stands over: an open dialog of ours, else the main window.
    QWidget* target() const;
    // The window the messages are drawn in: an open dialog of ours, else the main window.
    QWidget* host() const;
    bool isOwn(const QWidget* widget) const;
    void place();
    void settle(QWidget* message, QWidget* inside, const QRect& geometry, bool shown);

    QPointer<QWidget> m_window;
    Timer m_timer;
    Layer* m_layer = nullptr;
    QPointer<Card> m_card;
    QPointer<Bar> m_bar;
    QPointer<Bar> m_toast;
    QPointer<QWidget> m_host; // where the messages stand now
    Kind m_kind = Kind::None;
    QString m_text;
    QString m_barText;   // "" while the bar is closed
    QString m_toastText; // "" while no toast shows
    quint64 m_shown = 0; // counts every show, so a stale close timer does nothing
    quint64 m_barShown = 0;
    quint64 m_toastShown = 0;
    QPointer<QWidget> m_activeBeforeBusy; // given back its activation when the busy layer goes
};

} // namespace tq
