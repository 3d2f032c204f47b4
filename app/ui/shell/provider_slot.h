#pragma once

#include "provider/provider.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QStackedLayout;

namespace tq {

// Stands in a card's place according to the providers it reads: a progress indicator while
// one of them loads, the error's text when one failed, else the card `build` makes from
// their data, made again each time they deliver. Or, for a list or a page that keeps its
// widgets, it shows `content` whenever `fill` has put data into it.
class ProviderSlot final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProviderSlot)

public:
    enum class Shown { Loading, Error, Card };

    ProviderSlot(QList<ProviderBase*> providers, std::function<QWidget*()> build,
                 QWidget* parent = nullptr);
    // The same, with the card made straight into its place: `build` is given the parent to
    // make it under, which costs less than moving a card made elsewhere.
    ProviderSlot(QList<ProviderBase*> providers, std::function<QWidget*(QWidget* parent)> build,
                 QWidget* parent = nullptr);
    // Takes `content` over and calls `fill` each time the providers change: `fill` puts what
    // they hold into it and tells whether it is to be shown, so that data in hand stays shown
    // while a reload runs. Otherwise the slot shows the progress indicator or the error's text
    // centred with a wide margin, as the lists do, and never leaves a change for later.
    ProviderSlot(QList<ProviderBase*> providers, QWidget* content, std::function<bool()> fill,
                 QWidget* parent = nullptr);
    ~ProviderSlot() override;

    // Once its card is made, `follow` is told of each change of records a provider names
    // (`ProviderBase::recordsChanged` with keys), shown or hidden; when it answers true the
    // card has followed by itself and is kept, else it is made again. A whole new value, a
    // load or a failure always make it again; a provider that only settles changes nothing.
    using Follow = std::function<bool(ProviderBase* provider, const QStringList& keys)>;
    void setCardFollowsRecords(Follow follow) { m_follow = std::move(follow); }

    Shown shown() const { return m_shown; }
    // Whether its card shows what its providers hold now: made, and not left behind by a
    // change while it lay hidden.
    bool cardCurrent() const { return m_card && m_shown == Shown::Card && !m_stale; }
    // What it shows in a screen's own terms: `S::Loading`, `S::Failed`, or `card`.
    template <typename S> S shownAs(S card) const
    {
        if (m_shown == Shown::Card)
            return card;
        return m_shown == Shown::Error ? S::Failed : S::Loading;
    }
    QString errorText() const;
    // The label of the error's text, for a screen that sets its own font.
    QLabel* errorLabel() const { return m_error; }
    QWidget* card() const { return m_card; }
    const QList<ProviderBase*>& providers() const { return m_providers; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refill();

    QList<ProviderBase*> m_providers;
    std::vector<ProviderWatch> m_watches;
    std::function<QWidget*(QWidget* parent)> m_build;
    std::function<bool()> m_fill;
    QStackedLayout* m_stack; // null with a content of its own
    QWidget* m_loading;
    QLabel* m_error;
    QWidget* m_card = nullptr;
    Shown m_shown = Shown::Loading;
    Follow m_follow;
    bool m_stale = false;    // its providers changed while it lay hidden
    bool m_told = false;     // the change told now is one of records
    bool m_followed = false; // and the card has followed it
};

} // namespace tq
