# Build time. Most of a file's compile time goes to the outside headers it includes (the standard
# library, JSON, the test framework), parsed again for every file; CI builds two trees from
# scratch on two cores. Two remedies, both on by default:
#  - precompiled headers: our libraries share one of the outside headers their files use most,
#    and the test programs share one with the test framework in it;
#  - unity builds: the files of a library or test program are compiled in batches, so each batch
#    parses the headers once. A batch is one translation unit: file-local names (anonymous
#    namespaces, static functions) must not repeat between files of one target, and
#    registrations made by macros take their unique names from __COUNTER__, not __LINE__.
# Only outside headers are precompiled, so a header of ours still has to include what it uses.
# A file that forgets an include can still build when an earlier file of its batch (or the
# precompiled header) made it: -DCRASHCAR_UNITY=OFF -DCRASHCAR_PCH=OFF builds every file alone.
option(CRASHCAR_PCH "Precompile the outside headers" ON)
option(CRASHCAR_UNITY "Compile each library and test program in batches of files" ON)
set(CRASHCAR_UNITY_BATCH 8 CACHE STRING "Files per batch of a unity build")

set(CRASHCAR_PCH_STL
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
  <stdexcept> <string> <string_view> <thread> <unordered_map> <utility> <variant> <vector>)
set(CRASHCAR_PCH_LIBRARY ${CRASHCAR_PCH_STL} <nlohmann/json.hpp>)
set(CRASHCAR_PCH_TEST ${CRASHCAR_PCH_LIBRARY} <gtest/gtest.h> <gmock/gmock.h>)

# crashcar_build_speed(target [PCH headers... | REUSE other-target] [NO_UNITY])
function(crashcar_build_speed target)
  cmake_parse_arguments(ARG "NO_UNITY" "REUSE" "PCH" ${ARGN})
  if(CRASHCAR_PCH)
    if(ARG_REUSE)
      target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE})
    elseif(ARG_PCH)
      target_precompile_headers(${target} PRIVATE ${ARG_PCH})
    endif()
    # A precompiled header the compiler cannot use would be parsed as text, silently slow.
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endif()
  # Inlining changes with what comes first in a translation unit (a batch's earlier files, the
  # precompiled header), and GCC 12 then reports impossible bounds in std::string's inlined
  # copies: its known false positives, like -Wrestrict in Warnings.cmake. The sanitizer tree
  # checks bounds at run time.
  set(gcc_false_bounds -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  if(CRASHCAR_UNITY AND NOT ARG_NO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CRASHCAR_UNITY_BATCH})
    # GCC also takes a batch's files for headers: it would report each class that has a member
    # or base from an anonymous namespace (test fixtures, coroutine frames).
    target_compile_options(${target} PRIVATE
      "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage;${gcc_false_bounds}>")
  elseif(CRASHCAR_PCH AND NOT ARG_NO_UNITY)
    target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:GNU>:${gcc_false_bounds}>")
  endif()
endfunction()
