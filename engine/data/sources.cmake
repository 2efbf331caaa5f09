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
# The checkout's own content folder is the default content directory of every program built
# from it, wherever its build tree lives.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/Content.cpp PROPERTIES
  COMPILE_DEFINITIONS "CRASHCAR_CHECKOUT_CONTENT=\"${PROJECT_SOURCE_DIR}/content\"")
