#pragma once

#include "cloud/store_address.h"
#include "repository/live_collection.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <typeinfo>

class QNetworkAccessManager;

namespace tq {

class AuthSession;
class RestClient;
class SignInState;
struct AcknowledgedWrite;

// The records of a live collection that one reader keeps (buyers out of all the parties):
// worked out again whenever the collection changes.
template <typename R> class LiveSelection final : public LiveSource<RecordList<R>> {
public:
    LiveSelection(std::shared_ptr<LiveSource<RecordList<R>>> all,
                  std::function<bool(const R&)> keep)
        : m_all(std::move(all))
        , m_keep(std::move(keep))
    {
        QObject::connect(m_all.get(), &LiveSourceBase::updated, this,
                         [this](const QStringList& keys) {
                             select();
                             Q_EMIT this->updated(keys);
                         });
        QObject::connect(m_all.get(), &LiveSourceBase::statusChanged, this, &LiveSelection::mirror);
        select();
        mirror();
    }

    const RecordList<R>* value() const override { return m_all->value() ? &m_list : nullptr; }

private:
    void select()
    {
        m_list = {};
        if (const RecordList<R>* all = m_all->value()) {
            m_list.skipped = all->skipped;
            for (const R& record : all->records) {
                if (m_keep(record))
                    m_list.records.append(record);
            }
        }
    }
    void mirror()
    {
        this->setStatus(m_all->status(), m_all->failure());
        this->setSettled(m_all->isSettled());
    }

    std::shared_ptr<LiveSource<RecordList<R>>> m_all;
    std::function<bool(const R&)> m_keep;
    RecordList<R> m_list;
};

// Every collection followed live, one per collection of the node in use, shared by the
// readers that hold it and closed once none does. Writes the store acknowledges reach the
// collections they touch before their writer resumes, so a reader always finds its own
// writes. When the shop in use changes, closeAll() closes every stream first.
class LiveCollections final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveCollections)

public:
    LiveCollections(RestClient& rest, const SignInState& state, QObject* parent = nullptr);
    ~LiveCollections() override;

    // The collection `name` of the node in use; `what` names it in French error texts.
    template <typename R>
    std::shared_ptr<LiveSource<RecordList<R>>> collection(const QString& name, const QString& what)
    {
        const QString node = m_state.activeDatabaseId();
        return at<R>({node, name}, {}, what, {});
    }

    // The collection at `location` from the database's root, read with `query`, keeping the
    // records `keep` keeps.
    template <typename R>
    std::shared_ptr<LiveSource<RecordList<R>>>
    at(const QStringList& location, const StoreAddress::Query& query, const QString& what,
       std::function<bool(const R&)> keep)
    {
        const QString id = idOf(location, query) + u'\n' + QString::fromLatin1(typeid(R).name());
        if (auto held = std::static_pointer_cast<LiveCollection<R>>(m_byId.value(id).lock()))
            return held;
        const QUrl url = StoreAddress::of(baseUrl(), location, query);
        return follow(id, url,
                      new LiveCollection<R>(streamNetwork(), session(), url, location, what,
                                            std::move(keep)));
    }

    // One value of the node in use (`path` under it, such as the profile's invoice counter),
    // followed as the collections are.
    std::shared_ptr<LiveSource<QJsonValue>> value(const QStringList& path, const QString& what);

    // Closes every stream and empties every collection, for good: the readers that still
    // hold one see nothing more of it.
    void closeAll();

    // How long a stream may stay down before its collection shows the error: the channel's
    // kDownLimitMs unless a test shortens it. Holds for what is followed from then on.
    int downLimit() const { return m_downLimitMs; }
    void setDownLimit(int ms) { m_downLimitMs = ms; }
    // The longest wait before a stream is opened again (after a refusal, a "cancel", or as
    // the backoff of a stream that keeps breaking): EventStream::kMaxBackoffMs unless a test
    // shortens it. Holds for what is followed from then on.
    int retryLimit() const { return m_retryLimitMs; }
    void setRetryLimit(int ms) { m_retryLimitMs = ms; }

    // The streams open now (answered), over every collection alive.
    int openStreams() const;
    // The network access the streams go through (a benchmark follows what they receive).
    QList<QNetworkAccessManager*> streamNetworks() const;

    // Streams that share one network access. Each stream holds one connection for as long as
    // it is open, and a network access opens only six to a server: the requests of the
    // program have their own.
    static constexpr int kStreamsPerNetwork = 5;

private:
    // Holds `raw` (a LiveCollection or a LiveValue) under `id` and starts it.
    template <typename L> std::shared_ptr<L> follow(const QString& id, const QUrl& url, L* raw)
    {
        std::shared_ptr<L> made(raw, [](L* followed) {
            followed->close();
            followed->deleteLater();
        });
        remember(id, made, made);
        made->setDownLimit(m_downLimitMs);
        made->setRetryLimit(m_retryLimitMs);
        if (url.isValid() && StoreAddress::isValidNodeId(m_state.activeDatabaseId()))
            made->start();
        else
            made->fail(StoreAddress::noShop());
        return made;
    }
    void onWrite(const AcknowledgedWrite& write);
    QString baseUrl() const;
    std::shared_ptr<QNetworkAccessManager> streamNetwork();
    AuthSession& session() const;
    static QString idOf(const QStringList& location, const StoreAddress::Query& query);
    void remember(const QString& id, std::weak_ptr<void> held,
                  std::weak_ptr<LiveLocation> location);

    RestClient& m_rest;
    const SignInState& m_state;
    QHash<QString, std::weak_ptr<void>> m_byId;
    QHash<QString, std::weak_ptr<LiveLocation>> m_locations;
    QList<std::shared_ptr<QNetworkAccessManager>> m_streamNetworks;
    int m_downLimitMs = LiveChannel::kDownLimitMs;
    int m_retryLimitMs = EventStream::kMaxBackoffMs;
};

} // namespace tq
