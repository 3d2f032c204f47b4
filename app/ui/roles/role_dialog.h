#pragma once

#include "ui/shell/theme.h"

#include <QDialog>

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace tq {

// The rounded white panel the role dialogs stand in: a header row above content that scrolls.
// A click outside never closes it, and neither Escape nor the close icon does while one of its
// operations runs.
class RoleDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoleDialog)

public:
    RoleDialog(int width, int radius, int margin, QWidget* parent);
    ~RoleDialog() override;

    void reject() override;

protected:
    QHBoxLayout* header() const { return m_header; }
    QVBoxLayout* body() const { return m_body; }
    // While set, the dialog cannot be closed by the user.
    void setWorking(bool working) { m_working = working; }
    bool isWorking() const { return m_working; }
    // Fits the height to the content, within the window that opened the dialog.
    void fitHeight();
    // A flat icon button for the header row, such as the close or delete icon.
    static QToolButton* iconButton(const QString& name, theme::Glyph glyph, const QColor& colour);

private:
    QHBoxLayout* m_header;
    QVBoxLayout* m_body;
    int m_margin;
    bool m_working = false;
};

} // namespace tq
