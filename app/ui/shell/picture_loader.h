#pragma once

#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QUrl>

class QLabel;
class QNetworkAccessManager;

namespace tq {

// Addresses of the default pictures. They are settings: an environment variable replaces the
// program's own picture, which serves a shop without a connection too.
// The picture a new shop profile and a new customer or supplier start with
// (TALLYQUILL_DEFAULT_PROFILE_PICTURE).
QString defaultProfilePicture();
// The picture of the profile that stands in for a missing one
// (TALLYQUILL_DEFAULT_SHOP_PICTURE).
QString defaultShopPicture();
// The picture a new product starts with (TALLYQUILL_DEFAULT_PRODUCT_PICTURE).
QString defaultProductPicture();

// Loads the pictures that records name by address: web pictures (http and https) and the
// program's own (":/..." and "qrc:/..."). Anything else, a local file included, is refused:
// a record is no reason to read this machine's disk. A picture that cannot be had (refused
// address, no answer, status other than 200, more than 5 MB, past the time limit, not an
// image) comes back as the placeholder picture, never as an error. The last pictures loaded
// are kept by address, so the bars of every page do not fetch the shop's picture again.
// One for the program; it outlives every load it starts.
class PictureLoader final {
    Q_DISABLE_COPY_MOVE(PictureLoader)

public:
    static constexpr qint64 kMaxBytes = 5 * 1024 * 1024;
    static constexpr int kCachedPictures = 32;
    // Larger pictures are scaled down when decoded: screens show them small, and the cache
    // then holds at most a few megabytes a picture.
    static constexpr int kMaxSide = 1024;

    explicit PictureLoader(QNetworkAccessManager& network, int timeoutMs = 15000);

    // The picture at `address`, or the placeholder.
    QCoro::Task<QPixmap> load(QString address);
    // Shows the picture at `address` in `label`, fitted to `size` (cropped to fill it, and to
    // a circle when asked). The label may be gone when the picture arrives; when it was asked
    // for another address meanwhile, the later one wins.
    void loadInto(QLabel* label, QString address, QSize size, bool circle = false);

    // What stands in for a picture that cannot be had.
    QPixmap placeholder() const;

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }
    void clearCache() { m_cache.clear(); }

    // `picture` scaled to fill `size` and cropped to its middle; a circle when asked.
    static QPixmap fitted(const QPixmap& picture, QSize size, bool circle, qreal pixelRatio = 1.0);
    // The bytes decoded with the limits above; null when they are no picture.
    static QImage decode(const QByteArray& bytes);

private:
    QCoro::Task<QImage> fetch(QUrl url);

    QNetworkAccessManager& m_network;
    int m_timeoutMs;
    QCache<QString, QPixmap> m_cache;
};

} // namespace tq
