# Fonts, icons and pictures compiled into tq_ui. The fonts and icons that are not ours come
# from Debian's font packages and from the cache that scripts/install-deps fills; none of them
# is kept in the repository. Our own pictures are SVG sources rendered to PNG here.
set(TQ_ASSET_CACHE "${PROJECT_SOURCE_DIR}/.cache/assets" CACHE PATH
  "Folder where scripts/install-deps puts the fonts and icons it fetches")
set(TQ_DEBIAN_FONTS "/usr/share/fonts/truetype" CACHE PATH
  "Folder of Debian's TrueType fonts (fonts-manrope, fonts-font-awesome)")

set(tq_font_files
  "${TQ_DEBIAN_FONTS}/manrope/Manrope-Regular.ttf"
  "${TQ_DEBIAN_FONTS}/manrope/Manrope-Medium.ttf"
  "${TQ_DEBIAN_FONTS}/manrope/Manrope-SemiBold.ttf"
  "${TQ_DEBIAN_FONTS}/manrope/Manrope-Bold.ttf"
  "${TQ_DEBIAN_FONTS}/manrope/Manrope-ExtraBold.ttf"
  "${TQ_DEBIAN_FONTS}/font-awesome/fontawesome-webfont.ttf"
  "${TQ_ASSET_CACHE}/poppins/Poppins-Regular.ttf"
  "${TQ_ASSET_CACHE}/poppins/Poppins-Medium.ttf"
  "${TQ_ASSET_CACHE}/poppins/Poppins-SemiBold.ttf"
  "${TQ_ASSET_CACHE}/poppins/Poppins-Bold.ttf"
  "${TQ_ASSET_CACHE}/jost/Jost-Regular.ttf"
  "${TQ_ASSET_CACHE}/jost/Jost-Medium.ttf"
  "${TQ_ASSET_CACHE}/jost/Jost-SemiBold.ttf"
  "${TQ_ASSET_CACHE}/jost/Jost-Bold.ttf"
  "${TQ_ASSET_CACHE}/mdi/materialdesignicons-webfont.ttf"
)

# The Feather icons that theme.cpp maps a glyph to.
set(tq_feather_icons
  bar-chart-2 book-open calendar chevron-right clipboard copy credit-card edit eye file-text
  grid image log-out menu package plus printer repeat search shopping-cart trash-2 trending-up
  truck user user-check users x
)
set(tq_icon_files "${CMAKE_CURRENT_SOURCE_DIR}/../resources/icons/chevron_down.svg")
foreach(icon IN LISTS tq_feather_icons)
  list(APPEND tq_icon_files "${TQ_ASSET_CACHE}/feather/icons/${icon}.svg")
endforeach()

set(tq_missing_assets "")
foreach(file IN LISTS tq_font_files tq_icon_files)
  if(NOT EXISTS "${file}")
    string(APPEND tq_missing_assets "\n  ${file}")
  endif()
endforeach()
if(tq_missing_assets)
  message(FATAL_ERROR "Fonts or icons of the program are missing:${tq_missing_assets}\n"
    "Run scripts/install-deps: it installs the Debian font packages and fetches the rest "
    "into ${TQ_ASSET_CACHE}.")
endif()

foreach(file IN LISTS tq_font_files)
  get_filename_component(name "${file}" NAME)
  set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "${name}")
endforeach()
qt_add_resources(tq_ui tq_fonts PREFIX "/fonts" BIG_RESOURCES FILES ${tq_font_files})

set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/../resources/icons/chevron_down.svg"
  PROPERTIES QT_RESOURCE_ALIAS "chevron_down.svg")
foreach(icon IN LISTS tq_feather_icons)
  set_source_files_properties("${TQ_ASSET_CACHE}/feather/icons/${icon}.svg"
    PROPERTIES QT_RESOURCE_ALIAS "feather/${icon}.svg")
endforeach()
qt_add_resources(tq_ui tq_icons PREFIX "/icons" FILES ${tq_icon_files})

# Our pictures: name, width and height of the PNG. The logo's words are set in Manrope.
add_executable(tq_picture_render ${CMAKE_CURRENT_SOURCE_DIR}/../resources/picture_render.cpp)
target_link_libraries(tq_picture_render PRIVATE tq_strict Qt6::Gui Qt6::Svg)

set(tq_pictures
  "quillmark 200 200"
  "quillmark_logo 220 60"
  "empty_screen 200 160"
  "placeholder 256 256"
  "shop 256 256"
)
set(tq_picture_files "")
foreach(entry IN LISTS tq_pictures)
  separate_arguments(entry)
  list(GET entry 0 name)
  list(GET entry 1 width)
  list(GET entry 2 height)
  set(source "${CMAKE_CURRENT_SOURCE_DIR}/../resources/images/${name}.svg")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/pictures/images/${name}.png")
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/pictures/images"
    COMMAND tq_picture_render "${source}" "${output}" ${width} ${height}
      "${TQ_DEBIAN_FONTS}/manrope/Manrope-Bold.ttf"
    DEPENDS "${source}" tq_picture_render
    COMMENT "Rendering picture ${name}.png"
    VERBATIM)
  list(APPEND tq_picture_files "${output}")
endforeach()
qt_add_resources(tq_ui tq_pictures PREFIX "/" BASE "${CMAKE_CURRENT_BINARY_DIR}/pictures"
  FILES ${tq_picture_files})
