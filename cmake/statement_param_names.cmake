# Writes the named parameter numbers of every catalogued statement, read from
# statement_catalogue.def, so that handlers say run.Param(kRunProgramWait) instead of a bare 4.
# A constant is k, then the command's words, then the parameter's words, each capitalised and
# without blanks or marks ("Run Program" + "wait" -> kRunProgramWait). "build data" lines and
# "..." are not read by the run and get no name.
#   cmake -DDEF=<statement_catalogue.def> -DOUT=<header> -P statement_param_names.cmake
cmake_minimum_required(VERSION 3.25)

function(pascal_case text out)
  string(REGEX MATCHALL "[A-Za-z0-9]+" words "${text}")
  set(result "")
  foreach(word IN LISTS words)
    string(SUBSTRING "${word}" 0 1 first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND result "${first}${rest}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(STRINGS "${DEF}" lines REGEX "^PKW_STATEMENT\\(")
set(body "")
set(seen "")
foreach(line IN LISTS lines)
  string(REGEX MATCHALL "\"[^\"]*\"" texts "${line}")
  list(POP_FRONT texts command)
  string(REPLACE "\"" "" command "${command}")
  pascal_case("${command}" commandName)
  set(n 0)
  foreach(param IN LISTS texts)
    math(EXPR n "${n} + 1")
    string(REPLACE "\"" "" param "${param}")
    # The marks after ": " say which values the builder takes; they are no part of the name.
    string(REGEX REPLACE ": .*" "" param "${param}")
    if(param STREQUAL "build data" OR param STREQUAL "...")
      continue()
    endif()
    pascal_case("${param}" paramName)
    set(name "k${commandName}${paramName}")
    if(name IN_LIST seen)
      message(FATAL_ERROR "${DEF}: the parameter name ${name} comes twice")
    endif()
    list(APPEND seen "${name}")
    string(APPEND body "inline constexpr int ${name} = ${n};  // ${command}: ${param}\n")
  endforeach()
endforeach()

set(text "#pragma once\n// Generated from statement_catalogue.def by cmake/statement_param_names.cmake; do not edit.\n\nnamespace pkw {\n\n${body}\n}  // namespace pkw\n")
# Written only when it changes, so that a catalogue edit elsewhere rebuilds nothing needlessly.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
