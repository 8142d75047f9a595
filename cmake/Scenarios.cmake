# Driver suites under Wine: a driver program holds the scenarios of its sources (each
# `TS_SCENARIO(name)` at the start of a line) and runs one by name (tests/driver).

# ts_scenario_driver(TARGET SOURCES...): a driver program of the common driver library.
function(ts_scenario_driver target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE ts_test_driver)
  target_link_options(${target} PRIVATE -static)
endfunction()

# ts_add_scenarios(PREFIX p SOURCES files... COMMAND words... [LABELS labels...] [TIMEOUT s])
# Registers every scenario of SOURCES as the test p<name>, run by COMMAND, in whose words
# SCENARIO stands for the scenario's name (also within a word, as in work-SCENARIO). Exit code
# 77 marks a scenario skipped here.
function(ts_add_scenarios)
  cmake_parse_arguments(arg "" "PREFIX;TIMEOUT" "SOURCES;COMMAND;LABELS" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 180)
  endif()
  foreach(source ${arg_SOURCES})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} lines REGEX "^TS_SCENARIO\\(")
    foreach(line ${lines})
      string(REGEX REPLACE "^TS_SCENARIO\\(([A-Za-z0-9_]+)\\).*" "\\1" name "${line}")
      list(TRANSFORM arg_COMMAND REPLACE "SCENARIO" "${name}" OUTPUT_VARIABLE command)
      add_test(NAME ${arg_PREFIX}${name} COMMAND ${command})
      set_tests_properties(${arg_PREFIX}${name} PROPERTIES LABELS "${arg_LABELS}" TIMEOUT ${arg_TIMEOUT}
                           SKIP_RETURN_CODE 77)
    endforeach()
  endforeach()
endfunction()
