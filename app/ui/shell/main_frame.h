#pragma once

#include "ui/shell/side_bar_widget.h"

#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;

class QAbstractItemView;

namespace tq {

struct AppContext;
class TopBar;

// The frame every main screen shares: the sidebar at the left, and at its right the content
// area with the top bar above the screen's own content. The whole page scrolls sideways when
// the window is too narrow for it; the content scrolls up and down.
class MainFrame final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainFrame)

public:
    struct Options {
        bool showSearch = false;
        // Given the whole search text on every change; read only with showSearch.
        std::function<void(const QString&)> onSearch;
        // From this window width the content takes all the room beside the sidebar...
        int wideFrom = 1080;
        // ...and below it this fixed width.
        int narrowContentWidth = 840;
    };

    // `entry`: the sidebar's entry to highlight; `content`: the screen's own part, which the
    // frame takes over.
    MainFrame(AppContext& app, SideBarEntry entry, QWidget* content, Options options,
              QWidget* parent = nullptr);
    MainFrame(AppContext& app, SideBarEntry entry, QWidget* content, QWidget* parent = nullptr);
    ~MainFrame() override;

    // The width of the content area in a window `windowWidth` wide, unless its content needs
    // more (the page then scrolls sideways).
    static int contentWidth(int windowWidth, int wideFrom = 1080, int narrowContentWidth = 840);

    SideBarWidget* sideBar() const { return m_sideBar; }
    TopBar* topBar() const { return m_topBar; }
    QWidget* content() const { return m_content; }
    QWidget* contentArea() const { return m_contentArea; }
    QScrollArea* page() const { return m_page; }
    // Back to the page's top left as it opens, and `table` (when there is one) to its top.
    void scrollToStart(QAbstractItemView* table = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitContent();
    // The least width of the content area that cuts neither the content nor the top bar.
    int neededWidth() const;

    Options m_options;
    QScrollArea* m_page = nullptr;
    SideBarWidget* m_sideBar = nullptr;
    QWidget* m_contentArea = nullptr;
    QScrollArea* m_contentScroll = nullptr;
    TopBar* m_topBar = nullptr;
    QWidget* m_content;
};

} // namespace tq
