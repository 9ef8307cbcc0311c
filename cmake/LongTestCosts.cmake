# Start order of the long GoogleTest cases, read by CTest after a test program's cases are discovered.
#
# CTest starts the costliest tests first. On a fresh build it knows no test's time yet, so every case
# costs nothing and they start in the order they are defined; a corpus case defined late (up to a minute
# of work) then runs alone on one core at the end while the other core idles. A case whose name says it
# walks the corpus starts before the LibreOffice cases (an office start each), and both before the fuzz
# targets (cost 1000, each a few seconds). Once CTest has timed a run, its own figures take over.
#   officina_cost_long_tests(<test names...>)
function(officina_cost_long_tests)
  foreach(test IN LISTS ARGV)
    if(test MATCHES "Corpus")
      set_tests_properties("${test}" PROPERTIES COST 2000)
    elseif(test MATCHES "LibreOffice")
      set_tests_properties("${test}" PROPERTIES COST 1500)
    endif()
  endforeach()
endfunction()
