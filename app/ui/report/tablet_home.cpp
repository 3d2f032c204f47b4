/*
 * Fills the tablet frame's page with one dashboard body in its tablet layout; the body starts
 * without a parent and gets one from the page layout.
 */
#include "ui/report/tablet_home.h"

#include "ui/report/home_screen.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace tq {

TablateHome::TablateHome(AppContext& app, QWidget* parent)
    : TabletFrame(app, SideBarEntry::Dashboard, parent)
    , m_body(new DashboardBody(app, DashboardBody::Layout::Tablet))
{
    pageScroll()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageLayout()->setContentsMargins(16, 16, 16, 0);
    pageLayout()->addWidget(m_body);
}

TablateHome::~TablateHome() = default;

} // namespace tq
