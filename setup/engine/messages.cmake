# Setup messages, languages and translations. pkw_engine_messages is portable; the Windows
# answers to its questions (locale, files, the language choice dialog) live in
# pkw_engine_messages_win.
add_library(pkw_engine_messages STATIC
  ${CMAKE_CURRENT_LIST_DIR}/messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/language_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/language_select.cpp
)
target_include_directories(pkw_engine_messages PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pkw_engine_messages PUBLIC pkw_engine_core)
tv_warnings(pkw_engine_messages)

if(TV_WIN32)
  add_library(pkw_engine_messages_win STATIC
    ${CMAKE_CURRENT_LIST_DIR}/language_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/language_system_win.cpp
  )
  target_include_directories(pkw_engine_messages_win PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(pkw_engine_messages_win PUBLIC pkw_engine_messages winlib user32 gdi32)
  tv_warnings(pkw_engine_messages_win)
endif()
