# Sources of this folder, added to tq_ui.
target_sources(tq_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/profile_add.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_set_up.cpp
)
