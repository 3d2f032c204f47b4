/*
 * Turns a picture address into a pixmap and keeps the good ones in a cache keyed by the trimmed
 * address. load() looks in the cache, then tells a program resource from a web address, reads or
 * fetches the bytes and passes them to decode(), which enforces the size limits; whatever leaves
 * no image ends as the placeholder. loadInto() marks the label with the address it wants and
 * starts fillLabel(), which awaits load() and checks that mark before it sets the pixmap. The
 * coroutines use the loader across their suspensions, so it must outlive them.
 */
#include "ui/shell/picture_loader.h"

#include "ui/shell/theme.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// Dynamic property on a label holding the address last asked for it, which is how a late load
// finds that it has been overtaken.
constexpr char kAddressProperty[] = "tqPictureAddress";
// Past this many pixels a picture is refused before it is decoded.
constexpr qint64 kMaxPixels = 50'000'000;

// An unset variable and one holding just blanks both give the fallback. The variable is read again
// at each call.
QString settingOr(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? fallback : value;
}

// The resource path an address names, or "" when it names none.
QString resourcePath(const QString& address)
{
    if (address.startsWith(u":/"_s))
        return address;
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && url.scheme().compare(u"qrc"_s, Qt::CaseInsensitive) == 0 &&
        url.host().isEmpty() && url.path().startsWith(u'/'))
        return u":"_s + url.path();
    return {};
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

// The label is held by QPointer because it may be deleted during the await; address and size are
// taken by value because the caller's variables are gone by then.
QCoro::Task<> fillLabel(PictureLoader& loader, QPointer<QLabel> label, QString address, QSize size,
                        bool circle)
{
    QCoro::Task<QPixmap> loading = loader.load(address);
    const QPixmap picture = co_await loading;
    // Both sides are the address as the caller gave it, not the trimmed one that load() uses as
    // its key.
    if (!label || label->property(kAddressProperty).toString() != address)
        co_return;
    label->setPixmap(
        size.isEmpty() ? picture
                       : PictureLoader::fitted(picture, size, circle, label->devicePixelRatioF()));
}

} // namespace

QString defaultProfilePicture()
{
    return settingOr("TALLYQUILL_DEFAULT_PROFILE_PICTURE", u"qrc:/images/placeholder.png"_s);
}

QString defaultShopPicture()
{
    return settingOr("TALLYQUILL_DEFAULT_SHOP_PICTURE", u"qrc:/images/shop.png"_s);
}

QString defaultProductPicture()
{
    return settingOr("TALLYQUILL_DEFAULT_PRODUCT_PICTURE", u"qrc:/images/placeholder.png"_s);
}

// Each picture is inserted at QCache's default cost of 1, so the maximum cost is a count: the 33rd
// picture pushes out the least recently used one.
PictureLoader::PictureLoader(QNetworkAccessManager& network, int timeoutMs)
    : m_network(network)
    , m_timeoutMs(timeoutMs)
    , m_cache(kCachedPictures)
{
}

QCoro::Task<QPixmap> PictureLoader::load(QString address)
{
    address = address.trimmed();
    if (const QPixmap* cached = m_cache.object(address)) {
        // The cache owns the object and may delete it at a later insert, so a copy is handed out,
        // never the pointer.
        const QPixmap copy = *cached;
        co_return copy;
    }

    QImage image;
    const QString resource = resourcePath(address);
    const QUrl url(address, QUrl::StrictMode);
    if (!resource.isEmpty()) {
        QFile file(resource);
        // The size is checked before reading, so an oversized resource is not brought into memory.
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxBytes)
            image = decode(file.readAll());
    } else if (isWebAddress(url)) {
        QCoro::Task<QImage> fetching = fetch(url);
        image = co_await fetching;
    }

    // The placeholder is returned without being cached, so a picture that failed once is tried
    // again at the next call.
    if (image.isNull()) {
        const QPixmap fallback = placeholder();
        co_return fallback;
    }
    const QPixmap picture = QPixmap::fromImage(image);
    m_cache.insert(address, new QPixmap(picture));
    co_return picture;
}

