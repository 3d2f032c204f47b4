#pragma once

#include "repository/live_collection.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace tq {

// One value of the store (a field such as a profile's invoice counter), kept current through
// the store's stream as a collection is: the stream's first "put" is its value, and each event
// or acknowledged write of this program at or above it replaces it. Null while the store holds
// nothing there.
class LiveValue final : public LiveSource<QJsonValue>, public LiveLocation, private LiveTree {
public:
    LiveValue(std::shared_ptr<QNetworkAccessManager> network, AuthSession& session, QUrl url,
              QStringList location, QString what)
        : m_network(std::move(network))
        , m_location(std::move(location))
        , m_channel(
              *m_network, session, std::move(url), std::move(what), *this,
              [this](LiveSourceBase::Status status, Error error) {
                  this->setStatus(status, std::move(error));
              },
              [this](bool settled) { this->setSettled(settled); })
    {
    }

    void start() { m_channel.start(); }
    void setDownLimit(int ms) { m_channel.setDownLimit(ms); }
    void setRetryLimit(int ms) { m_channel.setRetryLimit(ms); }
    void fail(Error error) { setStatus(LiveSourceBase::Status::Failed, std::move(error)); }

    const QJsonValue* value() const override { return m_hasValue ? &m_value : nullptr; }
    const QStringList& location() const override { return m_location; }
    using LiveLocation::applyLocal;
    void applyLocal(QList<LivePut> puts) override { m_channel.applyLocal(std::move(puts)); }
    void close() override
    {
        m_channel.close();
        m_value = QJsonValue();
        m_hasValue = false;
        setStatus(LiveSourceBase::Status::Waiting);
    }
    bool streamUp() const override { return m_channel.stream().isUp(); }

private:
    void put(const QStringList& path, const QJsonValue& value, qint64 nowMs) override
    {
        const QJsonValue next =
            nowMs != 0 ? livetree::resolveServerValues(livetree::withValueAt(m_value, path, value),
                                                       m_value, nowMs)
                       : livetree::withValueAt(m_value, path, value);
        m_changed = m_changed || !m_hasValue || next != m_value;
        m_value = next.isUndefined() ? QJsonValue(QJsonValue::Null) : next;
        m_hasValue = true;
    }

    void flush() override
    {
        if (std::exchange(m_changed, false))
            Q_EMIT this->updated(QStringList());
    }

    // A value held as an object: read whole once it is in, as small as a profile's field is.
    class WholeText final : public LiveTree::WholeRead {
    public:
        explicit WholeText(LiveValue& owner)
            : m_owner(owner)
        {
        }
        void feed(QByteArray piece) override { m_text.append(piece); }
        QCoro::Task<Result<Done>> finish() override
        {
            // The pieces end with the event's own closing brace.
            QByteArray text = m_text.trimmed();
            if (text.endsWith('}'))
                text.chop(1);
            const QJsonDocument document = QJsonDocument::fromJson(text);
            if (!document.isObject())
                co_return Error{QStringLiteral("INVALID_JSON"), QString(), 0};
            m_owner.put({}, document.object(), 0);
            co_return Done{};
        }

    private:
        LiveValue& m_owner;
        QByteArray m_text;
    };

    std::shared_ptr<WholeRead> readWhole(std::shared_ptr<std::atomic_bool>) override
    {
        return std::make_shared<WholeText>(*this);
    }

    std::shared_ptr<QNetworkAccessManager> m_network;
    QStringList m_location;
    LiveChannel m_channel;
    QJsonValue m_value;
    bool m_hasValue = false;
    bool m_changed = false;
};

} // namespace tq
