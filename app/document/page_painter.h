#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;

namespace tq::pagepaint {

// Shared by the document painters: every length is in points, whatever the device's
// resolution, so a PDF and a printed page come out the same.

// The documents' font at `points`; unhinted, so that what is measured is what is drawn.
QFont font(int points, bool bold = false);

// Sets `layout` on the device, begins `painter` on it and scales it to points. The device
// keeps no margins of its own (a printer draws on the full sheet): the painters place their
// margins themselves. False when the device cannot be painted on.
bool begin(QPainter& painter, QPagedPaintDevice& device, const QPageLayout& layout);

// The lines `text` takes in a box `width` wide: broken at blanks, and inside a word longer
// than the box. With `maxLines` above 0, what passes that many lines is left out and the last
// line ends with "…". An empty text takes one empty line.
QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines = 0);

// The height `text` takes when wrapped to `width` (at most `maxLines` lines when above 0).
qreal textHeight(const QString& text, const QFont& font, qreal width, int maxLines = 0);
qreal lineHeight(const QFont& font);
qreal textWidth(const QString& text, const QFont& font);

// The font `text` is drawn in within `width`: `font` when the text stands on one line there,
// else the same a point smaller, down to `floorPoints`; at the floor, the text wraps. An
// amount that is too wide for its cell shows whole this way, never cut.
QFont fittedFont(const QString& text, const QFont& font, qreal width, int floorPoints);

// `text` wrapped in `rect`, aligned by `flags`: never cut at the sides; as many lines as the
// rectangle is tall, the last one ending with "…" when text is left over.
void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& colour, int flags = Qt::AlignLeft | Qt::AlignTop);

// `picture` filling a circle in `rect`, cropped to its middle; nothing for a null picture.
void drawCircularPicture(QPainter& painter, const QRectF& rect, const QImage& picture);

// The PDF that `paint` draws on a writer, or empty bytes when it fails.
QByteArray toPdf(const std::function<bool(QPagedPaintDevice&)>& paint);

} // namespace tq::pagepaint
