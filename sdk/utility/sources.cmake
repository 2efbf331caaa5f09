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
)
list(APPEND sdk_LIBS PkgConfig::OPENSSL PkgConfig::PCRE2 PkgConfig::STB)
