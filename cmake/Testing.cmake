# GoogleTest for every tree: Debian's build natively, its sources rebuilt with the cross compiler.
if(TV_WIN32)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its customisation header, searched before its own: the win32 thread model lacks what
  # GoogleTest's Notification is built on (see the header).
  target_include_directories(gtest BEFORE PUBLIC ${CMAKE_SOURCE_DIR}/tests/support/gtest_win32)
  add_library(tv_gtest_main INTERFACE)
  target_link_libraries(tv_gtest_main INTERFACE gtest_main gmock)

  # Tests run under Wine with this tree's own prefix.
  set(TV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
else()
  find_package(GTest REQUIRED)
  add_library(tv_gtest_main INTERFACE)
  target_link_libraries(tv_gtest_main INTERFACE GTest::gtest_main GTest::gmock)
endif()

# tv_add_gtest(name SOURCES a.cpp b.cpp LIBS lib1 lib2)
function(tv_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  tv_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tv_gtest_main)
  if(TV_WIN32)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
  endif()
  add_test(NAME ${name} COMMAND ${name})
endfunction()
