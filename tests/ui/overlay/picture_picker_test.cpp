/*
 * Checks what happens when the user picks a picture file: a valid one replaces the preview
 * silently, while a refused or cancelled choice leaves the old picture in place. Each row writes a
 * real file to a temporary folder, and a replaced file chooser returns its path, so no dialog
 * opens. Overlay changes are logged as text, and the test then compares that log, the picked path
 * and the preview. The stored picture is red and the written ones are blue, so a corner pixel
 * tells which of them shows.
 */
#include "ui/shell/picture_picker.h"

#include "ui/overlay/fake_clock.h"
#include "ui/shell/overlay.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

enum class Choice { Png, CapitalJpeg, LargePng, TextNamedPng, PngNamedGif, Cancel };

const QString kAddress = u"https://pictures.example/shop.png"_s;
// The "Error: " in front is added by describe() from the overlay's kind and is not part of the
// text shown.
const QString kRefused = u"Error: Ce fichier n'est pas une image valide."_s;

QPixmap filled(const QSize& size, Qt::GlobalColor colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

QString describe(const Overlay& overlay)
{
    // Indexed by the numeric value of the kind, so the names must stay in the order of
    // Overlay::Kind and grow with it.
    static const char* const kNames[] = {"None", "Busy", "Success", "Error", "Info"};
    return QString::fromLatin1(kNames[static_cast<int>(overlay.kind())]) + u": "_s + overlay.text();
}

// Writes the file the user picks; "" for a cancelled dialog.
QString writeChoice(const QTemporaryDir& dir, Choice choice)
{
    const auto image = [](const QSize& size) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        return picture;
    };
    switch (choice) {
    case Choice::Png: {
        const QString path = dir.filePath(u"produit.png"_s);
        // A failed save returns an empty path, which pick() tells apart from a cancelled choice
        // and reports as a failure.
        return image({40, 20}).save(path, "PNG") ? path : QString();
    }
    case Choice::CapitalJpeg: {
        const QString path = dir.filePath(u"client.JPG"_s);
        return image({40, 20}).save(path, "JPEG") ? path : QString();
    }
    case Choice::LargePng: {
        const QString path = dir.filePath(u"grande.png"_s);
        return image({600, 300}).save(path, "PNG") ? path : QString();
    }
    case Choice::TextNamedPng: {
        const QString path = dir.filePath(u"notes.png"_s);
        // The file object closes when the block is left, so the text is written out before the
        // picker reads the file.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("pas une image") < 0)
            return {};
        return path;
    }
    case Choice::PngNamedGif: {
        const QString path = dir.filePath(u"anime.gif"_s);
        // The format is given explicitly, so this is a sound PNG under a .gif name, and only the
        // suffix can be the reason for refusing it.
        return image({40, 20}).save(path, "PNG") ? path : QString();
    }
    case Choice::Cancel:
        return {};
    }
    return {};
}

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which must be
// done at global scope.
Q_DECLARE_METATYPE(Choice)

class PicturePickerTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pick_data();
    void pick();
};

void PicturePickerTest::pick_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<bool>("newPicture");

    QTest::newRow("a PNG shows at once, silently")
        << Choice::Png << QStringList{} << QSize(40, 20) << true;
    QTest::newRow("a JPEG with its suffix in capitals")
        << Choice::CapitalJpeg << QStringList{} << QSize(40, 20) << true;
    // 600 x 300 comes down by a factor of 4 to 150 x 75, so the proportions are kept; the 40 x 20
    // pictures above are not enlarged.
    QTest::newRow("a large picture shows within the preview")
        << Choice::LargePng << QStringList{} << QSize(150, 75) << true;
    // After a refusal the preview keeps the 60 x 60 stored picture, and exactly one error is
    // logged.
    QTest::newRow("a file that is no picture is refused and the old one stays")
        << Choice::TextNamedPng << QStringList{kRefused} << QSize(60, 60) << false;
    QTest::newRow("a picture without a picture suffix is refused")
        << Choice::PngNamedGif << QStringList{kRefused} << QSize(60, 60) << false;
    QTest::newRow("cancel changes nothing")
        << Choice::Cancel << QStringList{} << QSize(60, 60) << false;
}

void PicturePickerTest::pick()
{
    QFETCH(Choice, choice);
    QFETCH(QStringList, messages);
    QFETCH(QSize, shown);
    QFETCH(bool, newPicture);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeChoice(dir, choice);
    QVERIFY(choice == Choice::Cancel || !path.isEmpty());

    QWidget window;
    test::FakeClock clock;
    Overlay overlay(&window, clock.timer());
    QStringList seen;
    // Connected before the picker acts, so each overlay change during the pick is recorded,
    // including one that would be replaced at once.
    connect(&overlay, &Overlay::changed, this, [&] { seen.append(describe(overlay)); });

    // The picker is declared after the window that is its parent, so it is destroyed first and the
    // window does not try to delete it.
    PicturePicker picker(overlay, &window);
    picker.setPictureAddress(kAddress);
    picker.setStoredPicture(filled({60, 60}, Qt::red));
    // Answers at once with the prepared path; an empty path is what a cancelled dialog gives.
    picker.setFileChooser([path](QWidget*) { return path; });
    QString reported;
    connect(&picker, &PicturePicker::picked, this, [&reported](const QString& p) { reported = p; });

    picker.pick();

    QCOMPARE(seen, messages);
    // Nothing was uploaded: the stored address is still the record's picture.
    QCOMPARE(picker.pictureAddress(), kAddress);
    QCOMPARE(picker.hasPickedFile(), newPicture);
    // A refused file must leave no path behind, or a later save could take it for the new picture.
    QCOMPARE(picker.pickedFile(), newPicture ? path : QString());
    QCOMPARE(reported, newPicture ? path : QString());
    QCOMPARE(picker.picture().size(), shown);
    // JPEG shifts a colour slightly: only which picture shows matters.
    const QColor corner = picker.picture().toImage().pixelColor(0, 0);
    // The two checks are opposites: the corner must be clearly blue after a valid pick and clearly
    // red otherwise, so a blank or mixed preview fails.
    QCOMPARE(corner.blue() > 200 && corner.red() < 60, newPicture);
    QCOMPARE(corner.red() > 200 && corner.blue() < 60, !newPicture);
}

QTEST_MAIN(PicturePickerTest)
#include "picture_picker_test.moc"
