# Sources of this folder, added to tq_ui.
target_sources(tq_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/auth_kit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_in_screens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/password_reset_screens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sign_up_screens.cpp
)
