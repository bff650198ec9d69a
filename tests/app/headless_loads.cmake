# Headless subcommands load no GL library, with no display named: EGL, Mesa's driver and its
# compiler are opened by the first offscreen frame, and only a subcommand that draws one has them.
#   -DCLI=tesslar -DPROJECT=a small project -DWORK=scratch dir
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run_traced what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY LD_DEBUG=files ${CLI} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: exit ${rc}: ${ARGN}\n${err}")
  endif()
  if(NOT err MATCHES "file=[^ ]*libc\\.so")
    message(FATAL_ERROR "${what}: no loader trace (LD_DEBUG=files) to check")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

set(gl_libraries "file=[^ ]*/?(libEGL[._]|libEGL_mesa|libGL[._]|libGLX|libGLESv2|libGLdispatch|libglapi|libgallium|libLLVM|libOSMesa|[a-z0-9_]+_dri\\.so)[^ ]*")
foreach(args "--version" "run;${PROJECT};--frames;3;--dump;${WORK}/dump.json" "run;${PROJECT};--frames;3;--screen;300x500"
             "validate;${PROJECT}" "events;${PROJECT};--format;dot" "components" "schema" "demo;--levels;1")
  run_traced("tesslar ${args}" ${args})
  if(err MATCHES "${gl_libraries}")
    message(FATAL_ERROR "tesslar ${args} loads ${CMAKE_MATCH_0}, a GL library, without drawing a frame")
  endif()
endforeach()

# The check sees them when they come: a screenshot loads EGL and the driver.
run_traced("tesslar run --screenshot" run ${PROJECT} --frames 3 --screenshot ${WORK}/shot.png)
if(NOT err MATCHES "file=[^ ]*libEGL_mesa" OR NOT EXISTS ${WORK}/shot.png)
  message(FATAL_ERROR "tesslar run --screenshot drew no frame through EGL:\n${err}")
endif()
