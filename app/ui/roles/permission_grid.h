#pragma once

#include "core/permissions.h"

#include <QFrame>
#include <QList>
#include <QString>

class QCheckBox;

namespace tq {

// The fifteen grants of a role as check boxes, two per row, with "Tout" first. Ticking "Tout"
// ticks every box, unticking it clears every box; the other boxes set only their own grant and
// "Tout" never follows them.
class PermissionGrid final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PermissionGrid)

public:
    // The role details and the new-role form name three grants differently.
    enum class Labels { Details, Add };

    // One box: its label and its grant; "Tout" has none.
    struct Box {
        QString label;
        bool Permissions::*flag = nullptr;
    };

    PermissionGrid(Labels labels, const Permissions& start, QWidget* parent = nullptr);
    ~PermissionGrid() override;

    // The boxes in reading order: left then right, row by row.
    static const QList<Box>& boxes(Labels labels);
    // A role granting nothing, where a new role starts.
    static Permissions none();
    // A role must grant something; "Tout" alone is no grant.
    static bool grantsAny(const Permissions& permissions);

    Permissions permissions() const;
    bool all() const;
    QCheckBox* allBox() const { return m_all; }
    // The box labelled `label`; null when there is none.
    QCheckBox* box(const QString& label) const;

Q_SIGNALS:
    void changed();

private:
    void onAllClicked(bool ticked);

    Labels m_labels;
    QCheckBox* m_all = nullptr;
    QList<QPair<QCheckBox*, bool Permissions::*>> m_grants;
};

} // namespace tq
