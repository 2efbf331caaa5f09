list(APPEND engine_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BoxCollider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CapsuleCollider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Collider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshCollider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Physics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsWorld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsWorldBodies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsWorldContacts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsWorldQueries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsWorldSync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rigidbody.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SphereCollider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vehicle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WheelCollider.cpp
)
list(APPEND engine_LIBS PkgConfig::BULLET)
