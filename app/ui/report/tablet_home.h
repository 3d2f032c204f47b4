#pragma once

#include <QWidget>

class QToolButton;

namespace tq {

struct AppContext;
class DashboardBody;
class SideBarWidget;

// The dashboard laid out for tablet windows: an app bar with the menu button, the title and
// the tablet top bar, the sidebar in a drawer, and the cards in one column.
class TablateHome final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TablateHome)

public:
    explicit TablateHome(AppContext& app, QWidget* parent = nullptr);
    ~TablateHome() override;

    DashboardBody* body() const { return m_body; }
    QToolButton* menuButton() const { return m_menu; }
    SideBarWidget* drawer() const { return m_drawer; }
    bool isDrawerOpen() const;
    void setDrawerOpen(bool open);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeDrawer();

    DashboardBody* m_body;
    QToolButton* m_menu;
    SideBarWidget* m_drawer;
    QWidget* m_scrim;
};

} // namespace tq
