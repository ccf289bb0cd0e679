# The web build: the same engine layer and game, compiled by Emscripten for a phone's browser.
# Configure with Emscripten's toolchain and the prefix tools/web-deps.sh fills (tools/web-build.sh
# does both). Differences from the desktop build are confined to this file and to the *Web.cpp
# backends in src/platform, which the desktop build leaves out.
#
# Output in the build folder: kezo.js, kezo.wasm, kezo.data (assets and fonts) and the page
# (index.html, kezo-page.js) copied from web/.

set(KEZO_WEB_DEPS "${CMAKE_SOURCE_DIR}/build-web-deps/prefix" CACHE PATH
  "Bullet and SQLite built for the web (tools/web-deps.sh)")
if(NOT EXISTS "${KEZO_WEB_DEPS}/lib/libBulletDynamics.a" OR NOT EXISTS "${KEZO_WEB_DEPS}/lib/libsqlite3.a")
  message(FATAL_ERROR "Bullet and SQLite for the web are missing in ${KEZO_WEB_DEPS}: run tools/web-deps.sh")
endif()

# Header-only libraries come from the host's Debian packages. Only their own folders are put on
# the path (through links), never /usr/include itself, whose C headers are the host's.
set(KEZO_WEB_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${KEZO_WEB_HOST_HEADERS}")
foreach(dir glm nlohmann stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run tools/install-deps.sh")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${KEZO_WEB_HOST_HEADERS}/${dir}" SYMBOLIC)
endforeach()

# Emscripten's JavaScript optimiser needs the host's node modules (acorn).
set(KEZO_NODE_PATH "/usr/share/nodejs")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${KEZO_NODE_PATH})

# Coroutines need wasm tail calls (symmetric transfer); every current browser has them. Exceptions
# are the wasm's own (every current browser has them too): with Emscripten's JavaScript exceptions
# every call that may throw goes out to a JavaScript trampoline and back, which made the scene and
# JSON reading at start-up markedly slower and the wasm half a megabyte larger.
set(KEZO_WEB_FLAGS -mtail-call -fwasm-exceptions)
add_compile_options(${KEZO_WEB_FLAGS} -Wno-deprecated-experimental-coroutine)
add_link_options(${KEZO_WEB_FLAGS})

# The engine layer, with the web backends in place of the desktop ones.
file(GLOB_RECURSE KEZO_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
list(REMOVE_ITEM KEZO_PLATFORM_SOURCES
  ${CMAKE_SOURCE_DIR}/src/platform/render/GlSurfaceSdl.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/input/InputDevices.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/net/HttpDownload.cpp)
add_library(kezo_platform OBJECT ${KEZO_PLATFORM_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/web/stb.c)
set_source_files_properties(${CMAKE_SOURCE_DIR}/cmake/web/stb.c PROPERTIES COMPILE_OPTIONS "-w")
target_include_directories(kezo_platform PUBLIC src)
# libc++ 13's gaps (coroutine names, floating-point charconv) are filled ahead of its own headers.
target_include_directories(kezo_platform SYSTEM PUBLIC ${CMAKE_SOURCE_DIR}/cmake/web/compat
  ${KEZO_WEB_HOST_HEADERS} ${KEZO_WEB_HOST_HEADERS}/stb ${KEZO_WEB_DEPS}/include
  ${KEZO_WEB_DEPS}/include/bullet)
target_compile_definitions(kezo_platform PUBLIC GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL
  KEZO_SOURCE_DIR="")
target_link_libraries(kezo_platform PUBLIC
  ${KEZO_WEB_DEPS}/lib/libBulletDynamics.a ${KEZO_WEB_DEPS}/lib/libBulletCollision.a
  ${KEZO_WEB_DEPS}/lib/libLinearMath.a ${KEZO_WEB_DEPS}/lib/libsqlite3.a)

include(${CMAKE_SOURCE_DIR}/cmake/GameTargets.cmake)

add_executable(kezo src/app/web/main.cpp)
target_link_libraries(kezo PRIVATE kezo_app kezo_game kezo_platform)
set(KEZO_FONT_DIR /usr/share/fonts/truetype/dejavu)
target_link_options(kezo PRIVATE
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
  -sFORCE_FILESYSTEM=1 -lidbfs.js -lopenal -lhtml5
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['FS']"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${KEZO_FONT_DIR}/DejaVuSans.ttf@${KEZO_FONT_DIR}/DejaVuSans.ttf"
  "SHELL:--preload-file ${KEZO_FONT_DIR}/DejaVuSans-Bold.ttf@${KEZO_FONT_DIR}/DejaVuSans-Bold.ttf")
# The browser halves of the web backends and of the web program.
file(GLOB_RECURSE KEZO_WEB_JS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*Web.js ${CMAKE_SOURCE_DIR}/src/app/web/*.js)
foreach(js ${KEZO_WEB_JS})
  target_link_options(kezo PRIVATE "SHELL:--js-library ${js}")
endforeach()
set_property(TARGET kezo APPEND PROPERTY LINK_DEPENDS ${KEZO_WEB_JS})
# The assets are packed into kezo.data at link time: a changed asset relinks.
file(GLOB_RECURSE KEZO_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET kezo APPEND PROPERTY LINK_DEPENDS ${KEZO_ASSET_FILES})

# The page around the program.
foreach(page index.html kezo-page.js)
  configure_file(${CMAKE_SOURCE_DIR}/web/${page} ${CMAKE_BINARY_DIR}/${page} COPYONLY)
endforeach()
