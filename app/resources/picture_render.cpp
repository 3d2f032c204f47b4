// Renders one of the program's SVG pictures to a PNG at build time:
//   tq_picture_render <picture.svg> <picture.png> <width> <height> [font.ttf...]
// The fonts are those the picture's text is set in; no system font is looked at, so the
// picture comes out the same on every machine.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s picture.svg picture.png width height [font...]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();

    for (qsizetype i = 5; i < arguments.size(); ++i) {
        if (QFontDatabase::addApplicationFont(arguments[i]) < 0) {
            std::fprintf(stderr, "cannot load font %s\n", qPrintable(arguments[i]));
            return 1;
        }
    }
    bool widthOk = false;
    bool heightOk = false;
    const QSize size(arguments[3].toInt(&widthOk), arguments[4].toInt(&heightOk));
    QSvgRenderer renderer(arguments[1]);
    if (!renderer.isValid() || !widthOk || !heightOk || size.isEmpty()) {
        std::fprintf(stderr, "cannot render %s\n", qPrintable(arguments[1]));
        return 1;
    }

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
    painter.end();
    if (!image.save(arguments[2], "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(arguments[2]));
        return 1;
    }
    return 0;
}
