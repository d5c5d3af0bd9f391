# qelvo_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS subsystem])
# One GoogleTest program per module; each test case becomes a CTest test.
enable_testing()
include(GoogleTest)
find_package(GTest REQUIRED)

function(qelvo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qelvo_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  # Discovered tests take one label: a list would be split into properties.
  set(label unit)
  if(T_LABELS)
    list(GET T_LABELS 0 label)
  endif()
  # A case that skips (a service missing outside the test command) counts as
  # skipped, not passed.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label}
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
