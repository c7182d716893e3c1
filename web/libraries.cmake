# The web build's outside libraries: the same target names the desktop build gets from Debian's
# packages, here made from what tools/web/build_libs.sh put in TAXI_WEB_PREFIX (headers in
# include/, WebAssembly archives in lib/). Included by the top CMakeLists.txt under emcmake.
set(TAXI_WEB_PREFIX "${CMAKE_BINARY_DIR}/cache/prefix" CACHE PATH "tools/web/build_libs.sh's output")
if(NOT EXISTS "${TAXI_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "no WebAssembly libraries in ${TAXI_WEB_PREFIX}: run tools/web/build_libs.sh")
endif()
set(TAXI_WEB_INCLUDE "${TAXI_WEB_PREFIX}/include")
set(TAXI_WEB_LIB "${TAXI_WEB_PREFIX}/lib")

# Every object of a threaded WebAssembly program is built for shared memory; the guards catch, so
# every one is built with exceptions too.
add_compile_options(-pthread -fexceptions)
add_link_options(-pthread -fexceptions)

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

function(taxi_web_library name)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${L_INCLUDES}"
                                           INTERFACE_LINK_LIBRARIES "${L_LIBS}"
                                           INTERFACE_COMPILE_DEFINITIONS "${L_DEFINES}")
endfunction()

taxi_web_library(nlohmann_json::nlohmann_json INCLUDES ${TAXI_WEB_INCLUDE})
taxi_web_library(glm::glm INCLUDES ${TAXI_WEB_INCLUDE})
taxi_web_library(CLI11::CLI11 INCLUDES ${TAXI_WEB_INCLUDE})
# fmt and spdlog in their header-only forms (Debian's spdlog is set for an outside fmt).
taxi_web_library(fmt::fmt INCLUDES ${TAXI_WEB_INCLUDE} DEFINES FMT_HEADER_ONLY)
taxi_web_library(spdlog::spdlog INCLUDES ${TAXI_WEB_INCLUDE} LIBS fmt::fmt)
taxi_web_library(SDL2::SDL2 INCLUDES ${TAXI_WEB_INCLUDE}/SDL2 LIBS ${TAXI_WEB_LIB}/libSDL2.a)
taxi_web_library(taxi_web_stb INCLUDES ${TAXI_WEB_INCLUDE}/stb LIBS ${TAXI_WEB_LIB}/libstb.a)
taxi_web_library(TinyGLTF::TinyGLTF INCLUDES ${TAXI_WEB_INCLUDE}
                 LIBS ${TAXI_WEB_LIB}/libtinygltf.a taxi_web_stb)
taxi_web_library(PkgConfig::BULLET INCLUDES ${TAXI_WEB_INCLUDE}/bullet
                 LIBS ${TAXI_WEB_LIB}/libBulletDynamics.a ${TAXI_WEB_LIB}/libBulletCollision.a
                      ${TAXI_WEB_LIB}/libLinearMath.a)
taxi_web_library(PkgConfig::IMGUI INCLUDES ${TAXI_WEB_INCLUDE}/imgui
                 LIBS ${TAXI_WEB_LIB}/libimgui.a taxi_web_stb)
# No GL loader in the browser: web/include/epoxy/gl.h answers its few queries for WebGL2.
taxi_web_library(PkgConfig::EPOXY INCLUDES ${TAXI_ROOT}/web/include)
# The mixer is linked here (a web page loads no libraries at run time): MixerBackend.cpp takes
# its functions by address instead of by name.
set(SDL2_MIXER_INCLUDE_DIRS ${TAXI_WEB_INCLUDE}/SDL2)
taxi_web_library(taxi_web_mixer LIBS ${TAXI_WEB_LIB}/libSDL2_mixer.a)
add_library(taxi_sqlite3 INTERFACE)
target_include_directories(taxi_sqlite3 INTERFACE ${TAXI_WEB_INCLUDE})
target_link_libraries(taxi_sqlite3 INTERFACE ${TAXI_WEB_LIB}/libsqlite3.a)
# Where the web compiler's library lacks a C++20 header the game uses (web/include/compat).
include_directories(BEFORE SYSTEM ${TAXI_ROOT}/web/include/compat)
# Clang 14 (the web compiler) warns of a '|' between two tests, which the physics' sweep uses on
# purpose (both sides are evaluated, without a branch); the desktop's compiler does not.
add_compile_options(-Wno-bitwise-instead-of-logical)
# Its coroutines are still under std::experimental (web/include/compat/coroutine).
add_compile_options(-Wno-deprecated-experimental-coroutine)
