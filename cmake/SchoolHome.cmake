# Helpers shared by every target of the project.

set(SCHOOLHOME_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# The product (its libraries, modules and program) builds warning-free; CI
# holds it to that with -DSCHOOLHOME_WERROR=ON.
option(SCHOOLHOME_WERROR "Treat warnings as errors in the product's libraries" OFF)
set(SCHOOLHOME_PRODUCT_WARNINGS ${SCHOOLHOME_WARNINGS} $<$<BOOL:${SCHOOLHOME_WERROR}>:-Werror>)

# schoolhome_library(<name> [DEPS ...] [RESOURCES ...])
# One library per subsystem: every .cpp/.h below the calling folder is part of it,
# so adding a file never needs a CMake edit.
function(schoolhome_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;RESOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/fuzz/")
  if(NOT srcs)
    # Nothing built here yet: an interface target keeps the layer graph whole.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs} ${ARG_RESOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # platform::log() lines of this library go to its own logging category.
  string(REPLACE "_" "." log_category "schoolhome.${name}")
  target_compile_definitions(${name} PRIVATE SCHOOLHOME_LOG_CATEGORY="${log_category}")
  target_compile_options(${name} PRIVATE ${SCHOOLHOME_PRODUCT_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE <QtCore/QString> <QtCore/QVariant> <QtCore/QDateTime>
    <functional> <memory> <vector>)
endfunction()

# schoolhome_tests(<name> DEPS ...)
# One GoogleTest executable per test folder; every .cpp below the folder is in it.
function(schoolhome_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${SCHOOLHOME_WARNINGS})
  target_link_libraries(${name} PRIVATE testsupport ${ARG_DEPS} GTest::gtest GTest::gmock)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <QtCore/QString> <QtCore/QVariant>)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox;QTWEBENGINE_DISABLE_SANDBOX=1")
endfunction()

# schoolhome_benchmark(<name> DEPS ...)
# One Google Benchmark program per benchmark folder; built with the project,
# run by hand (speed targets live here, never in tests). Benchmarks drive
# screens as tests do, so each links the test driver.
function(schoolhome_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${SCHOOLHOME_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} platform_ui_testing benchmark::benchmark)
endfunction()

# schoolhome_module(<name> SOURCES ... DEPS ...)
# A plugin module "schoolhome_<name>.so" in the build tree's plugins/ folder,
# loaded on first use with platform::loadModule (platform/core/Module.h). It
# links the heavy Qt library behind it and nothing of ours; the target that
# loads it names it with add_dependencies so tests and the app find it built.
function(schoolhome_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(schoolhome_module_${name} MODULE ${ARG_SOURCES})
  set_target_properties(schoolhome_module_${name} PROPERTIES OUTPUT_NAME schoolhome_${name} PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins)
  target_include_directories(schoolhome_module_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(schoolhome_module_${name} PRIVATE ${SCHOOLHOME_PRODUCT_WARNINGS})
  target_link_libraries(schoolhome_module_${name} PRIVATE ${ARG_DEPS})
endfunction()
