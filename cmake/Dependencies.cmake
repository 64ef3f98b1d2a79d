# Third-party libraries, found as Debian 12 ships them (see scripts/setup).
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
find_package(glm REQUIRED CONFIG)
find_package(nlohmann_json REQUIRED CONFIG)
find_package(fmt REQUIRED CONFIG)
find_package(CLI11 REQUIRED CONFIG)
find_package(tomlplusplus REQUIRED CONFIG)
find_package(OpenAL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(Freetype REQUIRED)
find_package(OpenGL REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# The process allocator. A level start builds some 7,000 objects and a frame still makes short-lived
# strings and vectors; mimalloc keeps them in thread-local pages, asks the kernel for memory in large
# segments (fewer page faults) and is noticeably quicker than glibc's malloc for both. Linking it
# replaces malloc/free and new/delete for the whole process (mimalloc's override build).
add_library(ws_allocator INTERFACE)
if(WS_MIMALLOC)
  find_package(mimalloc 2.0 REQUIRED CONFIG)
  target_link_libraries(ws_allocator INTERFACE mimalloc)
  target_compile_definitions(ws_allocator INTERFACE WS_MIMALLOC)
endif()
# Under the sanitizers their allocator is the process allocator; these are its runtime's defaults.
if(WS_SANITIZE)
  target_sources(ws_allocator INTERFACE ${CMAKE_CURRENT_LIST_DIR}/sanitizer_options.cpp)
endif()

# Debian's BulletConfig.cmake is broken; pkg-config works.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)

# Recast/Detour ship neither a CMake config nor a .pc file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd)
  find_library(${lib}_LIBRARY ${lib} REQUIRED)
  add_library(recast::${lib} UNKNOWN IMPORTED)
  set_target_properties(recast::${lib} PROPERTIES
    IMPORTED_LOCATION "${${lib}_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${RECAST_INCLUDE_DIR}")
endforeach()

# Everything the engine uses behind its own interfaces; never visible to game code.
add_library(ws_thirdparty_private INTERFACE)
target_link_libraries(ws_thirdparty_private INTERFACE
  SDL2::SDL2 tomlplusplus::tomlplusplus OpenAL::OpenAL SQLite::SQLite3 CURL::libcurl
  Freetype::Freetype OpenGL::GL PkgConfig::BULLET PkgConfig::SPNG PkgConfig::EPOXY
  recast::DetourCrowd recast::Detour recast::Recast Threads::Threads)
# Without a window manager SDL's fullscreen switch leaves the X window as it was while reporting
# the desktop's size; the window asks the X server for the size it really has.
find_package(X11)
if(X11_FOUND)
  target_link_libraries(ws_thirdparty_private INTERFACE X11::X11)
  target_compile_definitions(ws_thirdparty_private INTERFACE WS_HAVE_X11)
endif()
