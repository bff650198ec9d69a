# The command's front, its engine module and its drawing helper: `--version` loads the C library
# alone; headless subcommands load none of the drawing, window or Graphviz libraries; a subcommand
# that draws reaches the helper, in the build tree and installed; a missing module or helper, or one
# of another build, gives its one message and exit 5.
#   -DCLI=tesslar -DHELPER=tesslar-draw -DMODULE=tesslar-engine.so [-DPYTHON=python3] [-DSANITIZED=ON]
#   -DBUILD=build dir -DSOURCE=source dir -DWORK=scratch dir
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
  if(NOT err MATCHES "file=[^ ]*libc\\.so")
    message(FATAL_ERROR "tesslar ${args}: no loader trace (LD_DEBUG=files) to check")
  endif()
  if(err MATCHES "file=[^ ]*${drawing_libraries}")
    message(FATAL_ERROR "tesslar ${args} loads ${CMAKE_MATCH_0}, a drawing library")
  endif()
endforeach()

# The version is the front's own answer (not even the C++ runtime is loaded for it), and the engine
# gives the same one.
expect(0 "tesslar --version" ${CMAKE_COMMAND} -E env LD_DEBUG=files ${CLI} --version)
set(engine_libraries "Bullet|box2d|Recast|Detour|sqlite")
if(NOT SANITIZED)
  string(APPEND engine_libraries "|stdc\\+\\+")
endif()
if(err MATCHES "file=[^ ]*lib(${engine_libraries})[^ ]*")
  message(FATAL_ERROR "tesslar --version loads ${CMAKE_MATCH_0}")
endif()
execute_process(COMMAND ${CLI} --version OUTPUT_VARIABLE front_version)
execute_process(COMMAND ${CLI} --version components OUTPUT_VARIABLE module_version RESULT_VARIABLE rc)
if(NOT front_version MATCHES "^tesslar [0-9]+\\.[0-9]+\\.[0-9]+\n$" OR NOT front_version STREQUAL module_version)
  message(FATAL_ERROR "the front says '${front_version}', the engine '${module_version}' (exit ${rc})")
endif()

# The module looks its symbols up among its own libraries first, unless TESSLAR_PRELOAD_FIRST asks
# for a preloaded library to come first or the build is sanitized.
foreach(first_asked "" "1")
  expect(0 "tesslar components, TESSLAR_PRELOAD_FIRST=${first_asked}" ${CMAKE_COMMAND} -E env LD_DEBUG=scopes
         LD_PRELOAD=libm.so.6 TESSLAR_PRELOAD_FIRST=${first_asked} ${CLI} components)
  string(REGEX MATCH "object=[^\n]*tesslar-engine\\.so[^\n]*\n[^\n]*scope 0: [^ \n]*" first "${err}")
  if(first STREQUAL "")
    message(FATAL_ERROR "no scope of the engine module in the loader's trace:\n${err}")
  endif()
  set(own_first OFF)
  if(first MATCHES "scope 0: [^ ]*tesslar-engine\\.so$")
    set(own_first ON)
  endif()
  set(want_own_first OFF)
  if(first_asked STREQUAL "" AND NOT SANITIZED)
    set(want_own_first ON)
  endif()
  if(NOT own_first STREQUAL want_own_first)
    message(FATAL_ERROR "TESSLAR_PRELOAD_FIRST=${first_asked}: the module's first scope is not as it should be (${first})")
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
file(MAKE_DIRECTORY ${WORK}/lonely/bin ${WORK}/lonely/lib/tesslar)
file(COPY ${CLI} DESTINATION ${WORK}/lonely/bin)
file(COPY ${MODULE} DESTINATION ${WORK}/lonely/lib/tesslar)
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

# A front without its engine module answers --version and refuses the rest with one line and exit 5;
# so does a front beside a file that is no engine module.
file(MAKE_DIRECTORY ${WORK}/bare/bin)
file(COPY ${CLI} DESTINATION ${WORK}/bare/bin)
set(bare ${WORK}/bare/bin/${name})
expect(0 "a front without its module, --version" ${bare} --version)
set(bare_module ${WORK}/bare/lib/tesslar/tesslar-engine.so)
function(expect_no_module why)
  foreach(args "run;${project};--frames;1;--dump;${WORK}/bare.json" "--help" "components")
    expect(5 "tesslar ${args} ${why}" ${bare} ${args})
    if(NOT err MATCHES "^tesslar: its engine module ${bare_module} cannot be loaded \\([^\n]*\\); reinstall tesslar[^\n]*\n$")
      message(FATAL_ERROR "tesslar ${args} ${why} said: ${err}")
    endif()
    set(err "${err}" PARENT_SCOPE)
  endforeach()
endfunction()
expect_no_module("without its module")
if(NOT err MATCHES "\\(No such file or directory\\)")
  message(FATAL_ERROR "a missing module is reported as: ${err}")
endif()
file(MAKE_DIRECTORY ${WORK}/bare/lib/tesslar)
file(WRITE ${bare_module} "not a module\n")
expect_no_module("beside a text file")
file(COPY ${HELPER} DESTINATION ${WORK}/bare/lib/tesslar)
file(RENAME ${WORK}/bare/lib/tesslar/tesslar-draw ${bare_module})
expect_no_module("beside a program")
if(EXISTS ${WORK}/bare.json)
  message(FATAL_ERROR "a front without its module still wrote a dump")
endif()

# A helper of another build refuses the hand-over.
expect(5 "a helper of another build" ${HELPER} --drawing-helper-of another-build run ${project} --screenshot ${WORK}/x.png)
if(NOT err MATCHES "comes from another build of tesslar \\(the command's build another-build, the helper's ")
  message(FATAL_ERROR "a helper of another build said: ${err}")
endif()

# An engine module of another build: the front refuses it (the build mark patched in a copy).
if(PYTHON)
  string(REGEX MATCH "the helper's ([^)]+)\\)" _ "${err}")
  set(build_id ${CMAKE_MATCH_1})
  file(MAKE_DIRECTORY ${WORK}/foreign/bin ${WORK}/foreign/lib/tesslar)
  file(COPY ${CLI} DESTINATION ${WORK}/foreign/bin)
  expect(0 "patch a module's build mark" ${PYTHON} -c
         "import sys\nd = open(sys.argv[1], 'rb').read()\ni = sys.argv[2].encode()\nassert d.count(i) == 1\nopen(sys.argv[3], 'wb').write(d.replace(i, b'X' * len(i)))"
         ${MODULE} ${build_id} ${WORK}/foreign/lib/tesslar/tesslar-engine.so)
  expect(5 "a module of another build" ${WORK}/foreign/bin/${name} run ${project} --frames 1)
  if(NOT err MATCHES "^tesslar: the engine module [^\n]* comes from another build of tesslar \\(the command's build ${build_id}, the module's X+\\); reinstall[^\n]*\n$")
    message(FATAL_ERROR "a module of another build said: ${err}")
  endif()
endif()
