/*
 * Checks when a ProviderSlot keeps its card, makes it again, or shows its loading or error state.
 * A fake live source feeds a Provider and the provider feeds the slot; the tests change the
 * source, then read the slot's state, its card and some counters. The slot is built in two ways:
 * with a function that makes a card, or with a ready widget and a function that fills it and
 * returns whether there is something to show. The last test swaps the live source for a delayed
 * load, so as to watch a reload.
 */
#include "ui/shell/provider_slot.h"

#include "core/live_source.h"

#include <QCoroTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

struct Count {
    int value = 0;
};

// A value kept current elsewhere, told by the keys that changed.
class FakeCount final : public LiveSource<Count> {
public:
    // Null until the first setWhole(). A later fail() leaves m_has set, so the count can still be
    // read here.
    const Count* value() const override { return m_has ? &m_count : nullptr; }
    // The count and m_has are set before any signal goes out, since a listener may read value()
    // from inside it. The empty key list stands for a wholly new value.
    void setWhole(int value)
    {
        m_count.value = value;
        m_has = true;
        setSettled(true);
        // As a stream's whole value: told, then ready.
        Q_EMIT updated({});
        setStatus(Status::Ready);
    }
    // Status is left alone, so this belongs after a setWhole(): before one, value() is still null.
    void change(int value, QStringList keys)
    {
        m_count.value = value;
        Q_EMIT updated(keys);
    }
    void fail() { setStatus(Status::Failed, Error{u"TEST"_s, u"Lecture impossible"_s, 0}); }

private:
    Count m_count;
    bool m_has = false;
};

// A slot whose card shows the count, and how many cards it made.
struct CountSlot {
    // The order of the members matters: the provider's function captures the source and the slot
    // holds the provider's address. Destruction runs in reverse, so the slot goes before what it
    // uses.
    std::shared_ptr<FakeCount> source = std::make_shared<FakeCount>();
    Provider<Count> provider{LiveAttach<Count>{[source = source] {
        return source;
    }}};
    // Set to 0 before the slot is built, as the slot's function counts in it. That function
    // captures this, so a CountSlot must stay where it was made.
    int made = 0;
    ProviderSlot slot{{&provider}, [this] {
                          ++made;
                          // The provider's data is read without a null check, so a card may be
                          // made only while there is a value. The label keeps the number it was
                          // made with, which tells the tests when that was.
                          return new QLabel(QString::number(provider.data()->value));
                      }};
};

// Answers 7 a moment after it is asked.
QCoro::Task<Result<int>> slowSeven()
{
    // The timer lives in the coroutine's frame and so survives the wait; its 20 ms leave time to
    // observe the loading state.
    QTimer moment;
    moment.setSingleShot(true);
    moment.start(20);
    co_await moment;
    co_return 7;
}

} // namespace

class ProviderSlotTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFollowingCardIsKeptForNamedRecords_data();
    void aFollowingCardIsKeptForNamedRecords();
    void aHiddenCardIsMadeAgainWhenItShows_data();
    void aHiddenCardIsMadeAgainWhenItShows();
    void aContentIsShownWhileFilled_data();
    void aContentIsShownWhileFilled();
    void aFilledContentStaysThroughAReload();
};

void ProviderSlotTest::aFollowingCardIsKeptForNamedRecords_data()
{
    QTest::addColumn<bool>("follows");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("madeAgain");
    // The card is kept only when both hold: the change names its records, and the card says it
    // follows them.
    QTest::newRow("records named, card follows") << true << QStringList{u"-N1"_s} << false;
    QTest::newRow("records named, card does not follow") << false << QStringList{u"-N1"_s} << true;
    QTest::newRow("a whole new value") << true << QStringList() << true;
}

void ProviderSlotTest::aFollowingCardIsKeptForNamedRecords()
{
    QFETCH(bool, follows);
    QFETCH(QStringList, keys);
    QFETCH(bool, madeAgain);

    CountSlot counted;
    const std::shared_ptr<FakeCount>& source = counted.source;
    Provider<Count>& provider = counted.provider;
    const int& made = counted.made;
    ProviderSlot& slot = counted.slot;
    QStringList told;
    slot.setCardFollowsRecords([&](ProviderBase* changed, const QStringList& names) {
        if (changed != &provider)
            return false;
        // Gathers the names from all calls, so the first whole value must add none for the later
        // comparison with keys to hold.
        told += names;
        return follows;
    });
    slot.resize(300, 200);
    slot.show();
    QCOMPARE(slot.shown(), ProviderSlot::Shown::Loading);

    source->setWhole(1);
    QCOMPARE(slot.shown(), ProviderSlot::Shown::Card);
    QCOMPARE(made, 1);
    QWidget* first = slot.card();
    QVERIFY(first->isVisible());

    source->change(2, keys);
    QCOMPARE(told, keys);
    QCOMPARE(made, madeAgain ? 2 : 1);
    QCOMPARE(slot.card() == first, !madeAgain);
    QVERIFY(slot.card()->isVisible());

    // A failure shows its text; the value back, the card is made again whatever it follows.
    source->fail();
    QCOMPARE(slot.shown(), ProviderSlot::Shown::Error);
    QCOMPARE(slot.errorText(), u"Lecture impossible"_s);
    // One or two cards have been made by now, depending on the row, so the next count is relative.
    const int before = made;
    source->setWhole(3);
    QCOMPARE(slot.shown(), ProviderSlot::Shown::Card);
    QCOMPARE(made, before + 1);
    QCOMPARE(static_cast<QLabel*>(slot.card())->text(), u"3"_s);
}

