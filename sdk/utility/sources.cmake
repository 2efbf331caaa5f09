list(APPEND sdk_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CryptographyUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Exceptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pattern.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Performance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReflectionUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UtilityLog.cpp
)
list(APPEND sdk_LIBS PkgConfig::OPENSSL PkgConfig::PCRE2 PkgConfig::STB)

# The utilities are the bottom of the SDK: they include no other part of it.
file(GLOB utility_files ${CMAKE_CURRENT_LIST_DIR}/*.h ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
foreach(f ${utility_files})
  file(STRINGS ${f} bad REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]sdk/[^u]")
  if(bad)
    message(FATAL_ERROR "${f}: the SDK's utilities may not include the parts above them: ${bad}")
  endif()
endforeach()
