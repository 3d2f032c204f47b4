#pragma once

#include "ui/shell/side_bar_widget.h"

#include <QWidget>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tq {

struct AppContext;

// The frame of the screens laid out for tablet windows: an app bar with the menu button, the
// title and the tablet top bar, the sidebar (on `entry`) in a drawer over the
// dimmed window, and the page below, which scrolls.
class TabletFrame : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabletFrame)

public:
    ~TabletFrame() override;

    QToolButton* menuButton() const { return m_menu; }
    SideBarWidget* drawer() const { return m_drawer; }
    bool isDrawerOpen() const;
    void setDrawerOpen(bool open);

protected:
    TabletFrame(AppContext& app, SideBarEntry entry, QWidget* parent);
    // Where the screen puts its cards.
    QVBoxLayout* pageLayout() const { return m_page; }
    QScrollArea* pageScroll() const { return m_scroll; }

    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeDrawer();

    QToolButton* m_menu;
    SideBarWidget* m_drawer;
    QWidget* m_scrim;
    QScrollArea* m_scroll;
    QVBoxLayout* m_page;
};

} // namespace tq
