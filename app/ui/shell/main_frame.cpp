/*
 * Lays out a main screen as two nested scroll areas and keeps the content area wide enough for
 * what it holds. The outer area scrolls the sidebar and content together sideways, while the inner
 * one scrolls only the content, so the top bar stays in place. The constructor, each resize and
 * each layout request from the content or the top bar lead to fitContent(), which fixes the area's
 * width at the larger of contentWidth() and neededWidth().
 */
#include "ui/shell/main_frame.h"

#include "ui/shell/side_bar_widget.h"
#include "ui/shell/theme.h"
#include "ui/shell/top_bar.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

QScrollArea* scrollArea(Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical,
                        QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(horizontal);
    area->setVerticalScrollBarPolicy(vertical);
    theme::paintBackground(area->viewport(), theme::page());
    return area;
}

} // namespace

MainFrame::MainFrame(AppContext& app, SideBarEntry entry, QWidget* content, Options options,
                     QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_content(content != nullptr ? content : new QWidget)
{
    // Each part is made in its place, from the frame down: a widget the style has dressed is
    // dressed again, with all it holds, each time it moves to another parent.
    setObjectName(u"mainFrame"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_page = scrollArea(Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff, this);
    outer->addWidget(m_page);

    auto* row = new QWidget;
    m_page->setWidget(row);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    m_sideBar = new SideBarWidget(app, entry, row);
    m_contentArea = new QWidget(row);
    rowLayout->addWidget(m_sideBar);
    rowLayout->addWidget(m_contentArea);
    // Takes up the room left over when the fixed content width is less than the window offers, so
    // the sidebar and content stay at the left.
    rowLayout->addStretch(1);

    theme::paintBackground(m_contentArea, theme::page());
    auto* column = new QVBoxLayout(m_contentArea);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(12);
    // Read from m_options because the constructor's own parameter has already been moved from.
    m_topBar = new TopBar(app, m_options.showSearch, m_options.onSearch, m_contentArea);
    column->addWidget(m_topBar);
    // With sideways scrolling off here, content wider than the area would be cut, so neededWidth()
    // has to count its full width.
    m_contentScroll = scrollArea(Qt::ScrollBarAlwaysOff, Qt::ScrollBarAsNeeded, m_contentArea);
    column->addWidget(m_contentScroll, 1);
    m_contentScroll->setWidget(m_content);

    // The content's needs change as its data arrives.
    m_content->installEventFilter(this);
    m_topBar->installEventFilter(this);
    fitContent();
}

MainFrame::MainFrame(AppContext& app, SideBarEntry entry, QWidget* content, QWidget* parent)
    : MainFrame(app, entry, content, Options{}, parent)
{
}

MainFrame::~MainFrame() = default;

void MainFrame::scrollToStart(QAbstractItemView* table)
{
    m_page->horizontalScrollBar()->setValue(0);
    m_contentScroll->verticalScrollBar()->setValue(0);
    if (table)
        table->scrollToTop();
}

int MainFrame::contentWidth(int windowWidth, int wideFrom, int narrowContentWidth)
{
    // With the defaults, a window of 1080 gives 1080 less the sidebar's width, and one of 1079
    // gives the fixed 840.
    return windowWidth >= wideFrom ? windowWidth - SideBarWidget::kWidth : narrowContentWidth;
}

void MainFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitContent();
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends a LayoutRequest when a widget's size hints may have changed. The event is only
    // observed and still reaches the widget.
    if ((watched == m_content || watched == m_topBar) && event->type() == QEvent::LayoutRequest)
        fitContent();
    return QWidget::eventFilter(watched, event);
}

int MainFrame::neededWidth() const
{
    const QMargins margins = m_contentArea->layout()->contentsMargins();
    // The vertical bar's width is counted even while the bar is hidden, so its appearance doesn't
    // cover content that just fitted.
    const int content = m_content->minimumSizeHint().width() +
                        m_contentScroll->verticalScrollBar()->sizeHint().width();
    return std::max(content, m_topBar->minimumSizeHint().width()) + margins.left() +
           margins.right();
}

void MainFrame::fitContent()
{
    // The frame fills the window, so its width is the window's. Content that needs more room
    // than that widens the page, which then scrolls sideways instead of cutting it off.
    const int width =
        std::max(contentWidth(this->width(), m_options.wideFrom, m_options.narrowContentWidth),
                 neededWidth());
    // Setting a width sets off another layout pass, so a width already in force is left alone.
    if (m_contentArea->minimumWidth() != width || m_contentArea->maximumWidth() != width)
        m_contentArea->setFixedWidth(width);
}

} // namespace tq
