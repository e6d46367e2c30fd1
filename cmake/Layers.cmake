# Layered include roots (src/layers.txt). Each layer's targets compile against
# an include root of their own in the build tree, holding links to the source
# folders of the layers they may include and nothing else:
#   <build>/include-roots/net/{net,platform,common} -> src/{net,platform,common}
# so "link/..." from a net file finds no such file, and the spelling of
# includes stays "layer/file.h".

set(TAVRIN_LAYER_TABLE ${PROJECT_SOURCE_DIR}/src/layers.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${TAVRIN_LAYER_TABLE})
set(TAVRIN_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

file(STRINGS ${TAVRIN_LAYER_TABLE} tavrin_layer_lines)
foreach(line IN LISTS tavrin_layer_lines)
  if(line MATCHES "^([a-z]+):(.*)$")
    set(layer ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "[a-z]+" allowed "${CMAKE_MATCH_2}")
    set(TAVRIN_LAYER_ALLOWS_${layer} ${allowed})
  elseif(line MATCHES "^temporary ([a-z_]+) [^:]*:(.*)$")
    set(grant ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "[a-z]+" allowed "${CMAKE_MATCH_2}")
    set(TAVRIN_TEMPORARY_ALLOWS_${grant} ${allowed})
  endif()
endforeach()

# An include root named `name` holding the given layers' folders.
function(tavrin_make_include_root name)
  set(root ${TAVRIN_INCLUDE_ROOTS}/${name})
  file(MAKE_DIRECTORY ${root})
  file(GLOB present RELATIVE ${root} ${root}/*)
  foreach(entry IN LISTS present)
    if(NOT entry IN_LIST ARGN)
      file(REMOVE ${root}/${entry})
    endif()
  endforeach()
  foreach(layer IN LISTS ARGN)
    if(NOT IS_SYMLINK ${root}/${layer})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# Puts `target` in `layer`: it compiles against the layer's include root, and
# its consumers (higher layers, tests, tools) see that root too. With
# TEMPORARY <name>, the layer's root plus the layers that src/layers.txt
# grants `name` for now.
function(tavrin_layer target layer)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TEMPORARY" "")
  if(NOT DEFINED TAVRIN_LAYER_ALLOWS_${layer})
    message(FATAL_ERROR "${target}: no layer ${layer} in ${TAVRIN_LAYER_TABLE}")
  endif()
  set(allowed ${TAVRIN_LAYER_ALLOWS_${layer}})
  set(root_name ${layer})
  if(arg_TEMPORARY)
    if(NOT DEFINED TAVRIN_TEMPORARY_ALLOWS_${arg_TEMPORARY})
      message(FATAL_ERROR "${target}: no temporary grant ${arg_TEMPORARY} in ${TAVRIN_LAYER_TABLE}")
    endif()
    list(APPEND allowed ${TAVRIN_TEMPORARY_ALLOWS_${arg_TEMPORARY}})
    set(root_name ${arg_TEMPORARY})
  endif()
  tavrin_make_include_root(${root_name} ${allowed})
  target_include_directories(${target} PUBLIC ${TAVRIN_INCLUDE_ROOTS}/${root_name})
  set_target_properties(${target} PROPERTIES TAVRIN_LAYER ${layer} TAVRIN_LAYER_ALLOWS "${allowed}")
  set_property(GLOBAL APPEND PROPERTY TAVRIN_LAYERED_TARGETS ${target})
endfunction()

# The targets defined in a folder and the folders below it.
function(tavrin_targets_below folder out)
  get_property(found DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    tavrin_targets_below(${subfolder} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every compiled target of src/ has a layer, and linking a target pulls in its
# include root: a layer may link only targets of the layers it may include.
# Checked once every target is defined.
function(tavrin_check_layer_links)
  tavrin_targets_below(${PROJECT_SOURCE_DIR}/src source_targets)
  foreach(target IN LISTS source_targets)
    get_target_property(type ${target} TYPE)
    get_target_property(layer ${target} TAVRIN_LAYER)
    if(type MATCHES "LIBRARY|EXECUTABLE" AND NOT layer)
      message(FATAL_ERROR "${target} (${type}) has no layer: call tavrin_layer for it")
    endif()
  endforeach()
  get_property(targets GLOBAL PROPERTY TAVRIN_LAYERED_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(allowed ${target} TAVRIN_LAYER_ALLOWS)
    get_target_property(dependencies ${target} LINK_LIBRARIES)
    foreach(dependency IN LISTS dependencies)
      if(TARGET ${dependency})
        get_target_property(layer ${dependency} TAVRIN_LAYER)
        if(layer AND NOT layer IN_LIST allowed)
          message(FATAL_ERROR "${target} links ${dependency} of the layer ${layer}, "
                              "which it may not include (src/layers.txt)")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tavrin_check_layer_links)
