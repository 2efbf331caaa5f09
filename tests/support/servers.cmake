# Local servers for tests and benchmarks (and, later, the development server): cpp-httplib
# compiled with its own pkg-config flags.
add_library(crashcar_test_servers STATIC ${CMAKE_CURRENT_LIST_DIR}/AssetsHandlers.cpp)
crashcar_warnings(crashcar_test_servers)
target_include_directories(crashcar_test_servers PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(crashcar_test_servers PUBLIC PkgConfig::HTTPLIB Threads::Threads)

add_executable(assets_server ${CMAKE_CURRENT_LIST_DIR}/AssetsServerMain.cpp)
crashcar_warnings(assets_server)
target_link_libraries(assets_server PRIVATE crashcar_test_servers)
