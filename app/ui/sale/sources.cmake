# Sources of the sale screens.
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sale_pricing.cpp ${CMAKE_CURRENT_LIST_DIR}/product_grid.cpp)
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sale_cart.cpp ${CMAKE_CURRENT_LIST_DIR}/cart_panel.cpp ${CMAKE_CURRENT_LIST_DIR}/serial_picker.cpp ${CMAKE_CURRENT_LIST_DIR}/sale_adding.cpp ${CMAKE_CURRENT_LIST_DIR}/pos_sale.cpp ${CMAKE_CURRENT_LIST_DIR}/pos_sale_sample.cpp)
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/show_payment_pop_up.cpp)
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sale_list.cpp ${CMAKE_CURRENT_LIST_DIR}/transaction_list.cpp ${CMAKE_CURRENT_LIST_DIR}/sale_header.cpp)
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sale_edit.cpp ${CMAKE_CURRENT_LIST_DIR}/show_edit_payment_pop_up.cpp ${CMAKE_CURRENT_LIST_DIR}/edit_payment_page.cpp ${CMAKE_CURRENT_LIST_DIR}/edit_screen.cpp ${CMAKE_CURRENT_LIST_DIR}/sale_edit_sample.cpp)
