# Project-wide compile settings and the helpers every layer uses.

set(HANVEL_WARNINGS -Wall -Wextra -Wpedantic -Werror)

if(HANVEL_SANITIZE)
  # -O1 -g1 keeps the run quick and the reports readable (line tables only).
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
endif()

# Build type Tsan: ThreadSanitizer over the whole build, for the server's threads
# (CMAKE_BUILD_TYPE=Tsan; it cannot be combined with HANVEL_SANITIZE).
if(CMAKE_BUILD_TYPE STREQUAL "Tsan")
  if(HANVEL_SANITIZE)
    message(FATAL_ERROR "the Tsan build type and HANVEL_SANITIZE exclude each other")
  endif()
  # Asio's fenced blocks are standalone fences, which ThreadSanitizer cannot follow;
  # the scheduler's own locks order its handlers.
  add_compile_definitions(ASIO_DISABLE_FENCED_BLOCK)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=thread)
endif()

# hanvel_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per layer; headers are included as "layer/file.h" from src/.
function(hanvel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${HANVEL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# hanvel_executable(NAME SOURCES ... [DEPS ...])
function(hanvel_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${HANVEL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# hanvel_test(NAME SOURCES ... [DEPS ...] [LABELS ...])
# A GoogleTest executable whose tests ctest lists one by one. Tests that need a
# built binary find it in HANVEL_BIN_DIR; test data lives in HANVEL_TEST_DATA; tests that
# read the sources find them under HANVEL_SOURCE_DIR.
function(hanvel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${HANVEL_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    HANVEL_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    HANVEL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    HANVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# hanvel_layer_sources(VAR): every .cpp of the calling folder, so that work on one
# concept adds its files without touching the layer's list.
macro(hanvel_layer_sources var)
  file(GLOB ${var} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
endmacro()

# hanvel_bench(NAME SOURCES ... [DEPS ...]): a Google Benchmark program in build/bin.
function(hanvel_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  hanvel_executable(${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
