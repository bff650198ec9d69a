# `tesslar play` without a display gives up before it touches the player's files: nothing appears
# under the test's own home and data folders, the preference store least of all. The folders are
# first checked to be the test's, fresh and empty, and not the user's.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND getent passwd ${uid} OUTPUT_VARIABLE entry OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE ":" ";" fields "${entry}")
list(GET fields 5 user_home)
get_filename_component(user_home "${user_home}" REALPATH)
get_filename_component(homes "${HOMES}" REALPATH)

foreach(var HOME XDG_DATA_HOME XDG_CONFIG_HOME)
  set(dir "$ENV{${var}}")
  get_filename_component(real "${dir}" REALPATH)
  string(FIND "${real}" "${homes}/" at)
  if(dir STREQUAL "" OR real STREQUAL user_home OR NOT at EQUAL 0)
    message(FATAL_ERROR "${var} is \"${dir}\": a test runs with folders of its own under ${HOMES}, not the user's")
  endif()
  file(GLOB_RECURSE found LIST_DIRECTORIES true "${dir}/*")
  if(found)
    message(FATAL_ERROR "${var} is not empty at the start: ${found}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
                        ${CLI} play ${PROJECT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "no display")
  message(FATAL_ERROR "tesslar play without a display should exit 1 saying so; it exited ${rc}: ${err}")
endif()

# A DISPLAY that nothing answers: the one message names it, with nothing of SDL's before it (no
# Wayland complaint about XDG_RUNTIME_DIR).
execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:1999 --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
                        --unset=XDG_RUNTIME_DIR ${CLI} play ${PROJECT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
# (Anything a sanitizer adds at the exit comes after it.)
if(NOT rc EQUAL 1 OR err MATCHES "XDG_RUNTIME_DIR" OR
   NOT err MATCHES "^tesslar play: cannot open the game window: the X11 display \":1999\" \\(DISPLAY\\) cannot be reached[^\n]*\n")
  message(FATAL_ERROR "tesslar play with an unreachable DISPLAY should exit 1 with one line naming it; it exited ${rc}: ${err}")
endif()

get_filename_component(test_dir "$ENV{HOME}" DIRECTORY)
file(GLOB_RECURSE created "${test_dir}/*")
if(created)
  message(FATAL_ERROR "tesslar play without a display wrote into the home: ${created}")
endif()
