# ridu_add_gtest(<target> SOURCES ... LIBS ...): one GoogleTest executable, listed at test time so that
# sanitized binaries need not run at build time.
function(ridu_add_gtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
  if(target IN_LIST RIDU_TSAN_TEST_TARGETS)
    list(APPEND properties LABELS tsan)
  endif()
  # Listing the tests of a sanitized binary on a loaded machine can take far longer than the default 5 s.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 PROPERTIES ${properties})
endfunction()

# The time limit of one Qt test program (every function of it together), in seconds. A window test waits for
# real time (animations, the MIDI clock, child processes), which stretches several times over on a machine
# whose every core is busy; each program stays under a third of this limit on a quiet machine.
set(RIDU_QT_TEST_TIMEOUT 900)

# ridu_add_qttest(<target> SOURCES ... LIBS ...): one QtTest executable, run headless.
function(ridu_add_qttest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::Test)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${RIDU_QT_TEST_TIMEOUT})
  if(target IN_LIST RIDU_TSAN_TEST_TARGETS)
    set_tests_properties(${target} PROPERTIES LABELS tsan)
  endif()
endfunction()

# ridu_library_sources(<var> <dir>): the sources of a library folder, its tests and fuzz targets left out.
function(ridu_library_sources var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  list(FILTER found EXCLUDE REGEX "/(tests|fuzz)/")
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# ridu_add_library(<name> SHARED|STATIC [LIBS ...] [TEST_LIBS ...]): a library made of every source in its folder
# (tests/ aside), included as <name>/header.h from its parent folder, with alias ridu::<name>. Tests in
# <folder>/tests/*.cpp become one GoogleTest executable <name>_tests.
function(ridu_add_library name kind)
  cmake_parse_arguments(ARG "" "" "LIBS;PRIVATE_LIBS;TEST_LIBS" ${ARGN})
  ridu_library_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}")
  add_library(${name} ${kind} ${sources})
  add_library(ridu::${name} ALIAS ${name})
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF POSITION_INDEPENDENT_CODE ON)
  if(RIDU_BUILD_TESTS)
    file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
    if(test_sources)
      ridu_add_gtest(${name}_tests SOURCES ${test_sources} LIBS ${name} ${ARG_TEST_LIBS})
    endif()
  endif()
endfunction()

# ridu_add_subdirectories(): every direct subfolder of the current folder that has a CMakeLists.txt.
function(ridu_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# ridu_add_fuzzer(<name> SOURCES ... LIBS ... SEEDS <dir>... [DEPENDS <target>...] [RUNS n]): a libFuzzer target,
# built only with RIDU_FUZZ, part of the target ridu_fuzzers, with a bounded CTest smoke run (label "fuzz") over its
# seeds. New inputs go to a folder of the build tree, never into the seed folders. scripts/fuzz reads the seed
# folders from <build>/fuzz/<name>.seeds.
function(ridu_add_fuzzer name)
  if(NOT RIDU_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "RUNS" "SOURCES;LIBS;SEEDS;DEPENDS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 2000)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz/bin")
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  add_dependencies(ridu_fuzzers ${name})
  string(REPLACE ";" "\n" seed_lines "${ARG_SEEDS}")
  file(WRITE "${CMAKE_BINARY_DIR}/fuzz/${name}.seeds" "${seed_lines}\n")
  set(out "${CMAKE_BINARY_DIR}/fuzz/smoke/${name}")
  add_test(NAME ${name}_smoke
    COMMAND ${CMAKE_COMMAND} -E env "UBSAN_OPTIONS=${RIDU_FUZZ_UBSAN_OPTIONS}" "ASAN_OPTIONS=${RIDU_FUZZ_ASAN_OPTIONS}"
            sh -c "mkdir -p '${out}' && exec \"$0\" -runs=${ARG_RUNS} -max_len=1048576 -timeout=10 -rss_limit_mb=2048 '${out}' \"$@\""
            $<TARGET_FILE:${name}> ${ARG_SEEDS})
  set_tests_properties(${name}_smoke PROPERTIES LABELS fuzz TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
