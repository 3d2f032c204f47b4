#include "ui/shell/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMetaEnum>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using tq::theme::Glyph;

// Whether some pixel of `image` shows `colour` at nearly full strength.
bool paints(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && qAbs(pixel.red() - colour.red()) < 40 &&
                qAbs(pixel.green() - colour.green()) < 40 &&
                qAbs(pixel.blue() - colour.blue()) < 40)
                return true;
        }
    }
    return false;
}

} // namespace

class ThemeTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A font file missing from the resources shows as a warning while loading.
        QTest::failOnWarning(QRegularExpression(u"theme: .*"_s));
        tq::theme::install(*qApp);
    }

    void everyGlyphIsDrawn_data()
    {
        QTest::addColumn<Glyph>("glyph");
        const QMetaEnum glyphs = QMetaEnum::fromType<Glyph>();
        for (int i = 0; i < glyphs.keyCount(); ++i)
            QTest::newRow(glyphs.key(i)) << Glyph(glyphs.value(i));
    }
    void everyGlyphIsDrawn()
    {
        QFETCH(Glyph, glyph);
        // A Feather picture missing from the resources would fall back with a warning.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        const QColor red(0xE0, 0x20, 0x20);
        const QIcon icon = tq::theme::icon(glyph, red, 24);
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(QSize(24, 24), 1.0).toImage();
        QCOMPARE(image.size(), QSize(24, 24));
        QVERIFY2(paints(image, red), "the icon shows nothing in the colour asked");

        // The same sign as text: the icon font must hold it, or a label would show a box.
        const QFont font = tq::theme::glyphFont(glyph, 24);
        QVERIFY(QFontMetrics(font).inFontUcs4(tq::theme::glyphText(glyph).toUcs4().first()));
    }

    void fontFamiliesAreLoaded_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Manrope") << tq::theme::manrope() << u"Manrope"_s;
        QTest::newRow("Poppins") << tq::theme::poppins() << u"Poppins"_s;
        QTest::newRow("Jost") << tq::theme::jost() << u"Jost"_s;
    }
    void fontFamiliesAreLoaded()
    {
        QFETCH(QString, family);
        QFETCH(QString, expected);
        QCOMPARE(family, expected);
        QVERIFY(QFontDatabase::families().contains(family));
        // Bold comes from the bold file, not from a synthesised stroke.
        const QFont bold = tq::theme::font(family, 18, QFont::Bold);
        QCOMPARE(QFontInfo(bold).family(), family);
        QVERIFY(QFontDatabase::styles(family).contains(u"Bold"_s));
    }

    void installSetsBaseFontAndLocale()
    {
        QCOMPARE(QFontInfo(QApplication::font()).family(), tq::theme::manrope());
        QCOMPARE(tq::theme::kTextStyle().family(), tq::theme::manrope());
        QCOMPARE(QLocale().name(), u"en_US"_s);
    }

    void coloursAreWrittenForStyleSheets()
    {
        // The alpha stays a 0-255 count, as style sheets read it.
        QCOMPARE(tq::theme::rgba(QColor(1, 2, 3, 4)), u"rgba(1, 2, 3, 4)"_s);
        QCOMPARE(tq::theme::rgba(tq::theme::primary()), u"rgba(37, 99, 235, 255)"_s);
    }

    void picturesAreShipped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::newRow("logo") << tq::theme::logoPicture() << QSize(220, 60);
        QTest::newRow("mark") << tq::theme::markPicture() << QSize(200, 200);
        QTest::newRow("empty") << tq::theme::emptyPicture() << QSize(200, 160);
        QTest::newRow("placeholder") << tq::theme::placeholderPicture() << QSize(256, 256);
    }
    void picturesAreShipped()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QCOMPARE(QPixmap(path).size(), size);
    }
};

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
