# Copies assets/ into the build tree and adds the fonts, which come from Debian font packages
# (see scripts/apt-packages.txt) and are not committed.
set(HOWZAT_FONTS
  "Cricket.ttf=/usr/share/fonts/truetype/lato/Lato-Bold.ttf"
  "LiberationSans-Regular.ttf=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"
  "Comfortaa-Bold.ttf=/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf")

file(GLOB_RECURSE HOWZAT_ASSET_FILES CONFIGURE_DEPENDS
  RELATIVE ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/assets/*)
set(HOWZAT_ASSET_OUTPUTS)
foreach(f IN LISTS HOWZAT_ASSET_FILES)
  add_custom_command(OUTPUT ${HOWZAT_ASSET_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/assets/${f} ${HOWZAT_ASSET_DIR}/${f}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/${f} VERBATIM)
  list(APPEND HOWZAT_ASSET_OUTPUTS ${HOWZAT_ASSET_DIR}/${f})
endforeach()
foreach(pair IN LISTS HOWZAT_FONTS)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 src)
  if(NOT EXISTS ${src})
    message(FATAL_ERROR "Font ${src} is missing: run scripts/setup.sh")
  endif()
  add_custom_command(OUTPUT ${HOWZAT_ASSET_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${HOWZAT_ASSET_DIR}/${name}
    DEPENDS ${src} VERBATIM)
  list(APPEND HOWZAT_ASSET_OUTPUTS ${HOWZAT_ASSET_DIR}/${name})
endforeach()
add_custom_target(howzat_assets ALL DEPENDS ${HOWZAT_ASSET_OUTPUTS})

# A file an earlier build copied that assets/ no longer has (renamed or removed) goes, so the built
# folder holds what a fresh build's does. The glob above reconfigures on any such change.
file(GLOB built_assets LIST_DIRECTORIES false ${HOWZAT_ASSET_DIR}/*)
list(REMOVE_ITEM built_assets ${HOWZAT_ASSET_OUTPUTS})
if(built_assets)
  file(REMOVE ${built_assets})
endif()
