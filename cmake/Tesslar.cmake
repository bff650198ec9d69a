# Shared build settings and helpers for the project's libraries, tests and benchmarks.
add_library(tesslar_warnings INTERFACE)
target_compile_options(tesslar_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                       -Wold-style-cast -Wcast-align -Woverloaded-virtual
                       # GCC 12 reports std::string concatenation at -O3 (a known false positive).
                       $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
if(TESSLAR_WERROR)
  target_compile_options(tesslar_warnings INTERFACE -Werror)
endif()
# Every library also goes into the command's engine module, a shared object (app/CMakeLists.txt).
# Its calls bind inside it, so GCC may inline and clone across them as in an executable.
if(NOT EMSCRIPTEN)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-fno-semantic-interposition>)
if(TESSLAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# Fuzzing (clang only): every library gets coverage and sanitizer instrumentation; the targets in
# fuzz/ add libFuzzer's main.
if(TESSLAR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
                      -Wno-unknown-warning-option)  # clang: the warning list names GCC-only warnings
  add_link_options(-fsanitize=address,undefined)
endif()

# tesslar_library(NAME [DEPS ...] [DESKTOP_ONLY file.cpp ...]): a static library from every .cpp in
# the calling folder. A file named *_web.cpp is built only for the browser (emscripten), the
# DESKTOP_ONLY ones only for the desktop.
function(tesslar_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;DESKTOP_ONLY" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(EMSCRIPTEN)
    foreach(f IN LISTS ARG_DESKTOP_ONLY)
      list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endforeach()
  else()
    list(FILTER srcs EXCLUDE REGEX "_web\\.cpp$")
  endif()
  if(NOT srcs)
    message(STATUS "${name}: no sources yet, skipped")
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE tesslar_warnings)
  set_property(GLOBAL APPEND PROPERTY TESSLAR_LIBRARIES ${name})
  tesslar_collect_types("${srcs}")
endfunction()

# tesslar_headless_libraries(OUT): the libraries added so far but drawing and the window, which
# register no types and stay out of the headless command (app/drawing.hpp).
function(tesslar_headless_libraries out_var)
  get_property(libs GLOBAL PROPERTY TESSLAR_LIBRARIES)
  list(REMOVE_ITEM libs tesslar_draw tesslar_window)
  set(${out_var} ${libs} PARENT_SCOPE)
endfunction()

# Registered types: every source file ending with TESSLAR_TYPES(id) { ... } joins the type group
# of its folder. The groups run in the order of TESSLAR_TYPE_GROUPS (see tesslar_type_groups).
function(tesslar_collect_types srcs)
  list(SORT srcs)
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} lines REGEX "^TESSLAR_TYPES\\([A-Za-z0-9_]+\\)")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^TESSLAR_TYPES\\(([A-Za-z0-9_]+)\\).*" "\\1" id "${line}")
      get_filename_component(dir ${src} DIRECTORY)
      file(RELATIVE_PATH group ${PROJECT_SOURCE_DIR} ${dir})
      set_property(GLOBAL APPEND PROPERTY TESSLAR_TYPE_REGISTRATIONS "${group}|${id}")
    endforeach()
  endforeach()
  # A source that gains or loses its block must regenerate the list, or its types would silently
  # go unregistered; the price is a short reconfigure when a registering source changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${srcs})
endfunction()

