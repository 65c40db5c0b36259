# The layers, as the build enforces them.
#
#   howzat_library(<target> [FOLDERS <folder>...])
#
# registers a library made by add_library. FOLDERS are its source folders, relative to the top of the
# tree (default: the folder of the calling CMakeLists.txt). Headers are included by their path from
# the top ("engine/node.h"), so a library's include scope is a folder of the build tree holding a link
# to each of its own folders and nothing else (include/<target>/engine -> engine/): what links it sees
# its headers, and no other library's.
#
# That stops a wrong "engine/..." style include. A relative one ("../core/GameState.h") is found next
# to the including file whatever the scopes say, so howzat_check_layers(), called once every library
# exists, also adds a check the build runs before compiling each library (cmake/check_includes.cmake):
# every #include of every file in the library's folders must name a file of those folders or of a
# library it links, directly or through others. The native builds also check that each .cpp of a
# library folder is in some library's source list, so a file left out of the lists fails the build.

function(howzat_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS")
  if(NOT arg_FOLDERS)
    file(RELATIVE_PATH arg_FOLDERS ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set_property(GLOBAL APPEND PROPERTY HOWZAT_LIBS ${name})
  set_target_properties(${name} PROPERTIES HOWZAT_FOLDERS "${arg_FOLDERS}")
  target_compile_options(${name} PRIVATE ${HOWZAT_WARNINGS})

  set(scope ${CMAKE_BINARY_DIR}/include/${name})
  foreach(folder IN LISTS arg_FOLDERS)
    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY ${scope}/${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${scope}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${scope})
endfunction()

# The libraries <target> links, directly or through others, that are howzat_library ones.
function(howzat_linked_libraries target out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    get_target_property(links ${t} LINK_LIBRARIES)
    foreach(l IN LISTS links)
      if(TARGET ${l} AND NOT l IN_LIST seen)
        get_target_property(folders ${l} HOWZAT_FOLDERS)
        if(folders)
          list(APPEND seen ${l})
          list(APPEND todo ${l})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(howzat_check_layers)
  get_property(libs GLOBAL PROPERTY HOWZAT_LIBS)
  set(listed)
  set(library_folders)
  foreach(lib IN LISTS libs)
    get_target_property(sources ${lib} SOURCES)
    get_target_property(dir ${lib} SOURCE_DIR)
    foreach(s IN LISTS sources)
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} NORMALIZE)
      list(APPEND listed ${s})
    endforeach()
    get_target_property(folders ${lib} HOWZAT_FOLDERS)
    list(APPEND library_folders ${folders})
  endforeach()

  set(unlisted)
  foreach(lib IN LISTS libs)
    get_target_property(folders ${lib} HOWZAT_FOLDERS)
    set(allowed ${folders})
    howzat_linked_libraries(${lib} linked)
    foreach(l IN LISTS linked)
      get_target_property(f ${l} HOWZAT_FOLDERS)
      list(APPEND allowed ${f})
    endforeach()
    list(REMOVE_DUPLICATES allowed)

    set(files)
    foreach(folder IN LISTS folders)
      file(GLOB found CONFIGURE_DEPENDS LIST_DIRECTORIES false
        ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.hpp ${CMAKE_SOURCE_DIR}/${folder}/*.inc
        ${CMAKE_SOURCE_DIR}/${folder}/*.c ${CMAKE_SOURCE_DIR}/${folder}/*.cc ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
      list(APPEND files ${found})
      foreach(f IN LISTS found)
        if(f MATCHES "\\.(c|cc|cpp)$" AND NOT f IN_LIST listed)
          list(APPEND unlisted ${f})
        endif()
      endforeach()
    endforeach()

    set(args ${CMAKE_BINARY_DIR}/layers/${lib}.cmake)
    file(CONFIGURE OUTPUT ${args} CONTENT [[
set(library "@lib@")
set(source_dir "@CMAKE_SOURCE_DIR@")
set(allowed "@allowed@")
set(files "@files@")
]] @ONLY)
    set(stamp ${CMAKE_BINARY_DIR}/layers/${lib}.checked)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -D ARGS=${args} -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${files} ${args} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
      COMMENT "Checking the includes of ${lib} against the layers"
      VERBATIM)
    add_custom_target(${lib}_layers DEPENDS ${stamp})
    add_dependencies(${lib} ${lib}_layers)
  endforeach()

  # The browser build leaves the native backends out and so the native files of shared folders.
  if(unlisted AND NOT EMSCRIPTEN)
    list(TRANSFORM unlisted REPLACE "^${CMAKE_SOURCE_DIR}/" "")
    list(JOIN unlisted ", " unlisted)
    message(FATAL_ERROR "In a library folder but in no library's source list: ${unlisted}")
  endif()
endfunction()
