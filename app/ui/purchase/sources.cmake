# Sources of the purchase screens.
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/purchase_cart.cpp ${CMAKE_CURRENT_LIST_DIR}/purchase_cart_panel.cpp ${CMAKE_CURRENT_LIST_DIR}/product_edit_pop_up.cpp)
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/purchase.cpp ${CMAKE_CURRENT_LIST_DIR}/purchase_sample.cpp)
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/purchase_show_payment_pop_up.cpp)