QCoro::Task<QImage> PictureLoader::fetch(QUrl url)
{
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setRawHeader("Accept", "image/*");
    QNetworkReply* reply = m_network.get(request);

    // Too large a picture is cut off as soon as it shows: by its announced length, or once
    // more than the limit has arrived. The body is drained as it comes, with a small read
    // buffer, so the network layer never holds more than that ahead of the count.
    const qint64 limit = kMaxBytes;
    // Shared by the readyRead handler and this coroutine, which both add to it.
    auto body = std::make_shared<QByteArray>();
    reply->setReadBufferSize(256 * 1024);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit] {
        // A server need not announce a length; the count in the readyRead handler covers that
        // case.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, limit] {
        body->append(reply->readAll());
        if (body->size() > limit)
            reply->abort();
    });
    // A whole-load limit: a server that trickles bytes must not hold the picture forever.
    QTimer::singleShot(m_timeoutMs, reply, [reply] { reply->abort(); });

    co_await reply;
    QImage image;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // abort() leaves an error on the reply, so a load cut off by size or time fails this test and
    // its partial body is not decoded.
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        // Takes what arrived after the last readyRead; decode() checks the total against the limit
        // once more.
        body->append(reply->readAll());
        image = decode(*body);
    }
    // The reply is the connections' and the timer's context object, so deleting it also cancels a
    // timer that has not fired yet.
    reply->deleteLater();
    co_return image;
}

void PictureLoader::loadInto(QLabel* label, QString address, QSize size, bool circle)
{
    if (!label)
        return;
    // Set before the load starts: a cached picture can arrive before fillLabel() returns, and its
    // check needs the new address. The task is dropped on purpose, as a QCoro task runs on without
    // its handle.
    label->setProperty(kAddressProperty, address);
    fillLabel(*this, label, address, size, circle);
}

QPixmap PictureLoader::placeholder() const
{
    return QPixmap(theme::placeholderPicture());
}

QPixmap PictureLoader::fitted(const QPixmap& picture, QSize size, bool circle, qreal pixelRatio)
{
    if (picture.isNull() || size.isEmpty())
        return picture;
    // Work is done in device pixels. For a 400 × 200 picture, size 100 × 100 and ratio 2, the
    // target is 200 × 200, the scaled picture 400 × 200, and the crop starts at x = 100, y = 0.
    const QSize target = size * pixelRatio;
    const QPixmap scaled =
        picture.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect middle((scaled.width() - target.width()) / 2,
                       (scaled.height() - target.height()) / 2, target.width(), target.height());
    QPixmap result(target);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (circle) {
        QPainterPath round;
        round.addEllipse(QRectF(QPointF(0, 0), QSizeF(target)));
        painter.setClipPath(round);
    }
    painter.drawPixmap(QPoint(0, 0), scaled, middle);
    painter.end();
    // Set after painting, so that the drawing above counts in device pixels; the 200 × 200 result
    // then shows as 100 × 100.
    result.setDevicePixelRatio(pixelRatio);
    return result;
}

QImage PictureLoader::decode(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Read from the header where the format allows it, before pixels are decoded. Otherwise the
    // size is invalid, and the check after read() is what bounds the picture.
    const QSize size = reader.size();
    if (size.isValid()) {
        // Widened to 64 bits before multiplying, as the product could overflow an int. 10000 ×
        // 6000 is 60 million and refused; 4000 × 2000 passes and is decoded at 1024 × 512.
        if (qint64(size.width()) * size.height() > kMaxPixels)
            return {};
        if (size.width() > kMaxSide || size.height() > kMaxSide)
            reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > kMaxSide || image.height() > kMaxSide))
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace tq
