# Runs the layer check on a small tree, once for each case: a file holding one include, and the
# check's verdict (empty: it passes; else a regular expression its output matches when it fails).
#   cmake -DCHECK=<check_layers.cmake> -DWORK_DIR=<scratch dir> -P check_cases.cmake
cmake_minimum_required(VERSION 3.25)

set(layers [=[
plat/core
plat/io
plat/a plat/b
kit/core
game/flow
kit game
app
]=])
set(headers plat/core/c.hpp plat/io/i.hpp plat/a/a.hpp plat/b/b.hpp kit/core/k.hpp game/flow/f.hpp)

# file | include | verdict
set(cases
    "app/x.cpp|plat/core/c.hpp|"
    "game/x.cpp|game/flow/f.hpp|"
    "game/flow/deep/x.cpp|game/flow/f.hpp|"
    "plat/core/x.cpp|c.hpp|"
    "plat/core/x.cpp|gtest/gtest.h|"
    "plat/core/x.cpp|plat/io/i.hpp|^plat/core/x.cpp:3: includes \"plat/io/i.hpp\": plat/core may not include plat/io"
    "plat/core/x.hpp|../io/i.hpp|^plat/core/x.hpp:3: .*plat/core may not include plat/io"
    "plat/a/x.cpp|plat/b/b.hpp|plat/a and plat/b stand side by side"
    "game/flow/x.cpp|kit/core/k.hpp|game and kit stand side by side"
    "kit/core/x.cpp|game/flow/f.hpp|kit/core may not include game/flow"
    "plat/new/x.cpp|plat/core/c.hpp|^plat/new/x.cpp: no folder in cmake/layers.txt holds it")

set(failures "")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 inc)
  list(LENGTH parts n)
  set(verdict "")
  if(n GREATER 2)
    list(GET parts 2 verdict)
  endif()

  file(REMOVE_RECURSE "${WORK_DIR}")
  file(WRITE "${WORK_DIR}/cmake/layers.txt" "${layers}")
  foreach(h IN LISTS headers)
    file(WRITE "${WORK_DIR}/${h}" "#pragma once\n")
  endforeach()
  file(WRITE "${WORK_DIR}/app/main.cpp" "#include \"plat/a/a.hpp\"\n")
  file(WRITE "${WORK_DIR}/${file}" "// one include\n\n#include \"${inc}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} -P ${CHECK} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(verdict STREQUAL "" AND NOT rc EQUAL 0)
    list(APPEND failures "${file} including ${inc} should pass:\n${out}")
  elseif(NOT verdict STREQUAL "" AND rc EQUAL 0)
    list(APPEND failures "${file} including ${inc} should fail:\n${out}")
  elseif(NOT verdict STREQUAL "")
    if(NOT out MATCHES "${verdict}")
      list(APPEND failures "${file} including ${inc}: expected \"${verdict}\" in:\n${out}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
