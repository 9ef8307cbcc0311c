# Build conventions shared by every library folder.
#
# A library folder keeps its sources anywhere below it; three kinds of subfolder are special:
#   tests/  GoogleTest sources, one test program per tests/ folder
#   fuzz/   one libFuzzer target per <name>.cpp, with optional seeds in fuzz/seeds/<name>/
#           and corpus globs (relative to the shared folder's corpus/) in fuzz/<name>.corpus; the
#           targets of one library are linked into one program (_officina_link_fuzzers), so a
#           target's source keeps its helpers file-local
#   bench/  one Google Benchmark program per bench/ folder

# Library sources below DIR, without tests, fuzz targets and benchmarks.
function(officina_library_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  list(FILTER all EXCLUDE REGEX "/(tests|fuzz|bench)/")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Sources of the current folder compiled on their own, outside the batches of their target: each
# keeps a file-local name (a constant, a helper, a macro of a system header) that another source of the
# same folder also keeps.
#   officina_compile_alone(<sources relative to the current folder...>)
function(officina_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Sources of the current folder that keep such a name too, but none that another of the same GROUP keeps:
# compiled together in a batch of their own beside their folder's batches, one compiler run for the group
# instead of one per source. Their places in the folder's batches stay empty, so that no other source moves.
#   officina_compile_apart(<group> <sources relative to the current folder...>)
function(officina_compile_apart group)
  set_source_files_properties(${ARGN} PROPERTIES OFFICINA_BATCH_GROUP "${group}")
endfunction()

# Puts the sources of every target below DIR into batches: the consecutive sources of one folder, at most
# OFFICINA_BATCH_SIZE to a batch (OFFICINA_TEST_BATCH_SIZE in a tests/ folder). A batch never spans folders, so a source added to one folder moves no
# other folder's batches, and two sources can only clash when they live side by side.
#   officina_batch_sources(<dir>)
function(officina_batch_sources dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    _officina_batch_target_sources(${target})
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    officina_batch_sources("${subdir}")
  endforeach()
endfunction()

function(_officina_batch_target_sources target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  foreach(source ${sources})
    if(NOT source MATCHES "\\.(cpp|c)$")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    get_filename_component(folder "${path}" DIRECTORY)
    file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${folder}")
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    set(size ${OFFICINA_BATCH_SIZE})
    if(folder MATCHES "(^|/)tests$")
      set(size ${OFFICINA_TEST_BATCH_SIZE})
    endif()
    math(EXPR batch "${count_${key}} / ${size}")
    math(EXPR count_${key} "${count_${key}} + 1")
    get_source_file_property(group "${path}" TARGET_DIRECTORY ${target} OFFICINA_BATCH_GROUP)
    if(group)
      set(batch "${group}")
    endif()
    set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
  endforeach()
endfunction()

# The sanitized tests spend most of their time in the engine libraries, so these are compiled with
# light optimisation there: the suite runs faster by more than the compiles slow down. The sanitizers
# keep every check at this level.
#   officina_optimise_engine_library(<target>)
function(officina_optimise_engine_library target)
  if(OFFICINA_SANITIZE)
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# Test, fuzz and benchmark programs for every tests/, fuzz/ and bench/ folder below DIR.
#   officina_add_checks(<prefix> <dir> LIBS <libraries...> [TEST_PROGRAMS <program> <program>=<folders>...])
# Without TEST_PROGRAMS each tests/ folder is a test program of its own, <prefix>_<folder>_tests. With it,
# the tests/ folders are linked into the programs named there, each link of a sanitized program costing
# about as much as compiling a folder: the first <program> takes every folder not named elsewhere,
# <program>=<folder>,<folder> takes the tests/ folders of those folders (relative to DIR). Two folders
# whose test suites share a name (TEST and TEST_F, or two fixtures) go to different programs. Either way
# a suite's test keeps the name of its folder's program, <prefix>_<folder>_tests:<suite>, and a folder
# keeps its target, <prefix>_<folder>_tests (an object library when linked into a shared program), for
# definitions and dependencies of its own.
function(officina_add_checks prefix dir)
  cmake_parse_arguments(C "" "" "LIBS;TEST_PROGRAMS" ${ARGN})
  if(OFFICINA_TSAN AND prefix IN_LIST officina_tsan_untested)
    return()
  endif()
  set(default_program "")
  set(programs "")
  foreach(entry ${C_TEST_PROGRAMS})
    if(entry MATCHES "^([^=]+)=(.*)$")
      set(program "${CMAKE_MATCH_1}")
      string(REPLACE "," ";" folders "${CMAKE_MATCH_2}")
      foreach(folder ${folders})
        string(MAKE_C_IDENTIFIER "${folder}" key)
        set(program_of_${key} ${program})
      endforeach()
    else()
      set(program "${entry}")
      set(default_program "${entry}")
    endif()
    list(APPEND programs ${program})
    set(members_${program} "")
  endforeach()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS LIST_DIRECTORIES true "${dir}/*")
  foreach(path ${found})
    if(NOT IS_DIRECTORY "${path}")
      continue()
    endif()
    get_filename_component(leaf "${path}" NAME)
    file(RELATIVE_PATH rel "${dir}" "${path}")
    string(REGEX REPLACE "[/.-]" "_" tag "${prefix}_${rel}")
    if(leaf STREQUAL "tests" AND OFFICINA_TESTS)
      if(NOT C_TEST_PROGRAMS)
        _officina_add_test_program(${tag} "${path}" "${C_LIBS}")
        continue()
      endif()
      get_filename_component(folder "${rel}" DIRECTORY)
      string(MAKE_C_IDENTIFIER "${folder}" key)
      set(program "${default_program}")
      if(DEFINED program_of_${key})
        set(program "${program_of_${key}}")
      endif()
      if(NOT program)
        message(FATAL_ERROR "officina_add_checks: no test program for ${path}")
      endif()
      _officina_add_test_objects(${tag} "${path}" "${C_LIBS}")
      if(_officina_srcs)
        list(APPEND members_${program} "${path}=${tag}")
      endif()
    elseif(leaf STREQUAL "fuzz" AND OFFICINA_FUZZ)
      _officina_add_fuzzers(${prefix} "${path}" "${C_LIBS}")
    elseif(leaf STREQUAL "bench" AND OFFICINA_BENCHMARKS)
      _officina_add_benchmark(${tag} "${path}" "${C_LIBS}")
    endif()
  endforeach()
  foreach(program ${programs})
    _officina_link_test_program(${program} "${members_${program}}" "${C_LIBS}")
  endforeach()
  if(OFFICINA_FUZZ)
    _officina_link_fuzzers(${prefix} "${C_LIBS}")
  endif()
endfunction()

# Whether a test program uses the framework's test support, and so the precompiled header built with Qt.
function(_officina_test_header_of target libs)
  if("officina_framework_testsupport" IN_LIST libs)
    officina_use_test_header(${target} QT)
  else()
    officina_use_test_header(${target})
  endif()
endfunction()

function(_officina_add_test_program name dir libs)
  file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${libs} officina_testsupport GTest::gtest GTest::gmock)
  _officina_test_header_of(${name} "${libs}")
  officina_discover_tests(${name} 900)
endfunction()

# The objects of one tests/ folder, for a shared test program; leaves the folder's sources in
# _officina_srcs. Compiled as the test programs' precompiled header is: position-independent executable code.
macro(_officina_add_test_objects name dir libs)
  file(GLOB _officina_srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(_officina_srcs)
    add_library(${name} OBJECT ${_officina_srcs})
    target_link_libraries(${name} PRIVATE ${libs} officina_testsupport GTest::gtest GTest::gmock)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE -fPIE)
    _officina_test_header_of(${name} "${libs}")
  endif()
endmacro()

# One test program of the objects of several tests/ folders (members: "<folder>=<target>" each).
function(_officina_link_test_program program members libs)
  set(objects "")
  set(folders "")
  foreach(member ${members})
    string(REGEX REPLACE "=.*" "" folder "${member}")
    string(REGEX REPLACE ".*=" "" tag "${member}")
    list(APPEND objects "$<TARGET_OBJECTS:${tag}>")
    list(APPEND folders "${folder}=${tag}")
  endforeach()
  if(NOT objects)
    return()
  endif()
  add_executable(${program} ${objects})
  set_target_properties(${program} PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${program} PRIVATE ${libs} officina_testsupport GTest::gtest GTest::gmock)
  officina_discover_tests(${program} 900 FOLDERS ${folders})
endfunction()

# Makes every GoogleTest suite of a test program a CTest test of its own, with a timeout of SECONDS
# for each of its cases.
#   officina_discover_tests(<target> <seconds> [FOLDERS <tests folder>=<name>...])
# With FOLDERS, a program linked of several tests/ folders, a suite's test is named after the folder
# of its first case's source instead of after the program.
# What a start of a test program costs is paid once per suite, some four hundred times per run, where
# a process per case paid it some two thousand times. A sanitized position-independent test program
# spends about a quarter of its start relocating the half a million addresses of its sanitizer and
# coverage tables, touching a page of them at a time; linked at a fixed address it has none to relocate.
# The suites are listed when the program is linked (cmake/DiscoverSuites.cmake), in parallel with the
# other links, not one program after another when CTest starts.
function(officina_discover_tests target seconds)
  cmake_parse_arguments(D "" "" "FOLDERS" ${ARGN})
  # One command-line word: the script splits it again.
  string(REPLACE ";" "|" folders "${D_FOLDERS}")
  if(OFFICINA_SANITIZE)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  set(launcher "")
  if(OFFICINA_TSAN)
    # As run-tests.sh runs them: clang-14's ThreadSanitizer fails on wide address layouts.
    set(launcher "setarch ${CMAKE_HOST_SYSTEM_PROCESSOR} -R")
  endif()
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "PROGRAM=$<TARGET_FILE:${target}>" -D "OUTPUT=${suites}"
            -D "SECONDS=${seconds}" -D "WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}"
            -D "LAUNCHER=${launcher}" -D "FOLDERS=${folders}"
            -D "BUILD_ROOT=${CMAKE_BINARY_DIR}"
            -P "${CMAKE_SOURCE_DIR}/cmake/DiscoverSuites.cmake"
    VERBATIM)
  # A changed listing script lists again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    "${CMAKE_SOURCE_DIR}/cmake/DiscoverSuites.cmake" "${CMAKE_SOURCE_DIR}/cmake/LongTestCosts.cmake")
  # Read by CTest: a program not built (or whose listing failed) is one failing test.
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include}"
    "if(EXISTS \"${suites}\")\n"
    "  include(\"${suites}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

