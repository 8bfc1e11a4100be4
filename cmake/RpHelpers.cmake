# Helpers shared by every folder: one call adds a library, a test or a benchmark.

add_library(rp_qt INTERFACE)
target_compile_options(rp_qt INTERFACE -fPIC)
target_link_libraries(rp_qt INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::Network Qt6::PrintSupport
  Qt6::Charts Qt6::SerialPort Qt6::Svg Threads::Threads)

function(rp_use_pch target)
  target_precompile_headers(${target} REUSE_FROM rp_pch)
endfunction()

# rp_add_library(<name> SOURCES ... [DEPS ...])
function(rp_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC rp_qt ${A_DEPS})
  rp_use_pch(${name})
endfunction()

# rp_add_test(<name> SOURCES ... [DEPS ...])
# One executable under CTest; every test case is discovered and runs offscreen.
function(rp_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE rp_testmain ${A_DEPS})
  target_compile_definitions(${name} PRIVATE
    RP_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    RP_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    RP_PROGRAM_DIR="${RP_PROGRAM_DIR}"
    RP_BINARY_DIR="${CMAKE_BINARY_DIR}")
  rp_use_pch(${name})
  add_dependencies(${name} rp_resources)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
               TIMEOUT 300)
endfunction()

# rp_add_bench(<name> SOURCES ... [DEPS ...]) : built, never run by the tests.
function(rp_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE rp_qt benchmark::benchmark ${A_DEPS})
  target_compile_definitions(${name} PRIVATE RP_SOURCE_DIR="${CMAKE_SOURCE_DIR}" RP_BINARY_DIR="${CMAKE_BINARY_DIR}")
  rp_use_pch(${name})
endfunction()
