/*
 * Shows a loading view, an error text or a card according to the states of a list of providers. In
 * build mode the card is made anew by m_build, unless m_follow has brought it up to date; in fill
 * mode one lasting content widget is refilled. Each provider's changed() leads to refresh(), which
 * hands over to refill() when m_fill is set. The recordsChanged() handler leaves m_told and
 * m_followed for the refresh() that comes right after it. A hidden slot that has a built card just
 * marks it stale, and showEvent() makes up for it.
 */
#include "ui/shell/provider_slot.h"

#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace tq {

// Wraps a build function that takes no parent; its card gets one when refresh() adds it to the
// stack.
ProviderSlot::ProviderSlot(QList<ProviderBase*> providers, std::function<QWidget*()> build,
                           QWidget* parent)
    : ProviderSlot(
          std::move(providers), [build = std::move(build)](QWidget*) { return build(); }, parent)
{
}

ProviderSlot::ProviderSlot(QList<ProviderBase*> providers,
                           std::function<QWidget*(QWidget* parent)> build, QWidget* parent)
    : QWidget(parent)
    , m_providers(std::move(providers))
    , m_build(std::move(build))
    , m_stack(new QStackedLayout(this))
    , m_loading(new QFrame)
    , m_error(plaintext::label())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (QWidget* placeholder : {m_loading, static_cast<QWidget*>(m_error)})
        placeholder->setMinimumHeight(110);

    m_loading->setProperty("card", true);
    m_loading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* loadingLayout = new QVBoxLayout(m_loading);
    auto* progress = new QProgressBar;
    // An empty range makes the bar run without showing a share done.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(64, 6);
    loadingLayout->addWidget(progress, 0, Qt::AlignCenter);

    m_error->setObjectName(u"slotError"_s);
    m_error->setProperty("card", true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setMargin(16);
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, theme::danger());
    m_error->setPalette(palette);

    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_error);
    for (ProviderBase* provider : std::as_const(m_providers)) {
        // recordsChanged() comes just before the changed() it explains.
        connect(provider, &ProviderBase::recordsChanged, this,
                [this, provider](const QStringList& keys) {
                    // Set even when no keys are given. In that case m_follow is not asked, so
                    // refresh() sees a change that was told but not followed and makes the card
                    // again.
                    m_told = true;
                    // A stale card is made again as a whole once it shows: nothing to follow.
                    m_followed = !keys.isEmpty() && !m_stale && m_follow && m_card &&
                                 m_shown == Shown::Card && m_follow(provider, keys);
                });
        // Connected before the watch is taken, so a change signalled meanwhile is not missed.
        connect(provider, &ProviderBase::changed, this, &ProviderSlot::refresh);
        m_watches.push_back(provider->watch());
    }
    refresh();
}

// `fill` must be callable, since refresh() tests it to tell this mode from the other. There is no
// stack here, recordsChanged() is not connected, and m_card is `content` for the slot's whole
// life.
ProviderSlot::ProviderSlot(QList<ProviderBase*> providers, QWidget* content,
                           std::function<bool()> fill, QWidget* parent)
    : QWidget(parent)
    , m_providers(std::move(providers))
    , m_fill(std::move(fill))
    , m_stack(nullptr)
    , m_loading(loadingView())
    , m_error(failureView(QString()))
    , m_card(content)
{
    // The slot stands in for the content in its parent's layout, so it takes on the same
    // stretching behaviour.
    setSizePolicy(content->sizePolicy());
    // Shown one at a time in a column, so that the hidden ones take no room.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* page : {m_loading, static_cast<QWidget*>(m_error), content})
        column->addWidget(page);
    for (ProviderBase* provider : std::as_const(m_providers)) {
        connect(provider, &ProviderBase::changed, this, &ProviderSlot::refresh);
        m_watches.push_back(provider->watch());
    }
    refresh();
}

ProviderSlot::~ProviderSlot()
{
    // Letting go of a provider may announce its drop: not to this half-destroyed slot.
    for (ProviderBase* provider : std::as_const(m_providers))
        disconnect(provider, nullptr, this, nullptr);
    m_watches.clear();
}

