# Start order of the GoogleTest suites, read when a test program's suites are listed.
#
# CTest starts the costliest tests first. On a fresh build it knows no test's time yet, so every test
# costs what it is given here and equal ones start in the order they are defined; a corpus suite defined
# late (up to minutes of work) would then run alone on one core at the end while the other core idles.
# A suite with a case that walks the corpus starts before one with a LibreOffice case (an office start
# each), both before the fuzz targets (cost 1000, each a few seconds), and those before the other suites,
# the larger first. Once CTest has timed a run, its own figures take over.
#   officina_long_test_cost(<out> <suite> <case names...>)
function(officina_long_test_cost out suite)
  list(LENGTH ARGN cost)
  set(names "${suite}" ${ARGN})
  if(names MATCHES "Corpus")
    math(EXPR cost "2000 + ${cost}")
  elseif(names MATCHES "LibreOffice")
    math(EXPR cost "1500 + ${cost}")
  endif()
  set(${out} ${cost} PARENT_SCOPE)
endfunction()