void ProviderSlotTest::aHiddenCardIsMadeAgainWhenItShows_data()
{
    QTest::addColumn<QStringList>("keys"); // the change the hidden card cannot follow
    QTest::newRow("a whole new value") << QStringList();
    QTest::newRow("records named, card does not follow") << QStringList{u"-N0"_s};
}

// A card that could not follow a change while another page lay on top is made again once it
// shows, and follows nothing in between: its rows would be out of step with the records.
void ProviderSlotTest::aHiddenCardIsMadeAgainWhenItShows()
{
    QFETCH(QStringList, keys);

    CountSlot counted;
    const std::shared_ptr<FakeCount>& source = counted.source;
    const int& made = counted.made;
    ProviderSlot& slot = counted.slot;
    int followed = 0;
    slot.setCardFollowsRecords([&](ProviderBase*, const QStringList& names) {
        ++followed;
        return !names.contains(u"-N0"_s);
    });
    slot.resize(300, 200);
    slot.show();
    source->setWhole(1);
    QCOMPARE(made, 1);

    slot.hide();
    source->change(2, {u"-N1"_s}); // followed while hidden
    QCOMPARE(followed, 1);
    if (keys.isEmpty())
        source->setWhole(3);
    else
        source->change(3, keys);
    source->change(4, {u"-N2"_s}); // not followed: the card is out of step until made again
    QCOMPARE(made, 1);
    // The change to -N1 was the first call. A refused -N0 makes two, while a whole new value asks
    // nothing and leaves one. In both cases -N2 must not be asked about.
    QCOMPARE(followed, keys.isEmpty() ? 1 : 2);

    slot.show();
    // Two missed changes cost one new card, made from the latest value, 4.
    QCOMPARE(made, 2);
    QCOMPARE(slot.shown(), ProviderSlot::Shown::Card);
    QVERIFY(slot.card()->isVisible());
    QCOMPARE(static_cast<QLabel*>(slot.card())->text(), u"4"_s);
    QWidget* shownCard = slot.card();

    // Current again, it follows what comes.
    source->change(5, {u"-N3"_s});
    QCOMPARE(made, 2);
    QCOMPARE(slot.card(), shownCard);
    QCOMPARE(followed, keys.isEmpty() ? 2 : 3);
}

void ProviderSlotTest::aContentIsShownWhileFilled_data()
{
    QTest::addColumn<bool>("failed"); // the source fails after its first value
    QTest::newRow("a value") << false;
    QTest::newRow("a failure after a value") << true;
}

void ProviderSlotTest::aContentIsShownWhileFilled()
{
    QFETCH(bool, failed);
    auto source = std::make_shared<FakeCount>();
    Provider<Count> provider(LiveAttach<Count>{[source] {
        return source;
    }});
    auto* content = new QLabel;
    int fills = 0;
    // On a failure the provider's data is expected to be null: the text is emptied and false
    // returned, although the fake source still has its count.
    ProviderSlot slot({&provider}, content, [&] {
        ++fills;
        const Count* count = provider.data();
        content->setText(count != nullptr ? QString::number(count->value) : QString());
        return count != nullptr;
    });
    slot.resize(300, 200);
    slot.show();
    QCOMPARE(slot.shown(), ProviderSlot::Shown::Loading);
    QVERIFY(!content->isVisible());
    QVERIFY(!slot.errorLabel()->isVisible());

    source->setWhole(1);
    source->change(2, {u"-N1"_s});
    if (failed)
        source->fail();
    QCOMPARE(slot.shown(), failed ? ProviderSlot::Shown::Error : ProviderSlot::Shown::Card);
    QCOMPARE(slot.card(), content);
    QCOMPARE(content->isVisible(), !failed);
    QCOMPARE(slot.errorLabel()->isVisible(), failed);
    QCOMPARE(slot.errorText(), failed ? u"Lecture impossible"_s : QString());
    // Filled in place at each change, never made again.
    QCOMPARE(content->text(), failed ? QString() : u"2"_s);
    // A lower bound, because setWhole() signals twice, once for the value and once for the status,
    // and the fills each value causes are not fixed here.
    QVERIFY(fills >= 3);
}

void ProviderSlotTest::aFilledContentStaysThroughAReload()
{
    Provider<int> provider([] { return slowSeven(); });
    auto* content = new QLabel;
    ProviderSlot slot({&provider}, content, [&provider] { return provider.data() != nullptr; });
    slot.show();
    QTRY_COMPARE(slot.shown(), ProviderSlot::Shown::Card);

    provider.refresh();
    // Checked before the event loop runs again, so the second load cannot have ended: the provider
    // is loading while the slot must still show the content.
    QCOMPARE(provider.state(), ProviderBase::State::Loading);
    QCOMPARE(slot.shown(), ProviderSlot::Shown::Card);
    QVERIFY(content->isVisible());
    // Waits for the reload to end, so that the slot is also checked once the new value is in.
    QTRY_COMPARE(provider.state(), ProviderBase::State::Data);
    QCOMPARE(slot.shown(), ProviderSlot::Shown::Card);
}

QTEST_MAIN(ProviderSlotTest)
#include "provider_slot_test.moc"
