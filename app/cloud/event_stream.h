#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace tq {

class AuthSession;

// One event of a database stream: its name ("put", "patch") and its data, a JSON text.
struct StreamEvent {
    QByteArray name;
    QByteArray data;
};

// A database location followed through the realtime stream (GET with Accept:
// text/event-stream and the session's token). It passes on "put" and "patch" events as they
// come, and keeps itself open: a stream that breaks (network, server restart, "cancel") is
// opened again after a backoff of at most a few seconds, and after "auth_revoked" or a refused
// token with a renewed token. Every opening starts with a "put" of the whole value, so a
// reader that replaces its copy then misses nothing written while the stream was down.
class EventStream final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EventStream)

public:
    // `url` holds no token: each opening adds a current one.
    EventStream(QNetworkAccessManager& network, AuthSession& session, QUrl url,
                QObject* parent = nullptr);
    ~EventStream() override;

    // Opens the stream, and keeps it open until stop().
    void start();
    // Closes the stream for good: its reply is aborted, nothing more is signalled.
    void stop();

    bool isUp() const { return m_up; }
    const QUrl& url() const { return m_url; }
    // How many times a stream was opened (answered 200), for tests and benchmarks.
    int openings() const { return m_openings; }
    // The longest wait before opening again: after a refusal or a "cancel", and where the
    // backoff of a stream that keeps breaking stops growing. kMaxBackoffMs unless a test
    // shortens it; holds from the next wait on.
    int retryLimit() const { return m_retryLimitMs; }
    void setRetryLimit(int ms) { m_retryLimitMs = ms; }

    // The longest quiet on an open stream before it counts as broken: the server sends a
    // keep-alive well within it.
    static constexpr int kQuietLimitMs = 45000;
    // The longest wait before opening again, unless set otherwise.
    static constexpr int kMaxBackoffMs = 4000;
    // An event still coming once this many bytes are in is passed on in pieces.
    static constexpr qsizetype kPieceFrom = 256 * 1024;
    // The largest piece read at once.
    static constexpr qsizetype kPieceSize = 64 * 1024;
    // The most read in one turn of the event loop: what came while the window was busy (tens
    // of megabytes of a large first value) is read over several turns, so that the window
    // paints and answers between them.
    static constexpr qsizetype kTurnBytes = 2 * 1024 * 1024;

Q_SIGNALS:
    // A "put" or "patch" event, in the order the server sent them.
    void eventArrived(const tq::StreamEvent& event);
    // An event whose data is larger than kPieceFrom comes in pieces as it arrives:
    // eventStarted, then its data piece by piece (their concatenation is the data), then
    // eventFinished. A stream that breaks on the way signals upChanged(false) instead.
    void eventStarted(const QByteArray& name);
    void eventPiece(const QByteArray& piece);
    void eventFinished();
    // The stream went down (up: false) or an opening was answered (up: true).
    void upChanged(bool up);
    // An opening failed: `error` as a read of the location would have failed (refused
    // access, no answer). The stream tries again by itself.
    void openFailed(const tq::Error& error);

private:
    void open();
    QCoro::Task<void> openWithToken(bool renew, quint64 attempt);
    void onReadyRead();
    // Reads what the reply holds, at most kTurnBytes unless `whole`, and passes its events on;
    // what is left is read in the next turn (m_turnTimer).
    void readAvailable(bool whole);
    void onFinished();
    void takeEvents();
    // Passes on what came of an event being passed in pieces; false while it is not whole.
    bool takePieces();
    // Starts passing the event in the buffer in pieces, when it is a large "put" or "patch"
    // on one data line.
    bool startPieces();
    void handle(const QByteArray& name, QByteArray data);
    // Ends the current reply; the next opening waits `delayMs`, with a renewed token when asked.
    void retry(int delayMs, bool renewToken);
    // Aborts the reply in hand and forgets what it brought.
    void dropReply();
    // Forgets the bytes of events not yet passed on.
    void forgetEvents();
    void setUp(bool up);
    int nextBackoff();

    QNetworkAccessManager& m_network;
    AuthSession& m_session;
    QUrl m_url;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;  // bytes of m_buffer already searched for an event's end
    bool m_inPieces = false;  // an event is being passed on in pieces
    bool m_pieceLine = false; // ... and its (first) data line is still coming
    bool m_wholeOnly = false; // the event in the buffer is read whole, however large
    QTimer m_retryTimer;
    QTimer m_turnTimer; // the next turn's read
    bool m_renewOnRetry = false;
    bool m_running = false;
    bool m_up = false;
    bool m_refusedOnce = false; // a 401 answered with the current token: renew it once
    int m_backoffMs = 0;
    int m_retryLimitMs = kMaxBackoffMs;
    int m_openings = 0;
    quint64 m_attempt = 0; // counts openings asked, so a token answered late is not used
};

} // namespace tq
