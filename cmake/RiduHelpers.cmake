# ridu_add_gtest(<target> SOURCES ... LIBS ...): one GoogleTest executable, listed at test time so that
# sanitized binaries need not run at build time.
function(ridu_add_gtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()

# ridu_add_qttest(<target> SOURCES ... LIBS ...): one QtTest executable, run headless.
function(ridu_add_qttest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::Test)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# ridu_library_sources(<var> <dir>): the sources of a library folder, its tests left out.
function(ridu_library_sources var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  list(FILTER found EXCLUDE REGEX "/tests/")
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
