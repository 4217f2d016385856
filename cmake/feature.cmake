# nuvra_feature(<name> [DIRS <subdir>...] [DEPS <target>...])
#   Builds the .cpp files of the listed sub-folders of the calling folder (default: the folder itself,
#   not recursive) into the static library nuvra_<name>. Every library sees src/ as its include root.
#   Libraries form a DAG: upward calls (a save request, for example) go through ports on the App.
#   A folder's install.cpp is left out: it goes into nuvra_install, built above every feature.
function(nuvra_feature name)
  cmake_parse_arguments(F "" "" "DIRS;DEPS" ${ARGN})
  if(NOT F_DIRS)
    set(F_DIRS .)
  endif()
  set(srcs)
  foreach(d ${F_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
    list(FILTER s EXCLUDE REGEX "/install\\.cpp$")
    list(APPEND srcs ${s})
  endforeach()
  add_library(nuvra_${name} STATIC ${srcs})
  target_link_libraries(nuvra_${name} PUBLIC nuvra_options ${F_DEPS})
  set_property(GLOBAL APPEND PROPERTY NUVRA_FEATURE_LIBS nuvra_${name})
endfunction()

# nuvra_unit_test(<name> [DIRS <subdir>...] [DEPS <target>...] [LOCK <resource>...])
#   One GoogleTest executable test_<name> from tests/unit/<name>/ (or the given sub-folders),
#   run by ctest. The fake framework is always linked so subsystem logic runs without a display.
#   LOCK names shared resources (the test session's sound server, say) that no other test holding
#   the same lock may use at the same time.
function(nuvra_unit_test name)
  cmake_parse_arguments(F "" "" "DIRS;DEPS;LOCK" ${ARGN})
  if(NOT F_DIRS)
    set(F_DIRS .)
  endif()
  set(srcs)
  foreach(d ${F_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE nuvra_options nuvra_testing ${F_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE NUVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The shared App harness (tests/unit/support/app_harness.h).
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit/support)
  if(F_LOCK)
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit RESOURCE_LOCK "${F_LOCK}")
  else()
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
  endif()
endfunction()
