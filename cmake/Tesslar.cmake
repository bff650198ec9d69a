# Shared build settings and helpers for the project's libraries, tests and benchmarks.
add_library(tesslar_warnings INTERFACE)
target_compile_options(tesslar_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                       -Wold-style-cast -Wcast-align -Woverloaded-virtual
                       # GCC 12 reports std::string concatenation at -O3 (a known false positive).
                       $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
if(TESSLAR_WERROR)
  target_compile_options(tesslar_warnings INTERFACE -Werror)
endif()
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

# tesslar_library(NAME [DEPS ...]): a static library from every .cpp in the calling folder.
function(tesslar_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    message(STATUS "${name}: no sources yet, skipped")
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE tesslar_warnings)
  set_property(GLOBAL APPEND PROPERTY TESSLAR_LIBRARIES ${name})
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

# tesslar_test(NAME [DEPS ...]): one GoogleTest binary from every .cpp in the calling folder.
find_package(GTest REQUIRED)
include(GoogleTest)
function(tesslar_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    message(STATUS "${name}: no tests yet, skipped")
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock tesslar_warnings)
  target_compile_definitions(${name} PRIVATE TESSLAR_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
                             TESSLAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The emulator is what GoogleTest's discovery puts in front of each case's command line (and of
  # the listing); nothing is cross-compiled.
  set_target_properties(${name} PROPERTIES
                        CROSSCOMPILING_EMULATOR "${TESSLAR_ISOLATED_TEST};${TESSLAR_TEST_HOMES}/${name}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
