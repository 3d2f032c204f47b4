# The dashboard, reports, ledger, and loss and profit.
target_sources(tq_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dashboard_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dashboard_figures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dashboard_tally.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ledger_figures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ledger_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loss_profit_figures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loss_profit_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_figures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_samples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sale_reports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stock_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tablet_home.cpp
)
