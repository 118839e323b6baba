# The page's program (included from CMakeLists.txt when EMSCRIPTEN): the session and the web
# back end over the same engine, clients and game libraries as the desktop program, the
# renderer on WebGL2, the content and a font, then the page itself (web/) around it.
set(SKY_WEB_PAGE_DIR "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where make web puts the page")

file(GLOB SKY_WEB_RENDER_SOURCES CONFIGURE_DEPENDS src/engine/render/*.cpp)
add_library(sky_render_web STATIC ${SKY_WEB_RENDER_SOURCES})
target_link_libraries(sky_render_web PUBLIC sky_engine)

# The sound output on emscripten's own OpenAL (Web Audio underneath).
add_library(sky_audio_openal_web STATIC src/engine/audio/openal/openal_output.cpp)
target_link_libraries(sky_audio_openal_web PUBLIC sky_engine)
target_compile_definitions(sky_audio_openal_web PUBLIC SKY_HAVE_OPENAL=1)

# The font, cut down to the characters a page of this game shows (Latin-1 and typographic
# punctuation): the whole of DejaVu Sans would be half the page's download.
find_program(SKY_PYFTSUBSET pyftsubset REQUIRED)
set(SKY_WEB_FONT ${CMAKE_BINARY_DIR}/DejaVuSans-page.ttf)
add_custom_command(OUTPUT ${SKY_WEB_FONT}
  COMMAND ${SKY_PYFTSUBSET} /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
          --unicodes=U+0020-007E,U+00A0-00FF,U+2013-2014,U+2018-201D,U+2022,U+2026,U+20AC
          --layout-features= --no-hinting --desubroutinize --output-file=${SKY_WEB_FONT}
  DEPENDS /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  COMMENT "Cutting the page's font")
add_custom_target(sky_web_font DEPENDS ${SKY_WEB_FONT})

file(GLOB_RECURSE SKY_WEB_CONTENT CONFIGURE_DEPENDS content/*)
add_executable(skyward_web src/app/web/web.cpp $<TARGET_OBJECTS:sky_alloc_counter>)
add_dependencies(skyward_web sky_web_font)
target_link_libraries(skyward_web PRIVATE sky_backends sky_render_web sky_audio_openal_web)
set_target_properties(skyward_web PROPERTIES
  OUTPUT_NAME game SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${SKY_WEB_PAGE_DIR}
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/src/app/web/web_pre.js;${SKY_WEB_FONT};${SKY_WEB_CONTENT}")
target_link_options(skyward_web PRIVATE
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sEXIT_RUNTIME=0
  "-sEXPORTED_FUNCTIONS=['_main','_sky_web_state','_sky_web_dump','_sky_web_rect']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString']"
  -lidbfs.js -lopenal
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/app/web/web_pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${SKY_WEB_FONT}@/fonts/DejaVuSans.ttf")

# The page around the program: index.html, the manifest, the icons, and a service worker
# whose cache is named after the files it holds, so a new build replaces the old one.
add_custom_command(TARGET skyward_web POST_BUILD
  COMMAND node ${CMAKE_SOURCE_DIR}/web/build_page.mjs ${CMAKE_SOURCE_DIR}/web ${SKY_WEB_PAGE_DIR}
  COMMENT "Laying out the page in ${SKY_WEB_PAGE_DIR}")
