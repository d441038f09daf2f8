# One static library a folder of src/, railblocks_<folder>, made from the
# sources of RAILBLOCKS_SOURCES in that folder, in the order of
# cmake/layers.txt.  Each sees only its own headers and those of the layers
# below it: its include path is a folder of links to exactly those, so that
# including a header of a higher layer fails to compile.  Each links the
# layer below it, and through it every lower one.
#
# Sets RAILBLOCKS_TOP_LAYER to the highest library made, and
# railblocks_view(<target> <folder>) to give a target the view of a folder.

file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/layers.txt RAILBLOCKS_LAYERS REGEX "^[a-z]")

function(railblocks_view target folder)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/layers/${folder})
endfunction()

set(below "")
set(RAILBLOCKS_TOP_LAYER "")
foreach(folder IN LISTS RAILBLOCKS_LAYERS)
  set(view ${CMAKE_BINARY_DIR}/layers/${folder})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(seen IN LISTS below folder)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${seen} ${view}/${seen} SYMBOLIC)
  endforeach()
  list(APPEND below ${folder})
  set(sources ${RAILBLOCKS_SOURCES})
  list(FILTER sources INCLUDE REGEX "^src/${folder}/")
  # An include that climbs out with ".." would reach past the view; none is taken.
  file(GLOB_RECURSE headers RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  foreach(file IN LISTS sources headers)
    file(STRINGS ${CMAKE_SOURCE_DIR}/${file} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\.")
    if(climbing)
      message(FATAL_ERROR "${file}: ${climbing}: an include names its header from src/, never with '..'")
    endif()
  endforeach()
  if(NOT sources)
    continue()
  endif()
  add_library(railblocks_${folder} STATIC ${sources})
  railblocks_view(railblocks_${folder} ${folder})
  # The program's own code converts between number types only where it says so.
  if(NOT MSVC)
    target_compile_options(railblocks_${folder} PRIVATE -Wconversion -Wsign-conversion)
  endif()
  if(RAILBLOCKS_TOP_LAYER)
    target_link_libraries(railblocks_${folder} PUBLIC ${RAILBLOCKS_TOP_LAYER})
  endif()
  set(RAILBLOCKS_TOP_LAYER railblocks_${folder})
endforeach()
