# The command and its drawing helper: headless subcommands load none of the drawing, window or
# Graphviz libraries; a subcommand that draws reaches the helper, in the build tree and installed;
# a missing helper or one of another build gives its one message and exit 5.
#   -DCLI=tesslar -DHELPER=tesslar-draw -DBUILD=build dir -DSOURCE=source dir -DWORK=scratch dir
set(project ${SOURCE}/tests/app/projects/toggle)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(expect rc_want what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "${rc_want}")
    message(FATAL_ERROR "${what}: exit ${rc}, expected ${rc_want}: ${ARGN}\n${err}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Headless: the loader names every object it maps; none may be a drawing or window library.
set(drawing_libraries "lib(OSMesa|GL|EGL|gbm|LLVM|SDL2|X11|xcb|wayland|asound|pulse|gvc|cgraph|imgui)[-.]")
foreach(args "--version" "run;${project};--frames;3;--dump;${WORK}/dump.json" "validate;${project}"
             "events;${project};--format;dot" "components")
  expect(0 "tesslar ${args}" ${CMAKE_COMMAND} -E env LD_DEBUG=files ${CLI} ${args})
  if(NOT err MATCHES "libstdc\\+\\+")
    message(FATAL_ERROR "tesslar ${args}: no loader trace (LD_DEBUG=files) to check")
  endif()
  if(err MATCHES "file=[^ ]*${drawing_libraries}")
    message(FATAL_ERROR "tesslar ${args} loads ${CMAKE_MATCH_0}, a drawing library")
  endif()
endforeach()

# Drawing, through the helper.
expect(0 "run --screenshot" ${CLI} run ${project} --frames 2 --screenshot ${WORK}/shot.png)
if(NOT EXISTS ${WORK}/shot.png)
  message(FATAL_ERROR "tesslar run --screenshot wrote no picture")
endif()

# Installed: PREFIX/bin/tesslar finds its helper and the bundled game from any folder.
expect(0 "install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
execute_process(COMMAND ${WORK}/prefix/bin/tesslar demo --levels 1 --screenshots ${WORK}/shots WORKING_DIRECTORY /
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/shots/level01.png)
  message(FATAL_ERROR "installed tesslar demo --screenshots: exit ${rc}, no picture? ${err}")
endif()

# A command without its helper runs headless, and refuses to draw with one line and exit 5.
file(MAKE_DIRECTORY ${WORK}/lonely/bin)
file(COPY ${CLI} DESTINATION ${WORK}/lonely/bin)
get_filename_component(name ${CLI} NAME)
set(lonely ${WORK}/lonely/bin/${name})
expect(0 "a command without its helper, headless" ${lonely} run ${project} --frames 1)
foreach(args "run;${project};--screenshot;${WORK}/lonely.png" "events;${project};--format;svg"
             "play;${project}" "demo;${SOURCE}/assets;--levels;1;--screenshots;${WORK}/lonely-shots")
  expect(5 "tesslar ${args} without its helper" ${lonely} ${args})
  if(NOT err MATCHES "^tesslar: [^\n]* draws, and its drawing helper ${WORK}/lonely/lib/tesslar/tesslar-draw cannot be run \\(No such file or directory\\); reinstall tesslar[^\n]*\n$")
    message(FATAL_ERROR "tesslar ${args} without its helper said: ${err}")
  endif()
endforeach()
if(EXISTS ${WORK}/lonely.png OR EXISTS ${WORK}/lonely-shots)
  message(FATAL_ERROR "a command without its helper still wrote something")
endif()

# A helper of another build refuses the hand-over.
expect(5 "a helper of another build" ${HELPER} --drawing-helper-of another-build run ${project} --screenshot ${WORK}/x.png)
if(NOT err MATCHES "comes from another build of tesslar \\(the command's build another-build, the helper's ")
  message(FATAL_ERROR "a helper of another build said: ${err}")
endif()
