# The game's own code (kezo_game) and the program around it (kezo_app: options, the run loop, the
# bot and the trace watcher), the same in the desktop and the web build; each build adds its own
# main() and flags. Everything but main() is a library, so the tests can drive it.
set(KEZO_GAME_DIRS data level player enemies world ui audio ads boot)
set(KEZO_GAME_SOURCES)
foreach(dir ${KEZO_GAME_DIRS})
  file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
  list(APPEND KEZO_GAME_SOURCES ${dir_sources})
endforeach()
add_library(kezo_game OBJECT ${KEZO_GAME_SOURCES})
target_link_libraries(kezo_game PUBLIC kezo_platform)

file(GLOB KEZO_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
list(REMOVE_ITEM KEZO_APP_SOURCES ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
add_library(kezo_app OBJECT ${KEZO_APP_SOURCES})
target_link_libraries(kezo_app PUBLIC kezo_game)
