# The receipt printer picker and the printing of tickets.
target_sources(tq_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/printer_picker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ticket_printing.cpp
)
target_link_libraries(tq_ui PUBLIC tq_document)
