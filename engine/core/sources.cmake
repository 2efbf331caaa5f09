include(${CMAKE_CURRENT_LIST_DIR}/math/sources.cmake)
