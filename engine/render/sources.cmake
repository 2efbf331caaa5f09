list(APPEND engine_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpuResource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Light.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Material.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParticleSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderAssets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkinnedMeshRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Texture.cpp
)
list(APPEND engine_LIBS PkgConfig::EGL PkgConfig::GL PkgConfig::STB PkgConfig::TINYGLTF)
