# Run after each build of a test program: lists its tests with their source files and writes a
# CTest file that labels every test with the folders of its source below tests/ (a test in
# tests/platform/physics/ gets "platform" and "physics"), so `ctest -L physics` picks them.
#   -D TEST_EXECUTABLE=... -D SOURCE_ROOT=<tests/> -D LIST_FILE=<json> -D OUTPUT=<ctest file>
#   -D COMPILE_DIR=<the folder the tests were compiled in>
# A compiler launcher may hand the compiler relative source paths (ccache with a base folder),
# and the listing then gives them relative to COMPILE_DIR.

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_output=json:${LIST_FILE}"
  OUTPUT_QUIET
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0 OR NOT EXISTS "${LIST_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed: ${result}")
endif()

file(READ "${LIST_FILE}" listing)
set(out "")
string(JSON suite_count LENGTH "${listing}" testsuites)
if(suite_count GREATER 0)
  math(EXPR last_suite "${suite_count} - 1")
  foreach(i RANGE ${last_suite})
    string(JSON suite GET "${listing}" testsuites ${i})
    string(JSON suite_name GET "${suite}" name)
    string(JSON test_count LENGTH "${suite}" testsuite)
    if(test_count EQUAL 0)
      continue()
    endif()
    math(EXPR last_test "${test_count} - 1")
    foreach(j RANGE ${last_test})
      string(JSON test_name GET "${suite}" testsuite ${j} name)
      string(JSON test_file GET "${suite}" testsuite ${j} file)
      if(NOT IS_ABSOLUTE "${test_file}")
        get_filename_component(test_file "${test_file}" ABSOLUTE BASE_DIR "${COMPILE_DIR}")
      endif()
      file(RELATIVE_PATH relative "${SOURCE_ROOT}" "${test_file}")
      get_filename_component(folder "${relative}" DIRECTORY)
      if(folder STREQUAL "" OR folder MATCHES "^\\.\\.")
        continue()
      endif()
      string(REPLACE "/" ";" labels "${folder}")
      string(APPEND out
             "set_tests_properties([=[${suite_name}.${test_name}]=] PROPERTIES LABELS \"${labels}\")\n")
    endforeach()
  endforeach()
endif()
file(WRITE "${OUTPUT}" "${out}")
