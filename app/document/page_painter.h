#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QRectF>
#include <QString>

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

// The height `text` takes when wrapped to `width`; one line for an empty text.
qreal textHeight(const QString& text, const QFont& font, qreal width);
qreal lineHeight(const QFont& font);
qreal textWidth(const QString& text, const QFont& font);

// `text` wrapped in `rect`, aligned by `flags`; what does not fit the rectangle is cut off.
void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& colour, int flags = Qt::AlignLeft | Qt::AlignTop);

// `picture` filling a circle in `rect`, cropped to its middle; nothing for a null picture.
void drawCircularPicture(QPainter& painter, const QRectF& rect, const QImage& picture);

// The PDF that `paint` draws on a writer, or empty bytes when it fails.
QByteArray toPdf(const std::function<bool(QPagedPaintDevice&)>& paint);

} // namespace tq::pagepaint
