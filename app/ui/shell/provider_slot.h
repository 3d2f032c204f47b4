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
// their data, made again each time they deliver.
class ProviderSlot final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProviderSlot)

public:
    enum class Shown { Loading, Error, Card };

    ProviderSlot(QList<ProviderBase*> providers, std::function<QWidget*()> build,
                 QWidget* parent = nullptr);
    ~ProviderSlot() override;

    // Once its card is made, the card follows the records its providers' changes name
    // (`ProviderBase::recordsChanged` with keys) by itself: the slot makes it again only for a
    // whole new value, a load, or a provider that tells no keys.
    void setCardFollowsRecords(bool follows) { m_follows = follows; }

    Shown shown() const { return m_shown; }
    QString errorText() const;
    QWidget* card() const { return m_card; }
    const QList<ProviderBase*>& providers() const { return m_providers; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QList<ProviderBase*> m_providers;
    std::vector<ProviderWatch> m_watches;
    std::function<QWidget*()> m_build;
    QStackedLayout* m_stack;
    QFrame* m_loading;
    QLabel* m_error;
    QWidget* m_card = nullptr;
    Shown m_shown = Shown::Loading;
    bool m_stale = false;   // its providers changed while it lay hidden
    bool m_follows = false; // the card follows changes of records by itself
    bool m_keyed = false;   // the change told now names its records
};

} // namespace tq
