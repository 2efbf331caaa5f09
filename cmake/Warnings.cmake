# Warnings are errors for our own code; outside headers are included as system headers.
function(crashcar_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
endfunction()

# Static libraries whose objects register themselves (component types, classes by name) at
# program start must be linked whole, or the linker drops the registrations. The target links the
# libraries as usual; this only makes every occurrence of them whole-archive. (A second, explicit
# $<LINK_LIBRARY:WHOLE_ARCHIVE,...> item would clash with the plain one, or repeat the archive
# inside --whole-archive and define everything twice.)
function(crashcar_link_whole target)
  foreach(lib ${ARGN})
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
endfunction()
