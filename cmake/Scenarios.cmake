# Driver suites under Wine: a driver program holds the scenarios of its sources (each
# `TS_SCENARIO(name)` at the start of a line) and runs one by name (tests/driver).

# ts_scenario_driver(TARGET SOURCES...): a driver program of the common driver library.
function(ts_scenario_driver target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE ts_test_driver)
  target_link_options(${target} PRIVATE -static)
endfunction()

# ts_add_scenarios(PREFIX p SOURCES files... COMMAND words... [LABELS labels...] [TIMEOUT s]
#                  [CODEPAGES pages...])
# Registers every scenario of SOURCES as the test p<name>, run by COMMAND, in whose words
# SCENARIO stands for the scenario's name (also within a word, as in work-SCENARIO). Exit code
# 77 marks a scenario skipped here. A scenario line ending in "// reads the screen" runs alone:
# every scenario shares one display, and another test's window may lie over the pixel it reads.
# With CODEPAGES (1252, 1251, 932) each scenario becomes one test p<name>_cp<page> for each
# page, run with TS_WINE_CODEPAGE=<page> so that scripts/wine-run gives the Wine prefix that
# ANSI code page. A scenario line ending in "// code pages: 1252 1251" runs under those only.
function(ts_add_scenarios)
  cmake_parse_arguments(arg "" "PREFIX;TIMEOUT" "SOURCES;COMMAND;LABELS;CODEPAGES" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 180)
  endif()
  foreach(source ${arg_SOURCES})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} lines REGEX "^TS_SCENARIO\\(")
    foreach(line ${lines})
      string(REGEX REPLACE "^TS_SCENARIO\\(([A-Za-z0-9_]+)\\).*" "\\1" name "${line}")
      list(TRANSFORM arg_COMMAND REPLACE "SCENARIO" "${name}" OUTPUT_VARIABLE command)
      if(NOT arg_CODEPAGES)
        add_test(NAME ${arg_PREFIX}${name} COMMAND ${command})
        set_tests_properties(${arg_PREFIX}${name} PROPERTIES LABELS "${arg_LABELS}" TIMEOUT ${arg_TIMEOUT}
                             SKIP_RETURN_CODE 77)
        if(line MATCHES "// reads the screen$")
          set_tests_properties(${arg_PREFIX}${name} PROPERTIES RUN_SERIAL TRUE)
        endif()
        continue()
      endif()
      set(pages ${arg_CODEPAGES})
      if(line MATCHES "// code pages: ([0-9 ]+)$")
        string(REPLACE " " ";" pages "${CMAKE_MATCH_1}")
      endif()
      foreach(page ${pages})
        set(test ${arg_PREFIX}${name}_cp${page})
        add_test(NAME ${test} COMMAND ${command})
        # The pages of one scenario share its work folders (its Wine prefix among them): one at a time.
        set_tests_properties(${test} PROPERTIES LABELS "${arg_LABELS}" TIMEOUT ${arg_TIMEOUT} SKIP_RETURN_CODE 77
                             ENVIRONMENT TS_WINE_CODEPAGE=${page} RESOURCE_LOCK ${arg_PREFIX}${name})
      endforeach()
    endforeach()
  endforeach()
endfunction()
