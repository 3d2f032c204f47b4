/*
 * Checks tq::PictureLoader against a web server that runs inside the test process on a thread of
 * its own. The server chooses its answer by the path asked for and counts a request before
 * answering it, so a test picks a failure through the address and can check afterwards how often
 * the network was used. Loads run on the test's thread through one shared network manager, while
 * each test function makes its own loader. A failed load must yield the loader's placeholder, not
 * a null pixmap, and isPlaceholder() tells the two outcomes apart.
 */
#include "ui/shell/picture_loader.h"

#include "ui/shell/theme.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// One mebibyte past the loader's limit, so the body is over it by a clear margin and not by a
// rounding.
constexpr qint64 kTooMuch = tq::PictureLoader::kMaxBytes + 1024 * 1024;

std::string pngOf(QSize size, const QColor& colour)
{
    // RGB32 holds no transparency, so a transparent pixel in a loaded picture can only come from
    // the fitting.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A web server on this machine: pictures, failures and slowness by path, and how many times
// each path was asked for.
class PictureServer {
public:
    PictureServer()
    {
        const std::string picture = pngOf(QSize(40, 30), Qt::red);
        m_server.Get("/.*",
                     [this, picture](const httplib::Request& request, httplib::Response& response) {
                         // Counted before the answer is chosen, so requests the client gives up on
                         // are counted too.
                         count(request.path);
                         if (request.path == "/missing.png") {
                             // The body is a good picture, so only the status can make this load
                             // fail.
                             response.status = 404;
                             response.set_content(picture, "image/png");
                         } else if (request.path == "/text.png") {
                             response.set_content("not a picture", "image/png");
                         } else if (request.path == "/announced-large.png") {
                             // set_content() knows the whole body and so announces its length in
                             // the header.
                             response.set_content(std::string(size_t(kTooMuch), '\0'), "image/png");
                         } else if (request.path == "/streamed-large.png") {
                             // Without a length and without end: only the client can stop it.
                             response.set_chunked_content_provider(
                                 "image/png", [this](size_t, httplib::DataSink& sink) {
                                     static const std::string chunk(64 * 1024, '\0');
                                     // Returning false ends the stream: either the server is
                                     // stopping or the client has closed the connection and the
                                     // write failed.
                                     return !m_stopping && sink.write(chunk.data(), chunk.size());
                                 });
                         } else if (request.path == "/slow.png") {
                             // 60 waits of 50 ms hold the answer back for about 3 seconds, well
                             // past the 300 ms limit the tests set. Waiting in short steps lets
                             // the destructor end it early.
                             for (int i = 0; i < 60 && !m_stopping; ++i)
                                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                             response.set_content(picture, "image/png");
                         } else {
                             response.set_content(picture, "image/png");
                         }
                     });
        // Binding comes before the thread starts, so the port is known here and address() never
        // reads it while another thread writes it.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Returning only once the server runs means the first test can connect, and that stop()
        // acts on a server that is already listening.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PictureServer()
    {
        // The flag goes first so that the slow and the endless handlers return; join() would
        // otherwise wait for them.
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }

    QString address(const QString& path) const
    {
        return u"http://127.0.0.1:%1%2"_s.arg(m_port).arg(path);
    }
    int requests(const std::string& path)
    {
        const std::lock_guard lock(m_mutex);
        // A path never asked for gives 0, as the map adds it with a zero count.
        return m_requests[path];
    }

private:
    void count(const std::string& path)
    {
        const std::lock_guard lock(m_mutex);
        ++m_requests[path];
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    // Written by the test's thread and read by the server's handlers, hence atomic; the counts
    // below are shared in the same way under the mutex.
    std::atomic<bool> m_stopping = false;
    std::mutex m_mutex;
    std::map<std::string, int> m_requests;
};

QPixmap loadNow(tq::PictureLoader& loader, const QString& address)
{
    // Runs an event loop until the load has finished, so network replies and timers are still
    // served while the caller waits.
    return QCoro::waitFor(loader.load(address));
}

bool isPlaceholder(tq::PictureLoader& loader, const QPixmap& picture)
{
    // Compared pixel by pixel as images, since QPixmap has no comparison of its own.
    return picture.toImage() == loader.placeholder().toImage();
}

} // namespace

class PictureLoaderTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The server may still be writing when the loader drops a connection. The signal raised by
        // such a write would by default end the whole test process.
        std::signal(SIGPIPE, SIG_IGN);
        QVERIFY(m_files.isValid());
        // A real picture on disk, so the rows for file addresses are refused for where they point
        // and not for a missing or broken file.
        QVERIFY(QFile::copy(tq::theme::markPicture(), m_files.filePath(u"mark.png"_s)));
    }

    void load_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QSize>("size"); // invalid: the placeholder is expected
        const QString file = m_files.filePath(u"mark.png"_s);
        QTest::newRow("web picture") << m_server.address(u"/mark.png"_s) << QSize(40, 30);
        QTest::newRow("own picture by resource path")
            << tq::theme::markPicture() << QSize(200, 200);
        QTest::newRow("own picture by qrc address")
            << u"qrc:/images/quillmark.png"_s << QSize(200, 200);
        QTest::newRow("default shop picture") << tq::defaultShopPicture() << QSize(256, 256);
        QTest::newRow("file address refused") << QUrl::fromLocalFile(file).toString() << QSize();
        QTest::newRow("bare file path refused") << file << QSize();
        QTest::newRow("other scheme refused")
            << m_server.address(u"/mark.png"_s).replace(u"http:"_s, u"ftp:"_s) << QSize();
        QTest::newRow("empty address") << QString() << QSize();
        QTest::newRow("missing resource") << u":/images/none.png"_s << QSize();
        QTest::newRow("status 404 with a picture")
            << m_server.address(u"/missing.png"_s) << QSize();
        QTest::newRow("body that is no picture") << m_server.address(u"/text.png"_s) << QSize();
        QTest::newRow("announced length above 5 MB")
            << m_server.address(u"/announced-large.png"_s) << QSize();
        QTest::newRow("nothing listens") << u"http://127.0.0.1:1/mark.png"_s << QSize();
    }
    void load()
    {
        QFETCH(QString, address);
        QFETCH(QSize, size);
        tq::PictureLoader loader(m_network);
        const QPixmap picture = loadNow(loader, address);
        QVERIFY(!picture.isNull());
        if (size.isValid()) {
            QCOMPARE(picture.size(), size);
            QVERIFY(!isPlaceholder(loader, picture));
        } else {
            QVERIFY(isPlaceholder(loader, picture));
        }
    }

    void streamedAnswerIsCutAtTheLimit()
    {
        tq::PictureLoader loader(m_network);
        QElapsedTimer clock;
        clock.start();
        const QPixmap picture = loadNow(loader, m_server.address(u"/streamed-large.png"_s));
        QVERIFY(isPlaceholder(loader, picture));
        // The stream never ends: only the cut at 5 MB ends the load before its time limit.
        QVERIFY2(clock.elapsed() < 5000, "the load was not cut at its size limit");
    }

    void slowAnswerEndsAtTheTimeLimit()
    {
        tq::PictureLoader loader(m_network, 300);
        QElapsedTimer clock;
        clock.start();
        const QPixmap picture = loadNow(loader, m_server.address(u"/slow.png"_s));
        QVERIFY(isPlaceholder(loader, picture));
        // The bound lies between the loader's 300 ms and the server's 3 seconds: a load that
        // waited for the answer would fail here.
        QVERIFY2(clock.elapsed() < 2000, "the load outlived its time limit");
    }

    void secondLoadComesFromTheCache()
    {
        tq::PictureLoader loader(m_network);
        const QString address = m_server.address(u"/cached.png"_s);
        QCOMPARE(loadNow(loader, address).size(), QSize(40, 30));
        QCOMPARE(loadNow(loader, address).size(), QSize(40, 30));
        // The path is used by no other test, so its count starts at 0 and the second load must
        // leave it at 1.
        QCOMPARE(m_server.requests("/cached.png"), 1);
    }

    void failureIsNotCached()
    {
        tq::PictureLoader loader(m_network, 300);
        const QString address = m_server.address(u"/slow.png"_s);
        // The slow path is shared with other tests, so only the increase counts: from 1 before,
        // two loads must lead to 3.
        const int before = m_server.requests("/slow.png");
        QVERIFY(isPlaceholder(loader, loadNow(loader, address)));
        QVERIFY(isPlaceholder(loader, loadNow(loader, address)));
        // Retried because the count is raised on a server thread, which may lag behind a load that
        // has already timed out.
        QTRY_COMPARE(m_server.requests("/slow.png"), before + 2);
    }

    void labelGetsThePictureFitted_data()
    {
        QTest::addColumn<bool>("circle");
        QTest::newRow("square") << false;
        QTest::newRow("circle") << true;
    }
    void labelGetsThePictureFitted()
    {
        QFETCH(bool, circle);
        tq::PictureLoader loader(m_network);
        QLabel label;
        // The 40 x 30 picture is smaller than the box in height: filling 40 rows makes it about 53
        // wide, and the surplus width is cropped.
        loader.loadInto(&label, m_server.address(u"/mark.png"_s), QSize(40, 40), circle);
        QTRY_VERIFY(!label.pixmap().isNull());
        const QImage shown = label.pixmap().toImage();
        QCOMPARE(shown.size(), QSize(40, 40));
        QCOMPARE(shown.pixelColor(20, 20), QColor(Qt::red));
        // A circle leaves the corners empty; a square is cropped to fill them.
        QCOMPARE(shown.pixelColor(0, 0).alpha(), circle ? 0 : 255);
    }

    void labelGoneBeforeThePictureArrives()
    {
        tq::PictureLoader loader(m_network);
        auto* label = new QLabel;
        loader.loadInto(label, m_server.address(u"/gone.png"_s), QSize(40, 40));
        // Deleted before the event loop runs again, so the answer cannot have been handled yet.
        delete label;
        // Waits until the request has really reached the server; without it the test could pass
        // with no load under way.
        QTRY_COMPARE(m_server.requests("/gone.png"), 1);
        // The answer arrives for a label that is no more, and is dropped.
        QTest::qWait(200);
    }

    void laterAddressWinsOnOneLabel()
    {
        tq::PictureLoader loader(m_network, 300);
        QLabel label;
        loader.loadInto(&label, m_server.address(u"/slow.png"_s), QSize(40, 40));
        loader.loadInto(&label, tq::theme::markPicture(), QSize(40, 40));
        const QImage expected =
            tq::PictureLoader::fitted(QPixmap(tq::theme::markPicture()), QSize(40, 40), false)
                .toImage();
        // No event loop runs between loadInto() and this line, so the program's own picture must
        // be on the label as soon as the call returns.
        QCOMPARE(label.pixmap().toImage(), expected);
        // The slow load ends later (in its placeholder) and must not replace it.
        QTest::qWait(700);
        // By now 700 ms have passed, more than twice the slow load's limit of 300 ms, so its late
        // result has had its chance to reach the label.
        QCOMPARE(label.pixmap().toImage(), expected);
    }

private:
    // Members are destroyed in reverse order, so the server stops and joins its thread before the
    // network manager goes.
    QNetworkAccessManager m_network;
    PictureServer m_server;
    QTemporaryDir m_files;
};

// Creates the application object before the test object, which the pixmaps, labels and event loops
// used above depend on.
QTEST_MAIN(PictureLoaderTest)
#include "picture_loader_test.moc"
