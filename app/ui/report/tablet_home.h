#pragma once

#include "ui/shell/tablet_frame.h"

namespace tq {

struct AppContext;
class DashboardBody;

// The dashboard laid out for tablet windows: the tablet frame with the sidebar on the
// dashboard's entry, and the cards in one column.
class TablateHome final : public TabletFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TablateHome)

public:
    explicit TablateHome(AppContext& app, QWidget* parent = nullptr);
    ~TablateHome() override;

    DashboardBody* body() const { return m_body; }

private:
    DashboardBody* m_body;
};

} // namespace tq
