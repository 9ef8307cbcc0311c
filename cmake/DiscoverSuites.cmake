# Lists a GoogleTest program's suites after it is linked and writes one CTest test per suite.
#   cmake -DPROGRAM=<file> -DOUTPUT=<file> -DSECONDS=<per case> -DWORKING_DIRECTORY=<dir>
#         [-DLAUNCHER=<command words>] [-DFOLDERS=<tests folder>=<name>|... -DBUILD_ROOT=<dir>]
#         -P DiscoverSuites.cmake
# A test is named <program name>:<suite>, as two programs may hold suites of one name. A program linked
# of several tests/ folders (FOLDERS) names each suite's test after the folder of its first case's source
# file, as the folder's own program was named: <name>:<suite>.
# A suite's cases run in one process (--gtest_filter=<suite>.*): a start of a sanitized test program costs
# a third of a CPU second or more, paid once per suite instead of once per case. GoogleTest's own output
# names every case that fails. A suite gets each of its cases' SECONDS, summed, as its timeout, and its
# start order from cmake/LongTestCosts.cmake. The list is written at build time, so that CTest starts
# without running every program first, and written again whenever the program is linked again.
cmake_minimum_required(VERSION 3.16)
include("${CMAKE_CURRENT_LIST_DIR}/LongTestCosts.cmake")

foreach(required PROGRAM OUTPUT SECONDS WORKING_DIRECTORY)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "DiscoverSuites.cmake needs -D${required}=")
  endif()
endforeach()

# A list that cannot be made must not leave the previous program's list behind.
file(REMOVE "${OUTPUT}")

# The launcher (ThreadSanitizer's fixed layout) is used only where this machine allows it.
set(command "${PROGRAM}")
if(LAUNCHER)
  separate_arguments(launcher UNIX_COMMAND "${LAUNCHER}")
  execute_process(COMMAND ${launcher} true RESULT_VARIABLE launcher_status OUTPUT_QUIET ERROR_QUIET)
  if(launcher_status EQUAL 0)
    set(command ${launcher} "${PROGRAM}")
  endif()
endif()

set(json "${OUTPUT}.json")
file(REMOVE "${json}")
set(json_option "")
if(FOLDERS)
  set(json_option "--gtest_output=json:${json}")
endif()
execute_process(COMMAND ${command} --gtest_list_tests ${json_option}
                WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${PROGRAM} failed (${status}):\n${listing}\n${errors}")
endif()

# The listing: "Suite." (typed suites: "Suite.  # TypeParam = ...") then "  Case" lines
# (parameterised cases: "  Case/0  # GetParam() = ...").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    list(LENGTH suites key)
    set(cases_${key} "")
  elseif(line MATCHES "^  ([^ ]+)$" AND DEFINED suite)
    list(APPEND cases_${key} "${CMAKE_MATCH_1}")
  endif()
endforeach()

get_filename_component(program_name "${PROGRAM}" NAME)

# GoogleTest's listing as JSON: the listing's own "name" line, then each suite's "name" line and its
# cases' "name" and "file" lines, the suites' lines indented less than their cases'.
if(FOLDERS)
  string(REPLACE "|" ";" folders "${FOLDERS}")
  file(STRINGS "${json}" json_lines REGEX "^ *\"(name|file)\": ")
  set(root_seen NO)
  set(suite_indent "")
  set(suite "")
  foreach(line IN LISTS json_lines)
    if(NOT line MATCHES "^( *)\"(name|file)\": \"(.*)\",?$")
      continue()
    endif()
    set(indent "${CMAKE_MATCH_1}")
    set(field "${CMAKE_MATCH_2}")
    string(REPLACE "\\/" "/" value "${CMAKE_MATCH_3}")
    # A source compiled on its own may be named relative to the build tree, where the compiler runs.
    if(field STREQUAL "file")
      get_filename_component(value "${value}" ABSOLUTE BASE_DIR "${BUILD_ROOT}")
    endif()
    if(NOT root_seen)
      set(root_seen YES)
    elseif(field STREQUAL "name" AND (suite_indent STREQUAL "" OR indent STREQUAL suite_indent))
      set(suite_indent "${indent}")
      set(suite "${value}")
    elseif(field STREQUAL "file" AND NOT suite STREQUAL "" AND NOT DEFINED folder_of_${suite})
      foreach(entry IN LISTS folders)
        string(REGEX REPLACE "=.*" "" folder "${entry}")
        string(REGEX REPLACE ".*=" "" name "${entry}")
        string(FIND "${value}" "${folder}/" at)
        if(at EQUAL 0)
          set(folder_of_${suite} "${name}")
        endif()
      endforeach()
    endif()
  endforeach()
  file(REMOVE "${json}")
endif()
set(script "")
set(key 0)
foreach(suite IN LISTS suites)
  math(EXPR key "${key} + 1")
  list(LENGTH cases_${key} count)
  math(EXPR timeout "${SECONDS} * ${count}")
  officina_long_test_cost(cost "${suite}" ${cases_${key}})
  set(name "${program_name}:${suite}")
  if(DEFINED folder_of_${suite})
    set(name "${folder_of_${suite}}:${suite}")
  endif()
  string(APPEND script
    "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " TIMEOUT ${timeout} COST ${cost} SKIP_RETURN_CODE 77 ENVIRONMENT OFFICINA_ALL_SKIPPED_EXIT=77)\n")
endforeach()
file(WRITE "${OUTPUT}" "${script}")
