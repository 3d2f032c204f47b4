# Expenses and income.
target_sources(tq_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/money_category.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_details.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_entry_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/money_side.cpp
)
