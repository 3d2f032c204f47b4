# Sources of the purchase screens.
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/purchase_cart.cpp ${CMAKE_CURRENT_LIST_DIR}/purchase_cart_panel.cpp ${CMAKE_CURRENT_LIST_DIR}/product_edit_pop_up.cpp)
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/purchase.cpp ${CMAKE_CURRENT_LIST_DIR}/purchase_sample.cpp)
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/purchase_show_payment_pop_up.cpp)
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/purchase_list.cpp ${CMAKE_CURRENT_LIST_DIR}/purchase_edit.cpp ${CMAKE_CURRENT_LIST_DIR}/purchase_edit_sample.cpp ${CMAKE_CURRENT_LIST_DIR}/show_edit_purchase_payment_pop_up.cpp)
