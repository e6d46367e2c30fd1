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
  endif()
endforeach()

# `link` pointing at `target`, replaced when it points elsewhere.
function(tavrin_link_to target link)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(current STREQUAL target)
      return()
    endif()
  endif()
  file(REMOVE ${link})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

# Keeps in `folder` exactly the entries named in the remaining arguments.
function(tavrin_prune_folder folder)
  file(GLOB present RELATIVE ${folder} ${folder}/*)
  foreach(entry IN LISTS present)
    if(NOT entry IN_LIST ARGN)
      file(REMOVE ${folder}/${entry})
    endif()
  endforeach()
endfunction()

# The platform layer's floors (src/platform/linux, src/platform/windows) are
# its own: the other layers see a folder of links to its neutral headers,
# so "platform/linux/..." from them finds no such file.
set(TAVRIN_PLATFORM_PUBLIC ${TAVRIN_INCLUDE_ROOTS}/.platform-public/platform)
file(MAKE_DIRECTORY ${TAVRIN_PLATFORM_PUBLIC})
file(GLOB tavrin_platform_headers RELATIVE ${PROJECT_SOURCE_DIR}/src/platform CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/platform/*.h)
tavrin_prune_folder(${TAVRIN_PLATFORM_PUBLIC} ${tavrin_platform_headers})
foreach(header IN LISTS tavrin_platform_headers)
  tavrin_link_to(${PROJECT_SOURCE_DIR}/src/platform/${header} ${TAVRIN_PLATFORM_PUBLIC}/${header})
endforeach()

# An include root named `name` holding the given layers' folders.
function(tavrin_make_include_root name)
  set(root ${TAVRIN_INCLUDE_ROOTS}/${name})
  file(MAKE_DIRECTORY ${root})
  tavrin_prune_folder(${root} ${ARGN})
  foreach(layer IN LISTS ARGN)
    if(layer STREQUAL "platform")
      tavrin_link_to(${TAVRIN_PLATFORM_PUBLIC} ${root}/${layer})
    else()
      tavrin_link_to(${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer})
    endif()
  endforeach()
endfunction()

# The include root of the platform's floors: the whole of src/platform, the
# floors' private headers included.
set(TAVRIN_PLATFORM_FLOOR_ROOT ${TAVRIN_INCLUDE_ROOTS}/platform-floor)
file(MAKE_DIRECTORY ${TAVRIN_PLATFORM_FLOOR_ROOT})
tavrin_prune_folder(${TAVRIN_PLATFORM_FLOOR_ROOT} platform)
tavrin_link_to(${PROJECT_SOURCE_DIR}/src/platform ${TAVRIN_PLATFORM_FLOOR_ROOT}/platform)

# The floor's headers for code that is part of a floor without being in the
# platform folder (the engine's in-process modules, the floor's own tests).
add_library(tavrin_platform_floor_headers INTERFACE)
target_include_directories(tavrin_platform_floor_headers INTERFACE ${TAVRIN_PLATFORM_FLOOR_ROOT})

# Puts `target` in `layer`: it compiles against the layer's include root, and
# its consumers (higher layers, tests, tools) see that root too.
function(tavrin_layer target layer)
  if(NOT DEFINED TAVRIN_LAYER_ALLOWS_${layer})
    message(FATAL_ERROR "${target}: no layer ${layer} in ${TAVRIN_LAYER_TABLE}")
  endif()
  set(allowed ${TAVRIN_LAYER_ALLOWS_${layer}})
  tavrin_make_include_root(${layer} ${allowed})
  target_include_directories(${target} PUBLIC ${TAVRIN_INCLUDE_ROOTS}/${layer})
  set_target_properties(${target} PROPERTIES TAVRIN_LAYER ${layer} TAVRIN_LAYER_ALLOWS "${allowed}")
  set_property(GLOBAL APPEND PROPERTY TAVRIN_LAYERED_TARGETS ${target})
endfunction()

# Puts `target` in the platform layer, on its floor: it also sees the floor's
# private headers.
function(tavrin_platform_floor target)
  tavrin_layer(${target} platform)
  target_link_libraries(${target} PRIVATE tavrin_platform_floor_headers)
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
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$|EXECUTABLE" AND NOT layer)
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
