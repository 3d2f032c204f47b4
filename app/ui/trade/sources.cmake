# Sources of what the sale and purchase screens share.
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/trade_payment_page.cpp ${CMAKE_CURRENT_LIST_DIR}/trade_cart_panel.cpp ${CMAKE_CURRENT_LIST_DIR}/trade_screen.cpp ${CMAKE_CURRENT_LIST_DIR}/payment_form_page.cpp)
