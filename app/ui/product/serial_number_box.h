#pragma once

#include <QStringList>
#include <QWidget>

class QGridLayout;
class QPushButton;
class QToolButton;

namespace tq {

class FormField;
class Overlay;

// The serial numbers of a product form: the entry with its "Ajouter" button, and the box that
// lists the numbers in two columns, each with a red icon that takes it out. A number whose
// serial key the list holds already, or a blank one, is refused.
class SerialNumberBox final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialNumberBox)

public:
    // `entryWidth`: the width of one entry in the box.
    SerialNumberBox(Overlay& overlay, int entryWidth, QWidget* parent = nullptr);
    ~SerialNumberBox() override;

    void setSerials(const QStringList& serials);
    QStringList serials() const { return m_serials; }

    FormField* entry() const { return m_entry; }
    QPushButton* addButton() const { return m_add; }
    // The icon that takes out entry `index`.
    QToolButton* removeButton(int index) const;

    // Appends `candidate` as typed and empties the entry; false, with the entry kept, when
    // it is refused.
    bool add(const QString& candidate);
    void removeAt(int index);

Q_SIGNALS:
    void serialsChanged();

private:
    void redraw();

    Overlay& m_overlay;
    int m_entryWidth;
    FormField* m_entry;
    QPushButton* m_add;
    QGridLayout* m_grid;
    QList<QToolButton*> m_removeButtons;
    QStringList m_serials;
};

} // namespace tq
