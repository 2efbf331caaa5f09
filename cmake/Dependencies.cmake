# Every outside library comes from a Debian package (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

# Debian's BulletConfig.cmake is broken; pkg-config works.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The window back end opens SDL when it makes a window (headless runs never load it and the
# window system libraries it brings), so the engine needs only its headers.
add_library(crashcar_sdl2_headers INTERFACE)
target_include_directories(crashcar_sdl2_headers SYSTEM INTERFACE ${SDL2_INCLUDE_DIRS})
target_compile_options(crashcar_sdl2_headers INTERFACE ${SDL2_CFLAGS_OTHER})
target_link_libraries(crashcar_sdl2_headers INTERFACE ${CMAKE_DL_LIBS})
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GL REQUIRED IMPORTED_TARGET gl)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0 libplist++-2.0)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(TINYGLTF REQUIRED IMPORTED_TARGET tinygltf)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# Video decoding (the engine's video player) and encoding (the cross-promotion sample's generator).
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
# The video player opens the decoding libraries when the first video plays (they bring some 130
# shared libraries that would slow every start down), so the engine needs only their headers.
add_library(crashcar_libav_headers INTERFACE)
target_include_directories(crashcar_libav_headers SYSTEM INTERFACE ${LIBAV_INCLUDE_DIRS})
target_compile_options(crashcar_libav_headers INTERFACE ${LIBAV_CFLAGS_OTHER})

# The development server and the tests' servers. cpp-httplib must be compiled with its own
# pkg-config flags, or it crashes.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
if(CRASHCAR_TESTS OR CRASHCAR_BENCH)
  find_package(GTest REQUIRED)
endif()
if(CRASHCAR_BENCH)
  find_package(benchmark REQUIRED)
  find_package(spdlog QUIET)
endif()
