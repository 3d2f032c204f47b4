#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tq {

class Overlay;

// The picture panel of a form: a dotted box with a big picture icon and a caption, and below
// it the picture. A tap lets the user choose one image file ("jpg", "png" or "jpeg"), which
// shows at once. Nothing is uploaded, so the record's picture address stays as it was and no
// message claims an upload. A file that cannot be read as an image is refused and the shown
// picture stays.
class PicturePicker final : public QWidget {
    Q_OBJECT

public:
    // Answers the chosen file's path, or "" when the user cancels.
    using FileChooser = std::function<QString(QWidget* parent)>;

    explicit PicturePicker(Overlay& overlay, QWidget* parent = nullptr);

    // "Télécharger une image" unless a form says otherwise.
    void setCaption(const QString& caption);
    // Replaces the platform's file dialog.
    void setFileChooser(FileChooser chooser);
    // The largest size the picture is shown at; 150 × 150 by default.
    void setPreviewSize(const QSize& size);

    // The record's stored picture address; a picked file leaves it as it is.
    void setPictureAddress(const QString& address);
    QString pictureAddress() const { return m_address; }
    // What the stored address shows, as the form loaded it; shown while no file is picked.
    void setStoredPicture(const QPixmap& picture);

    bool hasPickedFile() const { return !m_pickedFile.isEmpty(); }
    QString pickedFile() const { return m_pickedFile; }
    // The picture shown, at preview size; null when there is none.
    QPixmap picture() const { return m_shown; }

    // Lets the user choose a file, as a tap on the panel does.
    void pick();

Q_SIGNALS:
    // A file was chosen and shows.
    void picked(const QString& path);

private:
    void showPicture(const QPixmap& picture);

    Overlay& m_overlay;
    FileChooser m_chooser;
    QToolButton* m_button;
    QLabel* m_preview;
    QSize m_previewSize{150, 150};
    QString m_address;
    QString m_pickedFile;
    QPixmap m_shown;
};

} // namespace tq
