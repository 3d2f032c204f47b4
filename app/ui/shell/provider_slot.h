#pragma once

#include "provider/provider.h"

#include <QList>
#include <QString>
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
    // Takes `content` over and calls `fill` each time the providers change: `fill` puts what
    // they hold into it and tells whether it is to be shown, so that data in hand stays shown
    // while a reload runs. Otherwise the slot shows the progress indicator or the error's text
    // centred with a wide margin, as the lists do, and never leaves a change for later.
    ProviderSlot(QList<ProviderBase*> providers, QWidget* content, std::function<bool()> fill,
                 QWidget* parent = nullptr);
    ~ProviderSlot() override;

    // Once its card is made, the card follows the records its providers' changes name
    // (`ProviderBase::recordsChanged` with keys) by itself: the slot makes it again only for a
    // whole new value, a load, or a provider that tells no keys.
    void setCardFollowsRecords(bool follows) { m_follows = follows; }

    Shown shown() const { return m_shown; }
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
    std::function<QWidget*()> m_build;
    std::function<bool()> m_fill;
    QStackedLayout* m_stack; // null with a content of its own
    QWidget* m_loading;
    QLabel* m_error;
    QWidget* m_card = nullptr;
    Shown m_shown = Shown::Loading;
    bool m_stale = false;   // its providers changed while it lay hidden
    bool m_follows = false; // the card follows changes of records by itself
    bool m_keyed = false;   // the change told now names its records
};

} // namespace tq
