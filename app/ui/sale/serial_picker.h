#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tq {

// The picker's own texts: the sale screen's by default.
struct SerialPickerTexts {
    QString title = QStringLiteral("Sélectionnez le numéro de série");
    QString search = QStringLiteral("Rechercher le numéro de série");
    QString available = QStringLiteral("Numéros de série");
    QString selected = QStringLiteral("Numéros de série sélectionnés");
};

// Picks which serial numbers of a product a cart line sells. The selection starts as the
// line's numbers; the available list holds the product's other numbers, in the product's
// order, filtered by the search (exact case). Enter on a number typed exactly, as a scanner
// sends it, selects it; Enter on a text that names none of the product's numbers announces it
// (notFound) for the screen to say "Pas trouvé"; either way the search is emptied. "Soumettre"
// announces the selection and leaves the closing to the screen, which keeps the picker open when it
// refuses an empty selection; "Annuler", the close icon and Escape close without a word.
class SerialPicker final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialPicker)

public:
    SerialPicker(const QStringList& productSerials, const QStringList& selection,
                 QWidget* parent = nullptr, const SerialPickerTexts& texts = {});
    ~SerialPicker() override;

    QStringList available() const { return m_available; }
    QStringList selection() const { return m_selection; }
    // The available numbers the search keeps.
    QStringList shown() const;

    QLineEdit* searchField() const { return m_search; }
    QListWidget* availableList() const { return m_availableList; }
    QListWidget* selectedList() const { return m_selectedList; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }

    void pick(const QString& serial);
    void unpick(const QString& serial);

Q_SIGNALS:
    void submitted(const QStringList& selection);
    // Enter on `typed`, which is none of the product's serial numbers.
    void notFound(const QString& typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSearchSubmitted();
    void refresh();
    // The activation that a style sends with a click comes right after the click's move.
    bool isAfterRecentClick() const;

    QStringList m_available;
    QStringList m_selection;
    QLineEdit* m_search;
    QListWidget* m_availableList;
    QListWidget* m_selectedList;
    QPushButton* m_submit;
    QPushButton* m_cancel;
    QElapsedTimer m_lastClickMove;
    // A click moves a number and the lists are rebuilt under the pointer: the second click of
    // a double click would move the number that slid into its place. Set by the press that
    // makes a double click, until its click comes.
    bool m_doubleClickPress = false;
};

} // namespace tq
