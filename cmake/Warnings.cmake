# Warnings are errors for our own code; outside headers are included as system headers.
function(crashcar_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
endfunction()

# Static libraries whose objects register themselves (component types, classes by name) at
# program start must be linked whole, or the linker drops the registrations.
function(crashcar_link_whole target)
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()
