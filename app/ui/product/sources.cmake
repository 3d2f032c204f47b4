# Products and stock: the list, the forms and the pop-ups.
target_sources(tq_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/add_product.cpp
  ${CMAKE_CURRENT_LIST_DIR}/choice_pop_up.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_product.cpp
  ${CMAKE_CURRENT_LIST_DIR}/product_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/product_form_parts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/product_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_number_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tablet_product.cpp
)
