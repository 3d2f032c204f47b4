#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QPushButton;

namespace tq {

struct AppContext;
class FormField;

// The pop-ups of the add product form that store a new unit, brand or category, the choice
// the form then takes. A unit pop-up closes on a tap outside it and keeps what was typed for
// its next opening; the other two stay until "Annuler" or the close cross.
class ChoicePopUp final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoicePopUp)

public:
    enum class Kind { Unit, Brand, Category };
    // The variations a new category asks for, in the order of its boxes.
    struct Variations {
        bool size = false;
        bool color = false;
        bool weight = false;
        bool capacity = false;
        bool type = false;
        bool warranty = false;
    };

    ChoicePopUp(AppContext& app, Kind kind, QWidget* parent = nullptr);
    ~ChoicePopUp() override;

    Kind kind() const { return m_kind; }
    // The duplicate keys of the entries the form offers now.
    void setTakenKeys(QStringList keys) { m_keys = std::move(keys); }
    FormField* nameField() const { return m_name; }
    // The category's boxes: "Taille", "Couleur", "Poids", "Capacité", "Type", "Garantie".
    QList<QCheckBox*> variationBoxes() const { return m_boxes; }
    Variations variations() const;
    QPushButton* submitButton() const { return m_submit; }

    // What "Soumettre" runs: true once the store holds the new entry; the pop-up has then
    // closed, emptied.
    QCoro::Task<bool> submit();

Q_SIGNALS:
    // The store holds `name`; the form chooses it.
    void added(const QString& name, const tq::ChoicePopUp::Variations& variations);

private:
    void clearAndClose();
    void onSubmitClicked();

    AppContext& m_app;
    Kind m_kind;
    QStringList m_keys;
    bool m_saving = false;
    FormField* m_name;
    QList<QCheckBox*> m_boxes;
    QPushButton* m_submit;
};

} // namespace tq