# GoogleTest's header costs a test source about as much as the source itself; it is compiled once per
# build into a precompiled header that every test program reuses. The header belongs to the test
# support library every test program links; programs built with Qt, whose position-independent code
# and definitions a header must match, reuse the one of the framework's test support instead.
#   officina_use_test_header(<target> [QT])
function(officina_use_test_header target)
  cmake_parse_arguments(H "QT" "" "" ${ARGN})
  set(owner officina_testsupport)
  if(H_QT)
    set(owner officina_framework_testsupport)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  officina_without_fuzz_coverage(${target})
endfunction()

# The fuzzers' coverage feedback (-fsanitize=fuzzer-no-link, on every library of the test build) for code
# no fuzz program links: test programs, their objects and their support. Without it they compile in less
# time and run faster, with every sanitizer check as before. A precompiled header's owner and its users
# must agree on it, so the owners of the test header go without it too.
#   officina_without_fuzz_coverage(<target>)
function(officina_without_fuzz_coverage target)
  if(OFFICINA_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# A translation catalogue of a test, made by msgfmt from a .po file named after its language, into
# <locale dir>/<language>/LC_MESSAGES/<domain>.mo before target builds.
#   officina_test_catalogue(<target> <po file> <domain> <locale dir>)
function(officina_test_catalogue target po domain locale_dir)
  get_filename_component(language "${po}" NAME_WE)
  set(mo "${locale_dir}/${language}/LC_MESSAGES/${domain}.mo")
  add_custom_command(
    OUTPUT "${mo}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${locale_dir}/${language}/LC_MESSAGES"
    COMMAND msgfmt --check -o "${mo}" "${po}"
    DEPENDS "${po}"
    COMMENT "Making the catalogue ${domain}")
  add_custom_target(${target}_catalogue DEPENDS "${mo}")
  add_dependencies(${target} ${target}_catalogue)
endfunction()

# Makes target the owner of the test programs' precompiled header (see officina_use_test_header). With QT,
# the header of the Qt programs' tests: the Qt headers most of their sources include come precompiled
# too (officina_qt_headers), where each batch parsed them again.
#   officina_own_test_header(<target> [QT])
function(officina_own_test_header target)
  cmake_parse_arguments(H "QT" "" "" ${ARGN})
  set(headers <gtest/gtest.h>)
  if(H_QT)
    list(APPEND headers ${officina_qt_headers} <QSignalSpy> <QTest>)
  endif()
  _officina_precompile(${target} ${headers})
  officina_without_fuzz_coverage(${target})
endfunction()

# The Qt headers most sources of the programs' windows include, parsed once per target instead of once
# per batch.
set(officina_qt_headers <QApplication> <QDialog> <QDialogButtonBox> <QFile> <QImage> <QKeyEvent> <QLabel>
    <QLineEdit> <QMessageBox> <QPainter> <QPushButton> <QScrollBar> <QString> <QTimer> <QVBoxLayout> <QtDebug>)

# A precompiled header of the Qt headers for a library of window code (its own: the libraries differ in
# their definitions).
#   officina_use_qt_header(<target>)
function(officina_use_qt_header target)
  _officina_precompile(${target} ${officina_qt_headers})
endfunction()

function(_officina_precompile target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  # Without the header's time stamp a compiler cache can tell two builds of it apart by content alone.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

# The fuzz targets below one library folder are linked into one program, fuzz_<prefix>, which runs the
# target it is started under: each target's name is a link to the program, so that a crashing input is
# replayed with the target's own name as before. One link per library instead of one per target. Each
# target stays a CTest test of its own, with its share of the budget, its seeds and its corpus globs.
function(_officina_add_fuzzers prefix dir libs)
  file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(program fuzz_${prefix})
  string(REPLACE "-" "_" program "${program}")
  foreach(src ${srcs})
    get_filename_component(base "${src}" NAME_WE)
    set(target fuzz_${prefix}_${base})
    string(REPLACE "-" "_" target "${target}")
    # Each target's entry point under a name of its own; the program's entry point picks one.
    set_source_files_properties("${src}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
      COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=${target}_run")
    set_property(DIRECTORY APPEND PROPERTY OFFICINA_FUZZ_SOURCES_${program} "${src}")
    set_property(DIRECTORY APPEND PROPERTY OFFICINA_FUZZ_NAMES_${program} ${target})
    set(corpus_globs "")
    if(EXISTS "${dir}/${base}.corpus")
      file(STRINGS "${dir}/${base}.corpus" corpus_globs)
    endif()
    # The time comes from the target's share of the budget, known once every target is defined.
    set_property(GLOBAL APPEND PROPERTY OFFICINA_FUZZ_TARGETS ${target})
    add_test(NAME ${target}
             COMMAND "${CMAKE_SOURCE_DIR}/cmake/run-fuzzer.sh" "$<TARGET_FILE_DIR:${program}>/${target}"
                     $<TARGET_PROPERTY:${program},OFFICINA_FUZZ_SECONDS> "${dir}/seeds/${base}"
                     "${OFFICINA_SHARED_DIR}/corpus" ${corpus_globs})
    # Scratch inputs stay inside the build tree; a crashing input is kept in fuzz-artifacts/. The cost
    # starts the fuzzers before the short tests, so that no long run is left alone at the end. No
    # timeout of their own: ctest's --timeout bounds them, so that longer runs can raise it.
    set_tests_properties(${target} PROPERTIES LABELS fuzz COST 1000
      ENVIRONMENT "TMPDIR=${CMAKE_BINARY_DIR}/test-tmp;OFFICINA_FUZZ_ARTIFACTS=${CMAKE_BINARY_DIR}/fuzz-artifacts")
  endforeach()
endfunction()

# Links the fuzz targets gathered by _officina_add_fuzzers into their program, with a generated entry
# point that picks the target by the name the program was started under.
function(_officina_link_fuzzers prefix libs)
  set(program fuzz_${prefix})
  string(REPLACE "-" "_" program "${program}")
  get_property(srcs DIRECTORY PROPERTY OFFICINA_FUZZ_SOURCES_${program})
  get_property(names DIRECTORY PROPERTY OFFICINA_FUZZ_NAMES_${program})
  if(NOT srcs)
    return()
  endif()
  set(declarations "")
  set(table "")
  foreach(name ${names})
    string(APPEND declarations "extern \"C\" int ${name}_run(const uint8_t* data, size_t size);\n")
    string(APPEND table "    {\"${name}\", ${name}_run},\n")
  endforeach()
  set(chooser "${CMAKE_CURRENT_BINARY_DIR}/${program}_chooser.cpp")
  string(CONCAT text "// Made by cmake/Officina.cmake: the entry point of ${program}, which runs the fuzz target\n"
    "// named by the file name the program is started under.\n"
    "#include <cstddef>\n#include <cstdint>\n#include <cstdio>\n#include <cstdlib>\n#include <cstring>\n\n"
    "${declarations}\n"
    "namespace {\n\n"
    "using FuzzRun = int (*)(const uint8_t*, size_t);\n"
    "FuzzRun chosen_target = nullptr;\n\n"
    "FuzzRun FindTarget(const char* path) {\n"
    "  static const struct { const char* name; FuzzRun run; } targets[] = {\n${table}  };\n"
    "  const char* slash = std::strrchr(path, '/');\n"
    "  const char* name = slash ? slash + 1 : path;\n"
    "  for (const auto& target : targets) {\n"
    "    if (std::strcmp(target.name, name) == 0) return target.run;\n"
    "  }\n"
    "  std::fprintf(stderr, \"%s is no fuzz target of this program; start it as one of:\\n\", name);\n"
    "  for (const auto& target : targets) std::fprintf(stderr, \"  %s\\n\", target.name);\n"
    "  return nullptr;\n"
    "}\n\n"
    "}  // namespace\n\n"
    "extern \"C\" int LLVMFuzzerInitialize(int* argc, char*** argv) {\n"
    "  chosen_target = *argc > 0 ? FindTarget((*argv)[0]) : nullptr;\n"
    "  if (!chosen_target) std::exit(2);\n"
    "  return 0;\n"
    "}\n\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {\n"
    "  return chosen_target(data, size);\n"
    "}\n")
  # Written only when changed, so that a new configure run builds nothing again.
  file(CONFIGURE OUTPUT "${chooser}" CONTENT "${text}" @ONLY)
  add_executable(${program} ${srcs} "${chooser}")
  set_source_files_properties("${chooser}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_compile_options(${program} PRIVATE -fsanitize=fuzzer)
  target_link_options(${program} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${program} PRIVATE ${libs})
  foreach(name ${names})
    add_custom_command(TARGET ${program} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" -E create_symlink "$<TARGET_FILE_NAME:${program}>" "${name}"
      WORKING_DIRECTORY "$<TARGET_FILE_DIR:${program}>" VERBATIM)
  endforeach()
  set_property(GLOBAL APPEND PROPERTY OFFICINA_FUZZ_PROGRAMS ${program})
endfunction()

# Gives every fuzz target an equal share of OFFICINA_FUZZ_BUDGET, so that a new target adds no time to
# the test suite. Called once, after every folder has defined its targets.
function(officina_share_fuzz_budget)
  get_property(targets GLOBAL PROPERTY OFFICINA_FUZZ_TARGETS)
  list(LENGTH targets count)
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR seconds "${OFFICINA_FUZZ_BUDGET} / ${count}")
  # libFuzzer reads a limit of 0 as none at all.
  if(seconds LESS 1)
    set(seconds 1)
  endif()
  get_property(programs GLOBAL PROPERTY OFFICINA_FUZZ_PROGRAMS)
  set_property(TARGET ${programs} PROPERTY OFFICINA_FUZZ_SECONDS ${seconds})
  message(STATUS "Fuzzing: ${count} targets share ${OFFICINA_FUZZ_BUDGET} s, ${seconds} s each")
endfunction()

function(_officina_add_benchmark name dir libs)
  file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${libs} officina_testsupport_nomain benchmark::benchmark)
endfunction()
