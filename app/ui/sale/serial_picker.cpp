/*
 * Lets the user move serial numbers between an available and a selected list, by click, by Enter
 * on an item or by a scan into the search field. Two string lists hold the state; pick() and
 * unpick() change them and refresh() rebuilds both list widgets from them, so the widgets are a
 * view only. A press seen by the event filter and a timer started by each accepted click keep one
 * gesture from moving two numbers. The selection leaves through submitted(), which does not close
 * the dialog.
 */
#include "ui/sale/serial_picker.h"

#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// Holds the bare number of an item, since the text of a selected item has a comma added: "A12," is
// shown for "A12".
constexpr int kSerialRole = Qt::UserRole;

QLabel* sectionLabel(const QString& text)
{
    auto* label = plaintext::label(text);
    label->setFont(theme::font(theme::manrope(), 14, QFont::DemiBold));
    return label;
}

} // namespace

SerialPicker::SerialPicker(const QStringList& productSerials, const QStringList& selection,
                           QWidget* parent, const SerialPickerTexts& texts)
    : QDialog(parent)
    , m_selection(selection)
    , m_search(new QLineEdit)
    , m_availableList(new QListWidget)
    , m_selectedList(new QListWidget)
    , m_submit(new QPushButton(u"Soumettre"_s))
    , m_cancel(new QPushButton(u"Annuler"_s))
{
    setObjectName(u"serialPicker"_s);
    setWindowTitle(texts.title);
    setModal(true);
    setFixedWidth(500);
    // A number is on one side only: serials A, B, C with B selected leave A and C available. A
    // selected number that the product does not list stays selected.
    for (const QString& serial : productSerials) {
        if (!m_selection.contains(serial))
            m_available.append(serial);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(texts.title);
    title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    auto* close = new QToolButton;
    close->setObjectName(u"serialPickerClose"_s);
    close->setIcon(theme::icon(theme::Glyph::Close, theme::textDark()));
    close->setAutoRaise(true);
    close->setToolTip(u"Fermer"_s);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    layout->addWidget(sectionLabel(texts.search));
    m_search->setObjectName(u"serialSearch"_s);
    m_search->setPlaceholderText(texts.search);
    m_search->addAction(theme::icon(theme::Glyph::Search, theme::textMuted()),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(40);
    layout->addWidget(m_search);

    const QScreen* screen = this->screen();
    const int windowHeight = parent && parent->window() ? parent->window()->height()
                             : screen                   ? screen->availableGeometry().height()
                                                        : 800;
    layout->addWidget(sectionLabel(texts.available));
    m_availableList->setObjectName(u"availableSerials"_s);
    // A quarter of the window's height, but at least 120: a window of 800 gives 200, one of 400
    // gives 120.
    m_availableList->setFixedHeight(qMax(120, windowHeight / 4));
    layout->addWidget(m_availableList);

    layout->addWidget(sectionLabel(texts.selected));
    m_selectedList->setObjectName(u"selectedSerials"_s);
    m_selectedList->setViewMode(QListView::ListMode);
    m_selectedList->setFlow(QListView::LeftToRight);
    m_selectedList->setWrapping(true);
    m_selectedList->setResizeMode(QListView::Adjust);
    m_selectedList->setGridSize(QSize(150, 30)); // three to a row
    m_selectedList->setFixedHeight(110);
    layout->addWidget(m_selectedList);

    auto* buttons = new QHBoxLayout;
    m_cancel->setObjectName(u"serialCancel"_s);
    m_submit->setObjectName(u"serialSubmit"_s);
    m_submit->setProperty("primary", true);
    // Enter in the search field belongs to onSearchSubmitted(). In a dialog an auto-default button
    // would be pressed by that same key, so a scan would also submit or cancel.
    m_submit->setDefault(false);
    m_submit->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    for (QPushButton* button : {m_cancel, m_submit})
        button->setMinimumHeight(40);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_submit, 1);
    layout->addLayout(buttons);

    connect(m_search, &QLineEdit::textChanged, this, &SerialPicker::refresh);
    connect(m_search, &QLineEdit::returnPressed, this, &SerialPicker::onSearchSubmitted);
    for (QListWidget* list : {m_availableList, m_selectedList}) {
        const auto move = [this, list](QListWidgetItem* item) {
            // Copied out before the move: refresh() clears the list, which deletes this item.
            const QString serial = item->data(kSerialRole).toString();
            list == m_availableList ? pick(serial) : unpick(serial);
        };
        // Mouse events of an item view arrive at its viewport, not at the list itself.
        list->viewport()->installEventFilter(this);
        connect(list, &QListWidget::itemClicked, this, [this, move](QListWidgetItem* item) {
            if (m_doubleClickPress) {
                m_doubleClickPress = false;
                return;
            }
            // Started before the move, so that an activation following this click finds the timer
            // running and is ignored.
            m_lastClickMove.start();
            move(item);
        });
        // Enter on an item; the activation that comes with a click or a double click is
        // that click's.
        connect(list, &QListWidget::itemActivated, this, [this, move](QListWidgetItem* item) {
            // The button test drops an activation sent while the mouse is still pressed; the timer
            // drops one sent just after the release, when no button is down any more.
            if (QGuiApplication::mouseButtons() == Qt::NoButton && !isAfterRecentClick())
                move(item);
        });
    }
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, [this] { Q_EMIT submitted(m_selection); });
    refresh();
    m_search->setFocus();
}