QString ProviderSlot::errorText() const
{
    // The label keeps its last message after a recovery, so the text counts only while the error
    // shows.
    return m_shown == Shown::Error ? m_error->text() : QString();
}

void ProviderSlot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag is cleared as it is read, so later shows do not rebuild. The widget already counts
    // as visible here, so refresh() does not put the work off again.
    if (std::exchange(m_stale, false)) {
        // What it missed is no settling: made again, whatever it follows.
        m_told = true;
        m_followed = false;
        refresh();
    }
}

void ProviderSlot::refresh()
{
    // Both notes are taken and reset at once, so they apply to this change alone. With keys
    // followed, told and followed are both true and the card stays; a later bare changed() finds
    // both false and, with data still in hand, keeps it too.
    const bool told = std::exchange(m_told, false);
    const bool followed = std::exchange(m_followed, false);
    if (m_fill) {
        refill();
        return;
    }
    // Without a follow function this shortcut is skipped, and each change seen while visible makes
    // the card again.
    if (m_follow && m_card && m_shown == Shown::Card) {
        bool allData = true;
        for (ProviderBase* provider : std::as_const(m_providers))
            allData = allData && provider->state() == ProviderBase::State::Data;
        // Still all in hand: the card has followed the records named, or nothing changed
        // but a provider's settling.
        if (allData && (followed || !told))
            return;
    }
    // Hidden beneath another screen, a card is made again only once it shows: working its
    // figures out over years of sales at each change would hold up the screen on top.
    if (m_card && !isVisible()) {
        // Applies only once a card exists: the first one is built even while hidden. Until the
        // next show, m_shown stays at Card even if a provider fails, and cardCurrent() answers
        // false.
        m_stale = true;
        return;
    }
    Shown shown = Shown::Card;
    for (ProviderBase* provider : std::as_const(m_providers)) {
        // An error outweighs loading wherever it stands in the list: Loading, Error, Data gives
        // Error, while Loading, Data gives Loading. With several failures the first one's message
        // shows.
        if (provider->state() == ProviderBase::State::Error) {
            shown = Shown::Error;
            m_error->setText(provider->error().message);
            break;
        }
        if (provider->state() != ProviderBase::State::Data)
            shown = Shown::Loading;
    }
    if (m_card && shown != Shown::Card) {
        m_stack->removeWidget(m_card);
        // Deleted later rather than now, as the change may have been set off by code of the card
        // that is still running.
        m_card->deleteLater();
        m_card = nullptr;
    }
    m_shown = shown;
    if (shown == Shown::Loading) {
        m_stack->setCurrentWidget(m_loading);
    } else if (shown == Shown::Error) {
        m_stack->setCurrentWidget(m_error);
    } else {
        // The new card is made current before the old one leaves: removing the current page first
        // would make the stack switch to another page in between. m_build must return a widget.
        QWidget* card = m_build(this);
        m_stack->addWidget(card);
        m_stack->setCurrentWidget(card);
        if (m_card) {
            m_stack->removeWidget(m_card);
            m_card->deleteLater();
        }
        m_card = card;
    }
}

void ProviderSlot::refill()
{
    Shown shown = Shown::Card;
    // The answer of m_fill comes before the providers' states: when it is true the content stays
    // up even if a provider is reloading or has failed. When it is false and none has failed, the
    // loading view shows, even with data in each provider.
    if (!m_fill()) {
        shown = Shown::Loading;
        for (ProviderBase* provider : std::as_const(m_providers)) {
            if (provider->state() == ProviderBase::State::Error) {
                shown = Shown::Error;
                m_error->setText(provider->error().message);
                break;
            }
        }
    }
    m_shown = shown;
    m_loading->setVisible(shown == Shown::Loading);
    m_error->setVisible(shown == Shown::Error);
    m_card->setVisible(shown == Shown::Card);
}

} // namespace tq
