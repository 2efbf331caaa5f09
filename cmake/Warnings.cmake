# Warnings are errors for our own code; outside headers are included as system headers.
function(crashcar_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers
    # GCC 12 reports false -Wrestrict overlaps in std::string concatenation at -O3.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# Static libraries whose objects register themselves (component types, classes by name) at
# program start must be linked whole, or the linker drops the registrations.
# Every reference to one of them must use the same feature, so all go through here.
# crashcar_link_ours(target [lib...]): the given libraries of ours (default: all three).
function(crashcar_link_ours target)
  set(libs ${ARGN})
  if(NOT libs)
    set(libs game sdk engine)
  endif()
  foreach(lib ${libs})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    else()
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
endfunction()
