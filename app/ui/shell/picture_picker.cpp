/*
 * Lets the user choose an image file and shows it reduced to the preview size, or shows the
 * picture the form has stored. pick() runs the chooser, has readPicture() check and shrink the
 * file, and then records the path, shows the picture and emits picked(). Stored and picked
 * pictures both go through showPicture(), which keeps m_shown and the preview label in step. Once
 * a file has been picked, stored pictures are ignored.
 */
#include "ui/shell/picture_picker.h"

#include "ui/shell/overlay.h"
#include "ui/shell/theme.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kIconSize = 50;
constexpr int kPanelMinHeight = 140;

QString chooseWithDialog(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        u"Images (*.jpg *.png *.jpeg)"_s);
}

// Compares the part after the last dot without regard to case: "photo.JPG" passes, "photo.webp"
// does not.
bool hasPictureSuffix(const QString& path)
{
    static const QStringList kSuffixes = {u"jpg"_s, u"png"_s, u"jpeg"_s};
    return kSuffixes.contains(QFileInfo(path).suffix().toLower());
}

// The file as a picture no larger than `bound`; none when it is not a readable image, whatever
// its name says.
std::optional<QPixmap> readPicture(const QString& path, const QSize& bound)
{
    if (!hasPictureSuffix(path))
        return std::nullopt;
    QImageReader reader(path);
    // The suffix only admits the file; its bytes decide the format, so a PNG named "photo.jpg"
    // still reads.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Shrinks but never enlarges: within 150 × 150, a 600 × 300 image becomes 150 × 75 and a 100 ×
    // 80 one stays as it is.
    if (image.width() > bound.width() || image.height() > bound.height())
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(std::move(image));
}

// A null picture passes through unchanged, which showPicture() takes as nothing to show.
QPixmap fitted(const QPixmap& picture, const QSize& bound)
{
    if (picture.isNull() ||
        (picture.width() <= bound.width() && picture.height() <= bound.height()))
        return picture;
    return picture.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString css(const QColor& colour)
{
    // Keeps the alpha channel, which the plain "#rrggbb" form would lose.
    return colour.name(QColor::HexArgb);
}

} // namespace

// The overlay is kept by reference and used when a file is refused, so it must outlive the picker.
// The button and preview are made without a parent and get one when their layouts take them.
PicturePicker::PicturePicker(Overlay& overlay, QWidget* parent)
    : QWidget(parent)
    , m_overlay(overlay)
    , m_chooser(chooseWithDialog)
    , m_button(new QToolButton)
    , m_preview(new QLabel)
{
    auto* panel = new QFrame(this);
    panel->setObjectName(u"picturePanel"_s);
    panel->setMinimumHeight(kPanelMinHeight);
    // The rule names the panel's object name so that the dotted border does not spread to frames
    // placed inside it.
    panel->setStyleSheet(u"QFrame#picturePanel { border: 2px dotted %1; border-radius: 10px; "
                         "background: %2; }"_s.arg(css(theme::border()), css(theme::card())));

    QFont caption = theme::kTextStyle();
    caption.setPixelSize(15);
    caption.setWeight(QFont::Bold);
    m_button->setFont(caption);
    m_button->setText(u"Télécharger une image"_s);
    m_button->setIcon(theme::icon(theme::Glyph::Picture, theme::textMuted(), kIconSize));
    m_button->setIconSize(QSize(kIconSize, kIconSize));
    m_button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_button->setAutoRaise(true);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(
        u"QToolButton { color: %1; border: none; background: transparent; }"_s.arg(
            css(theme::success())));
    connect(m_button, &QToolButton::clicked, this, &PicturePicker::pick);

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 12, 12, 12);
    panelLayout->addWidget(m_button, 0, Qt::AlignCenter);

    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMaximumSize(m_previewSize);
    // Hidden until there is a picture, so that the layout reserves no room for it.
    m_preview->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(panel);
    layout->addWidget(m_preview, 0, Qt::AlignHCenter);
}

void PicturePicker::setCaption(const QString& caption)
{
    m_button->setText(caption);
}

void PicturePicker::setFileChooser(FileChooser chooser)
{
    // An empty function brings the platform dialog back, so pick() can call m_chooser without
    // testing it.
    m_chooser = chooser ? std::move(chooser) : FileChooser(chooseWithDialog);
}

void PicturePicker::setPreviewSize(const QSize& size)
{
    m_previewSize = size;
    m_preview->setMaximumSize(size);
    // Works from the picture already shown, which may have been shrunk: going from 150 to 300
    // brings back no detail, so set the size before the pictures.
    showPicture(fitted(m_shown, size));
}

void PicturePicker::setPictureAddress(const QString& address)
{
    // Stores the text without loading it; the form loads the picture and hands it to
    // setStoredPicture().
    m_address = address;
}

void PicturePicker::setStoredPicture(const QPixmap& picture)
{
    // A stored picture may arrive after the user has picked a file, and must not replace the
    // choice.
    if (!hasPickedFile())
        showPicture(fitted(picture, m_previewSize));
}

void PicturePicker::pick()
{
    const QPointer<PicturePicker> self(this);
    const QString path = m_chooser(this);
    // The file dialog runs its own event loop, in which the form may have closed.
    if (!self || path.isEmpty())
        return;
    // Read before the members change, so a refused file leaves the previous path and picture
    // together.
    const std::optional<QPixmap> picture = readPicture(path, m_previewSize);
    if (!picture) {
        m_overlay.showError(u"Ce fichier n'est pas une image valide."_s);
        return;
    }
    m_pickedFile = path;
    showPicture(*picture);
    // Emitted last, so that receivers find pickedFile() and picture() already up to date.
    Q_EMIT picked(path);
}

void PicturePicker::showPicture(const QPixmap& picture)
{
    m_shown = picture;
    m_preview->setPixmap(picture);
    // The label is hidden for a null picture, so it leaves no gap under the panel.
    m_preview->setVisible(!picture.isNull());
}

} // namespace tq
