/*
 * Lays out an app bar above a scrolling page, and keeps the sidebar and a dimming sheet as
 * floating children outside the layout. The menu button toggles both, and a press on the sheet
 * closes them. Because no layout manages the two, they are placed by hand at each resize and
 * before each opening or closing.
 */
#include "ui/shell/tablet_frame.h"

#include "ui/shell/side_bar_widget.h"
#include "ui/shell/theme.h"
#include "ui/shell/top_bar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

// The menu button starts without a parent and gets one when the bar's layout takes it in. The
// drawer and the sheet are children of the frame from the start.
TabletFrame::TabletFrame(AppContext& app, SideBarEntry entry, QWidget* parent)
    : QWidget(parent)
    , m_menu(new QToolButton)
    , m_drawer(new SideBarWidget(app, entry, this))
    , m_scrim(new QWidget(this))
{
    theme::paintBackground(this, theme::page());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QFrame;
    bar->setObjectName(u"tabletAppBar"_s);
    theme::paintBackground(bar, theme::card());
    bar->setFixedHeight(64);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 0, 16, 0);
    barLayout->setSpacing(12);
    m_menu->setIcon(theme::icon(theme::Glyph::Menu, theme::textDark(), 22));
    m_menu->setIconSize(QSize(22, 22));
    m_menu->setAutoRaise(true);
    m_menu->setCursor(Qt::PointingHandCursor);
    m_menu->setAccessibleName(u"Menu"_s);
    barLayout->addWidget(m_menu);
    auto* title = new QLabel(u"Brinvale"_s);
    title->setFont(theme::font(theme::manrope(), 20, QFont::Bold));
    barLayout->addWidget(title);
    barLayout->addStretch(1);
    barLayout->addWidget(new TopBarTablate(app));
    layout->addWidget(bar);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    theme::paintBackground(page, theme::page());
    m_page = new QVBoxLayout(page);
    m_page->setContentsMargins(16, 16, 16, 16);
    m_page->setSpacing(16);
    m_scroll->setWidget(page);
    theme::paintBackground(m_scroll->viewport(), theme::page());
    layout->addWidget(m_scroll, 1);

    // The drawer and the dimmed rest of the window lie over the page; a click on the rest
    // closes it.
    QColor dim = theme::textDark();
    dim.setAlpha(90);
    theme::paintBackground(m_scrim, dim);
    m_scrim->installEventFilter(this);
    m_scrim->hide();
    m_drawer->hide();
    connect(m_menu, &QToolButton::clicked, this, [this] { setDrawerOpen(!isDrawerOpen()); });
}

TabletFrame::~TabletFrame() = default;

bool TabletFrame::isDrawerOpen() const
{
    // isVisible() is also false while the frame itself is not on screen, even if the drawer was
    // set open.
    return m_drawer->isVisible();
}

void TabletFrame::setDrawerOpen(bool open)
{
    placeDrawer();
    m_scrim->setVisible(open);
    m_drawer->setVisible(open);
    if (open) {
        // The order matters: the sheet goes above the page first, then the drawer above the sheet.
        // Reversed, the sheet would dim the drawer and take its clicks.
        m_scrim->raise();
        m_drawer->raise();
    }
}

void TabletFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeDrawer();
}

bool TabletFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scrim && event->type() == QEvent::MouseButtonPress) {
        setDrawerOpen(false);
        // The press is consumed, so closing the drawer does not also act on what lies beneath.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TabletFrame::placeDrawer()
{
    // The sheet covers the whole frame, app bar included, so the menu button cannot be clicked
    // while the drawer is open.
    m_scrim->setGeometry(rect());
    m_drawer->setGeometry(0, 0, SideBarWidget::kWidth, height());
}

} // namespace tq
