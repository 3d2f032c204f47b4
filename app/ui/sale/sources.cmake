# Sources of the sale screens.
target_sources(tq_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sale_pricing.cpp ${CMAKE_CURRENT_LIST_DIR}/product_grid.cpp)
