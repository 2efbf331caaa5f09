list(APPEND game_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BackWall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Billboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurbColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstancedUVOffset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightFlashing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightingManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineRendererAnimator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaterialAlphaPulse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SidewalkUV.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tiled_Texture_Animation.cpp
)
