list(APPEND engine_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Content.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContentMounts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rotator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Templates.cpp
)
list(APPEND engine_LIBS PkgConfig::LIBZIP)