SerialPicker::~SerialPicker() = default;

// An empty search keeps every available number, because every string contains the empty one.
QStringList SerialPicker::shown() const
{
    QStringList kept;
    const QString search = m_search->text();
    for (const QString& serial : m_available) {
        if (serial.contains(search))
            kept.append(serial);
    }
    return kept;
}

// Does nothing for a number that is not available, so a repeated call cannot select it twice. All
// its copies leave the available list and one enters the selection.
void SerialPicker::pick(const QString& serial)
{
    if (!m_available.contains(serial))
        return;
    m_available.removeAll(serial);
    m_selection.append(serial);
    refresh();
}

// The number goes to the end of the available list: after A is picked from A, B, C and given back,
// the order is B, C, A.
void SerialPicker::unpick(const QString& serial)
{
    if (!m_selection.contains(serial))
        return;
    m_selection.removeAll(serial);
    m_available.append(serial);
    refresh();
}

bool SerialPicker::eventFilter(QObject* watched, QEvent* event)
{
    // Another number clicked soon after is a pick of its own: only the press that the system
    // makes a double click, on the same spot, belongs to the click before it.
    if (event->type() == QEvent::MouseButtonDblClick)
        m_doubleClickPress = true;
    else if (event->type() == QEvent::MouseButtonPress)
        m_doubleClickPress = false;
    // The press is only noted here; the list must still get it to produce its click.
    return QDialog::eventFilter(watched, event);
}

bool SerialPicker::isAfterRecentClick() const
{
    // isValid() comes first: until a first click starts the timer, elapsed() has no meaning.
    return m_lastClickMove.isValid() &&
           m_lastClickMove.elapsed() < QApplication::doubleClickInterval();
}

void SerialPicker::onSearchSubmitted()
{
    const QString typed = m_search->text();
    if (typed.isEmpty())
        return;
    // A scan lands here while the picker is open: one that names no number is said aloud, and
    // the field is emptied for the next one.
    const bool known = m_available.contains(typed) || m_selection.contains(typed);
    // The whole text must match, blanks and case included. A number already selected stays so and
    // is not announced as unknown.
    if (m_available.contains(typed))
        pick(typed);
    // Emptying the field also runs refresh() through textChanged, which brings the full available
    // list back before notFound() is sent.
    m_search->clear();
    if (!known)
        Q_EMIT notFound(typed);
}

// Must run after each change of the two string lists or of the search text. The search filters the
// available side only; the selection is shown whole.
void SerialPicker::refresh()
{
    m_availableList->clear();
    for (const QString& serial : shown()) {
        auto* item = new QListWidgetItem(serial, m_availableList);
        item->setData(kSerialRole, serial);
    }
    m_selectedList->clear();
    const QIcon cancel = theme::icon(theme::Glyph::Close, theme::danger(), 14);
    for (const QString& serial : std::as_const(m_selection)) {
        auto* item = new QListWidgetItem(cancel, serial + u","_s, m_selectedList);
        item->setData(kSerialRole, serial);
        item->setToolTip(u"Retirer"_s);
    }
}

} // namespace tq
