# Customers, suppliers and dues.
target_sources(tq_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/add_customer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/due_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/due_sample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_customer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/party_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/party_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/party_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_due_payment_pop_up.cpp
)
