/*
 * Breaks, measures and draws text in points on a paged device, places round pictures, and collects
 * what is drawn as PDF bytes. wrappedLines() is the common base: textHeight() counts its lines and
 * drawText() paints them, so a box measured with the same font and width gets the same breaks.
 * begin() has to run first, since it installs the scale that turns points into device units.
 * toPdf() lends a writer to a callback and hands the bytes back only when that callback reports
 * success.
 */
#include "document/page_painter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tq::pagepaint {

namespace {

constexpr qreal kPointsPerInch = 72.0;
// Fine enough for a logo and for text placed to a hundredth of a point.
constexpr int kPdfResolution = 1200;
// Decoded pictures are shrunk to this before they go into a document, which shows them small.
constexpr int kMaxPictureSide = 400;

} // namespace

QFont font(int points, bool bold)
{
    QFont font;
    font.setFamilies({u"DejaVu Sans"_s, u"Manrope"_s});
    // A pixel size, because begin() scales the painter to 72 units an inch: one pixel is then one
    // point on paper. A size in points would be scaled by the device's resolution a second time.
    font.setPixelSize(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    // No ligatures: a PDF's text reads back as typed ("confiance", not "conﬁance"), so that a
    // search in it finds what was written.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

bool begin(QPainter& painter, QPagedPaintDevice& device, const QPageLayout& layout)
{
    device.setPageLayout(layout);
    if (!painter.begin(&device))
        return false;
    // At 1200 dots an inch the factor is 1200 / 72, about 16.67, so 72 units of drawing cover one
    // inch.
    painter.scale(device.logicalDpiX() / kPointsPerInch, device.logicalDpiY() / kPointsPerInch);
    painter.setRenderHint(QPainter::Antialiasing);
    return true;
}

QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        const qsizetype before = lines.size();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString shown = paragraph.mid(line.textStart(), line.textLength());
            while (!shown.isEmpty() && shown.back().isSpace())
                shown.chop(1);
            lines.append(shown);
        }
        layout.endLayout();
        // An empty paragraph must still count as a line: "a\n\nb" gives three lines, and the blank
        // one keeps its height.
        if (lines.size() == before)
            lines.append(QString());
    }
    if (maxLines > 0 && lines.size() > maxLines) {
        // With maxLines 2 and four lines, the second, third and fourth are joined here, so the
        // elision fills the last permitted line with as much text as fits.
        const QString rest = lines.mid(maxLines - 1).join(u' ');
        lines.resize(maxLines);
        // The ellipsis marks what is left out, even when the cut falls at a line's end.
        const QFontMetricsF metrics(font);
        QString last = metrics.elidedText(rest, Qt::ElideRight, width);
        if (last == rest)
            last = metrics.elidedText(rest + u"…"_s, Qt::ElideRight, width);
        lines.last() = last;
    }
    return lines;
}

qreal textHeight(const QString& text, const QFont& font, qreal width, int maxLines)
{
    return qreal(wrappedLines(text, font, width, maxLines).size()) * lineHeight(font);
}

qreal lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

qreal textWidth(const QString& text, const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QFont fittedFont(const QString& text, const QFont& font, qreal width, int floorPoints)
{
    // Needs a font with a pixel size, as font() makes: one sized in points reports -1 here. From
    // 12 with a floor of 9, the sizes 12, 11 and 10 are measured, and 9 is returned unmeasured.
    QFont fitted = font;
    for (int size = font.pixelSize(); size > floorPoints; --size) {
        fitted.setPixelSize(size);
        if (textWidth(text, fitted) <= width)
            return fitted;
    }
    // qMin keeps a font that is already below the floor from growing: 8 with a floor of 9 stays 8.
    fitted.setPixelSize(qMin(floorPoints, font.pixelSize()));
    return fitted;
}

void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& colour, int flags)
{
    const qreal height = lineHeight(font);
    // A hair of slack, so that a box measured with textHeight() holds all its lines.
    const int room = (flags & Qt::TextSingleLine) != 0
                         ? 1
                         : qMax(1, int(std::floor(rect.height() / height + 0.01)));
    // A rectangle 40 high with lines of 14 has room for 2; one lower than a single line still gets
    // 1.
    const QStringList lines = wrappedLines(text, font, rect.width(), room);
    const qreal used = qreal(lines.size()) * height;
    qreal y = rect.top();
    if ((flags & Qt::AlignVCenter) != 0)
        y += (rect.height() - used) / 2;
    else if ((flags & Qt::AlignBottom) != 0)
        y += rect.height() - used;
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // The vertical alignment is already in y, so just the horizontal part of the flags is passed
    // on.
    const int horizontal = (flags & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine;
    for (const QString& line : lines) {
        painter.drawText(QRectF(rect.left(), y, rect.width(), height), horizontal, line);
        y += height;
    }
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
    // A 1000 by 500 picture is 800 by 400 by now, as the expanding scale brings the shorter side
    // to 400; the square then starts at x = 200.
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
    // After a failure the buffer may hold part of a document, so it is dropped and the caller can
    // tell by the empty result.
    if (!painted)
        return {};
    return buffer.data();
}

} // namespace tq::pagepaint
