# The Windows program: intake, print thread, outputs, dialog.
add_library(tvdraft_win STATIC
  forwarding.cpp
  job_stop.cpp
  main_dlg.cpp
  out_serial.cpp
  out_spooler.cpp
  out_tcp.cpp
  out_text_device.cpp
  print_draft.cpp
  print_thread.cpp
  server_window.cpp
  settings_store.cpp
  test_via_msg.cpp
  win32_event.cpp
  win_printers.cpp
)
target_link_libraries(tvdraft_win PUBLIC tvdraft_core winlib ws2_32 winspool comctl32 gdi32)
tv_warnings(tvdraft_win)

add_executable(TvDraft WIN32 main.cpp res/tvdraft.rc)
target_link_libraries(TvDraft PRIVATE tvdraft_win)
target_link_options(TvDraft PRIVATE -mwindows)
tv_warnings(TvDraft)
