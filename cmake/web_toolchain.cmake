# The browser build with Debian's emscripten (included from CMakeLists.txt when EMSCRIPTEN).
# Debian's header-only libraries come in through a folder of symlinks to only glm/, nlohmann/
# and stb/: the whole /usr/include would bring glibc's headers in over emscripten's own.
set(SKY_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${SKY_HOST_HEADERS})
foreach(dir glm nlohmann stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "skyward web: /usr/include/${dir} is missing (make web-deps installs it)")
  endif()
  if(NOT EXISTS ${SKY_HOST_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${SKY_HOST_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${SKY_HOST_HEADERS})
# The page runs on one thread: the clients deliver their events on the main thread.
add_library(Threads::Threads INTERFACE IMPORTED)
set(GLM_INCLUDE_DIR ${SKY_HOST_HEADERS})

# A throw must stay a throw (the JSON parser, the scene loader's checks).
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

set(SKY_TESTS OFF CACHE BOOL "Build the tests" FORCE)
set(SKY_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)
