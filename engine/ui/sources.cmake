list(APPEND engine_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlyphAtlas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayoutGroup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RectTransform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Selectable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sprite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UICamera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UIRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UISystem.cpp
)
list(APPEND engine_LIBS PkgConfig::STB)
