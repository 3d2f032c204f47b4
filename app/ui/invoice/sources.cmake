# Sources of the invoice screens.
target_sources(tq_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/due_invoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/invoice_look.cpp
  ${CMAKE_CURRENT_LIST_DIR}/invoice_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/invoice_samples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/invoice_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/purchase_invoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sale_invoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view_pdf.cpp
)
target_link_libraries(tq_ui PUBLIC Qt6::PdfWidgets)