# tesslar_type_groups(OUT GROUPS...): generates the list of type groups from the collected
# registrations, in the groups' order, and sets OUT to its source file. A folder with registered
# types that the list leaves out is a configure error.
function(tesslar_type_groups out_var)
  get_property(regs GLOBAL PROPERTY TESSLAR_TYPE_REGISTRATIONS)
  set(decls "")
  set(body "")
  set(listed "")
  foreach(group IN LISTS ARGN)
    list(APPEND listed ${group})
    string(APPEND body "      {\"${group}\", {")
    foreach(reg IN LISTS regs)
      string(REPLACE "|" ";" parts "${reg}")
      list(GET parts 0 g)
      list(GET parts 1 id)
      if(g STREQUAL group)
        string(APPEND decls "void tesslarRegisterTypes_${id}(::tesslar::Registry& reg);\n")
        string(APPEND body "&tesslarRegisterTypes_${id}, ")
      endif()
    endforeach()
    string(APPEND body "}},\n")
  endforeach()
  foreach(reg IN LISTS regs)
    string(REPLACE "|" ";" parts "${reg}")
    list(GET parts 0 g)
    if(NOT g IN_LIST listed)
      message(FATAL_ERROR "types are registered in ${g}, which TESSLAR_TYPE_GROUPS does not list")
    endif()
  endforeach()
  set(out ${PROJECT_BINARY_DIR}/generated/type_groups.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT "// Generated by CMake from the TESSLAR_TYPES registrations; do not edit.
#include \"platform/io/type_groups.hpp\"

${decls}
namespace tesslar {

const std::vector<TypeGroup>& typeGroups() {
  static const std::vector<TypeGroup> groups = {
${body}  };
  return groups;
}

void registerAllTypes(Registry& registry) {
  for (const TypeGroup& group : typeGroups())
    for (auto* registration : group.registrations) registration(registry);
  registry.seal();
}

void ensureAllTypesRegistered() {
  static bool done = [] {
    registerAllTypes(Registry::global());
    return true;
  }();
  (void)done;
}

}  // namespace tesslar
")
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# The browser build's programs run under node in its tests and benchmarks: node's own fetch cannot
# read the .wasm file beside them, so it is turned off and the runtime reads the file instead.
if(EMSCRIPTEN)
  find_program(TESSLAR_NODE node REQUIRED)
  set(TESSLAR_WASM_RUNNER ${TESSLAR_NODE} --no-experimental-fetch)
endif()

# The browser build catches C++ exceptions (the engine reports bad files by throwing).
if(EMSCRIPTEN)
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1)
endif()

# tesslar_wasm_for_node(TARGET): links TARGET to run under node, with the real file system and the
# process's environment.
function(tesslar_wasm_for_node target)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
                      "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/cmake/wasm_node_pre.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/wasm_node_pre.js)
endfunction()

# Every test runs through isolated_test.sh, with a fresh, empty HOME and XDG folders of its own under
# test-homes/ in the build tree: no test sees the user's preference store or analytics file.
set(TESSLAR_ISOLATED_TEST ${CMAKE_CURRENT_LIST_DIR}/isolated_test.sh)
set(TESSLAR_TEST_HOMES ${CMAKE_BINARY_DIR}/test-homes)

# tesslar_add_test(NAME name COMMAND command... [WORKING_DIRECTORY dir]): add_test, isolated.
function(tesslar_add_test)
  cmake_parse_arguments(ARG "" "NAME;WORKING_DIRECTORY" "COMMAND" ${ARGN})
  set(where)
  if(ARG_WORKING_DIRECTORY)
    set(where WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  endif()
  add_test(NAME ${ARG_NAME} COMMAND ${TESSLAR_ISOLATED_TEST} ${TESSLAR_TEST_HOMES}/${ARG_NAME} ${ARG_COMMAND}
           ${where})
endfunction()

# tesslar_test(NAME [DEPS ...] [SOURCES ...]): one GoogleTest binary from every .cpp in the calling
# folder, and SOURCES from elsewhere.
find_package(GTest REQUIRED)
include(GoogleTest)
function(tesslar_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${ARG_SOURCES})
  if(NOT srcs)
    message(STATUS "${name}: no tests yet, skipped")
    return()
  endif()
  add_executable(${name} ${srcs})
  if(EMSCRIPTEN)
    tesslar_wasm_for_node(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock tesslar_warnings)
  target_compile_definitions(${name} PRIVATE TESSLAR_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
                             TESSLAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The emulator is what GoogleTest's discovery puts in front of each case's command line (and of
  # the listing); nothing is cross-compiled.
  set_target_properties(${name} PROPERTIES
                        CROSSCOMPILING_EMULATOR "${TESSLAR_ISOLATED_TEST};${TESSLAR_TEST_HOMES}/${name};${TESSLAR_WASM_RUNNER}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  # The whole binary once more in a random order (gtest prints the seed), so that no test leans on
  # another having run first.
  add_test(NAME ${name}.shuffled COMMAND ${name} --gtest_shuffle)
  set_tests_properties(${name}.shuffled PROPERTIES TIMEOUT 600)
endfunction()
