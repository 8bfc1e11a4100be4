# Helpers shared by every folder: one call adds a library, a test or a benchmark,
# and every target gets the same build settings (warnings, sanitizers,
# precompiled headers).

option(RP_WARNINGS "Compile with -Wall -Wextra" ON)
option(RP_WERROR "Treat compiler warnings as errors" OFF)
option(RP_SANITIZE "Build everything with AddressSanitizer and UBSan" OFF)
option(RP_USE_PCH "Compile with the shared precompiled headers" ON)
option(RP_ASSERTIONS "Keep Q_ASSERT and assert() in an optimised build (the test build)" OFF)

# One set of build settings for every target of the project.
add_library(rp_build_settings INTERFACE)
target_compile_options(rp_build_settings INTERFACE -fPIC)
if(RP_WARNINGS)
  target_compile_options(rp_build_settings INTERFACE -Wall -Wextra)
endif()
if(RP_WERROR)
  target_compile_options(rp_build_settings INTERFACE -Werror)
endif()
if(RP_SANITIZE)
  # GCC leaves a double converted to an integer it does not fit out of
  # "undefined": float-cast-overflow is named on its own.
  target_compile_options(rp_build_settings INTERFACE -fsanitize=address,undefined,float-cast-overflow
                                                     -fno-omit-frame-pointer
                                                     -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(rp_build_settings INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()
if(RP_ASSERTIONS)
  # Qt defines QT_NO_DEBUG for every configuration but Debug, which turns
  # Q_ASSERT off; the compiler reads -U after the -D definitions, so the
  # conditions the code states are checked in an optimised build too.
  target_compile_options(rp_build_settings INTERFACE -UQT_NO_DEBUG -UNDEBUG)
endif()
target_link_libraries(rp_build_settings INTERFACE Threads::Threads)

# Every helper refuses what it does not know: a misspelt keyword or a stray
# argument is a configure error, not a silently different target.
macro(rp_refuse_unparsed fn)
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${fn}: unknown arguments: ${A_UNPARSED_ARGUMENTS}")
  endif()
endmacro()

# Links the build settings and the named Qt modules ("Core Sql ...") to a target.
function(rp_target_settings target)
  cmake_parse_arguments(A "" "" "QT" ${ARGN})
  rp_refuse_unparsed(rp_target_settings)
  target_link_libraries(${target} PRIVATE rp_build_settings)
  foreach(m ${A_QT})
    target_link_libraries(${target} PUBLIC Qt6::${m})
  endforeach()
endfunction()

# Two shared precompiled headers: one with Qt Core only (for the libraries
# that must stay free of widgets) and one with the widget headers too.
function(rp_use_pch target)
  if(NOT RP_USE_PCH)
    return()
  endif()
  cmake_parse_arguments(A "CORE" "" "" ${ARGN})
  rp_refuse_unparsed(rp_use_pch)
  if(A_CORE)
    target_precompile_headers(${target} REUSE_FROM rp_pch_core)
  else()
    target_precompile_headers(${target} REUSE_FROM rp_pch)
  endif()
endfunction()

# rp_add_library(<name> SOURCES ... [DEPS ...] [QT <modules>])
# QT names the Qt modules the library's own sources use (default: Core). A
# library whose modules do not include Widgets uses the Core-only
# precompiled header, so a widget header there fails to compile.
function(rp_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;QT" ${ARGN})
  rp_refuse_unparsed(rp_add_library)
  if(NOT A_QT)
    set(A_QT Core)
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  rp_target_settings(${name} QT ${A_QT})
  if("Widgets" IN_LIST A_QT OR "Charts" IN_LIST A_QT)
    rp_use_pch(${name})
  else()
    rp_use_pch(${name} CORE)
  endif()
endfunction()

# rp_add_executable(<name> SOURCES ... [DEPS ...] [QT <modules>]): a program or
# tool of the project (not a test).
function(rp_add_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;QT" ${ARGN})
  rp_refuse_unparsed(rp_add_executable)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  rp_target_settings(${name} QT ${A_QT})
endfunction()

# The definitions a test's sources read: where the sources, the test's data,
# the built program folder and the build are.
function(rp_test_definitions target)
  target_compile_definitions(${target} PRIVATE
    RP_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    RP_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    RP_PROGRAM_DIR="${RP_PROGRAM_DIR}"
    RP_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# rp_add_test_tool(<name> SOURCES ... [DEPS ...]): a program built from test
# code (the screenshot programs): the test support and the test definitions,
# its own main, never run by CTest.
function(rp_add_test_tool name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  rp_refuse_unparsed(rp_add_test_tool)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE rp_testsupport ${A_DEPS})
  rp_target_settings(${name} QT Core Gui Widgets)
  rp_test_definitions(${name})
  rp_use_pch(${name})
  add_dependencies(${name} rp_resources)
endfunction()

# rp_add_test(<name> SOURCES ... [DEPS ...])
# One executable under CTest; every test case is discovered and runs offscreen.
function(rp_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  rp_refuse_unparsed(rp_add_test)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE rp_testmain ${A_DEPS})
  rp_target_settings(${name})
  rp_test_definitions(${name})
  rp_use_pch(${name})
  add_dependencies(${name} rp_resources)
  set(env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  set(timeout 300)
  if(RP_SANITIZE)
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0" "UBSAN_OPTIONS=print_stacktrace=1")
    # The checked code runs two to four times slower; the longest case takes
    # 80 s of the 300 at a load of 10, a busy machine triples that.
    set(timeout 900)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${env}"
               TIMEOUT ${timeout})
endfunction()

# rp_add_bench(<name> SOURCES ... [DEPS ...]) : a Google Benchmark program
# with the shared runner (bench/common), built, never run by the tests.
function(rp_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  rp_refuse_unparsed(rp_add_bench)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE rp_bench_common benchmark::benchmark ${A_DEPS})
  rp_target_settings(${name} QT Core Gui Widgets)
  target_compile_definitions(${name} PRIVATE RP_SOURCE_DIR="${CMAKE_SOURCE_DIR}" RP_BINARY_DIR="${CMAKE_BINARY_DIR}")
  rp_use_pch(${name})
  # A bench reads the shipped files of the program folder (report
  # definitions, fonts) as the program does.
  add_dependencies(${name} rp_resources)
endfunction()
