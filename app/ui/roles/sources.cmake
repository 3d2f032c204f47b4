# Sources of this folder, added to tq_ui.
target_sources(tq_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/add_user_role.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permission_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/role_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/role_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_role_details.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_role_screen.cpp
)
