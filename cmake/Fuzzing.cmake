# tv_add_fuzzer(name SOURCES a.cpp LIBS lib INCLUDES dir SEEDS dir)
# A libFuzzer target that also runs for ten seconds as a test: new inputs go to the build tree,
# the seeds in the source tree stay as they are. The test reports how many of the target's
# instrumented edges the run reached (scripts/test prints these lines).
#
# The project's libraries in LIBS, and the project's libraries they link, are linked as copies
# built with coverage instrumentation: the ones the tests link carry none, and libFuzzer would
# be blind inside them.
function(tv_add_fuzzer name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(_copies "")
  foreach(_lib IN LISTS F_LIBS)
    _tv_fuzz_copies(${_lib} _copies)
  endforeach()
  list(REVERSE _copies)
  # The copies first: their objects satisfy every reference, so nothing of the plain libraries
  # (linked for their include folders and system libraries) is taken.
  target_link_libraries(${name} PRIVATE ${_copies} ${F_LIBS})
  if(F_INCLUDES)
    target_include_directories(${name} PRIVATE ${F_INCLUDES})
  endif()
  tv_warnings(${name})
  if(TV_TESTS)
    set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus_${name})
    file(MAKE_DIRECTORY ${_corpus})
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/cmake/fuzz-coverage $<TARGET_FILE:${name}>
             -max_total_time=10 -timeout=10 -rss_limit_mb=2048 ${_corpus} ${F_SEEDS})
  endif()
endfunction()

# True in `out` when `lib` is a static library built from this project's sources.
function(_tv_is_project_library lib out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT TARGET ${lib})
    return()
  endif()
  get_target_property(_type ${lib} TYPE)
  get_target_property(_imported ${lib} IMPORTED)
  if(_type STREQUAL "STATIC_LIBRARY" AND NOT _imported)
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Appends to the list `copies` the instrumented copies of the project libraries `lib` links and
# then of `lib`, each once (reversed, a library comes before those it uses, as the linker needs).
# A copy is made the first time it is asked for.
function(_tv_fuzz_copies lib copies)
  _tv_is_project_library(${lib} _ours)
  if(NOT _ours OR "${lib}_fuzz" IN_LIST ${copies})
    return()
  endif()
  set(_list ${${copies}})
  if(NOT TARGET ${lib}_fuzz)
    get_target_property(_dir ${lib} SOURCE_DIR)
    get_target_property(_sources ${lib} SOURCES)
    set(_absolute "")
    foreach(_s IN LISTS _sources)
      cmake_path(ABSOLUTE_PATH _s BASE_DIRECTORY ${_dir})
      list(APPEND _absolute ${_s})
    endforeach()
    add_library(${lib}_fuzz STATIC EXCLUDE_FROM_ALL ${_absolute})
    target_include_directories(${lib}_fuzz PRIVATE $<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${lib}_fuzz PRIVATE $<TARGET_PROPERTY:${lib},COMPILE_DEFINITIONS>)
    target_compile_options(${lib}_fuzz PRIVATE $<TARGET_PROPERTY:${lib},COMPILE_OPTIONS> -fsanitize=fuzzer-no-link)
  endif()
  get_target_property(_deps ${lib} LINK_LIBRARIES)
  if(_deps)
    foreach(_d IN LISTS _deps)
      _tv_fuzz_copies(${_d} _list)
    endforeach()
  endif()
  set(${copies} ${_list} ${lib}_fuzz PARENT_SCOPE)
endfunction()
