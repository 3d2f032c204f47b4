#include "document/page_painter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainterPath>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace tq::pagepaint {

namespace {

constexpr qreal kPointsPerInch = 72.0;
// Fine enough for a logo and for text placed to a hundredth of a point.
constexpr int kPdfResolution = 1200;
// Decoded pictures are shrunk to this before they go into a document, which shows them small.
constexpr int kMaxPictureSide = 400;

constexpr qreal kUnbounded = 1e6;

} // namespace

QFont font(int points, bool bold)
{
    QFont font;
    // DejaVu maps each ligature it draws back to its letters ("ﬁ"), so the text of a PDF reads
    // back; Manrope's "tt" does not.
    font.setFamilies({u"DejaVu Sans"_s, u"Manrope"_s});
    font.setPixelSize(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

bool begin(QPainter& painter, QPagedPaintDevice& device, const QPageLayout& layout)
{
    device.setPageLayout(layout);
    if (!painter.begin(&device))
        return false;
    painter.scale(device.logicalDpiX() / kPointsPerInch, device.logicalDpiY() / kPointsPerInch);
    painter.setRenderHint(QPainter::Antialiasing);
    return true;
}

qreal textHeight(const QString& text, const QFont& font, qreal width)
{
    if (text.isEmpty())
        return lineHeight(font);
    const QFontMetricsF metrics(font);
    return metrics.boundingRect(QRectF(0, 0, width, kUnbounded), Qt::TextWordWrap, text).height();
}

qreal lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

qreal textWidth(const QString& text, const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& colour, int flags)
{
    painter.save();
    painter.setClipRect(rect.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, flags | Qt::TextWordWrap, text);
    painter.restore();
}

void drawCircularPicture(QPainter& painter, const QRectF& rect, const QImage& picture)
{
    if (picture.isNull())
        return;
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
        image = image.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatioByExpanding,
                             Qt::SmoothTransformation);
    // Cover: the middle square of the picture fills the circle.
    const int side = qMin(image.width(), image.height());
    const QRect middle((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    QPainterPath circle;
    circle.addEllipse(rect);
    painter.save();
    painter.setClipPath(circle, Qt::IntersectClip);
    painter.drawImage(rect, image, middle);
    painter.restore();
}

QByteArray toPdf(const std::function<bool(QPagedPaintDevice&)>& paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool painted = false;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setTitle(u"Document"_s);
        writer.setCreator(u"Tally Quill"_s);
        painted = paint(writer);
    }
    if (!painted)
        return {};
    return buffer.data();
}

} // namespace tq::pagepaint
