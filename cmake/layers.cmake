# The layers of ROZU's own code, in one place. Each folder named here is a library of its own,
# rozu_NAME after the folder's last part (host/text: rozu_text), made by rozu_folder_library() in
# the folder's CMakeLists.txt. A folder may include and link only the folders it names after USES
# and, through them, the folders beneath those; scripts/check_layers.cmake (the test
# LayerIncludes) fails on an include that climbs or crosses. The include directory is the
# repository's root for all, so that test is what holds the line for headers; the links hold it
# for code.
#
# A new folder: a line here with the folders beneath it, add_subdirectory() in its parent's
# CMakeLists.txt, and rozu_folder_library(its sources...) in its own.
#
# rozu_layer(FOLDER [USES FOLDER...] [ALSO HEADER...]): ALSO names single headers of folders not
# beneath it that the folder may still include (an exception, with its reason beside it).
macro(rozu_layer folder)
  cmake_parse_arguments(_layer "" "" "USES;ALSO" ${ARGN})
  list(APPEND ROZU_LAYERS ${folder})
  set("ROZU_USES_${folder}" ${_layer_USES})
  set("ROZU_ALSO_${folder}" ${_layer_ALSO})
endmacro()

set(ROZU_LAYERS)
# The host: the emulated machine, the models and the input method, on Linux.
rozu_layer(host/text)                        # UTF-8, kana forms, Shift_JIS, the double array
rozu_layer(host/machine)                     # the emulated PC-9801 and MS-DOS, its streams
rozu_layer(host/store)                       # mapped files, the index caches, the whole-file writer
rozu_layer(host/decoder USES host/text host/store)  # the word trigram model, SKK dictionary, decoder
rozu_layer(host/mozc USES host/decoder)      # the second model (Mozc's data set), its index
rozu_layer(host/search USES host/mozc)       # the joint lattice and search over both models
# Pretrained models: the hub's cache and downloads, the safetensors and config.json readers, the
# tokenizer, the encoder and its scores of candidates (over host/text and system libraries).
rozu_layer(host/neural USES host/text)
rozu_layer(host/conversion USES host/search host/neural)  # the conversion engines
rozu_layer(host/ime USES host/conversion host/machine)  # the resident input method
rozu_layer(host/review USES host/ime)        # the review of a run's commits
rozu_layer(host/script USES host/machine host/conversion)  # fronts, key scripts, host options
rozu_layer(host/terminal USES host/script)   # the terminal front
# The program that runs on the machine (written against the platform of host/machine).
rozu_layer(src/console USES host/machine)    # runtime, screen, keyboard, the run's settings
rozu_layer(src/atok USES src/console)        # ATOK8's interface and modes
rozu_layer(src/engine USES src/atok)         # the conversion loop, dialogue, line feeding
rozu_layer(src/driver USES src/engine)       # main, options, files, the pipeline
# The Linux entry: options, machine, input method, front; it may use everything above.
rozu_layer(app USES host/review host/terminal host/ime src/driver)

# Every folder beneath `folder`, itself excluded, into `out`.
function(rozu_layers_beneath folder out)
  set(result)
  set(todo ${ROZU_USES_${folder}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST result)
      list(APPEND result ${next})
      list(APPEND todo ${ROZU_USES_${next}})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The library of a folder.
function(rozu_layer_target folder out)
  get_filename_component(name "${folder}" NAME)
  set(${out} rozu_${name} PARENT_SCOPE)
endfunction()

# In a folder's CMakeLists.txt: its library of the given sources, linking the folders it uses.
function(rozu_folder_library)
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT folder IN_LIST ROZU_LAYERS)
    message(FATAL_ERROR "${folder} has no line in cmake/layers.cmake")
  endif()
  rozu_layer_target(${folder} target)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_compile_options(${target} PRIVATE ${ROZU_WARNINGS})
  foreach(used IN LISTS ROZU_USES_${folder})
    rozu_layer_target(${used} used_target)
    target_link_libraries(${target} PUBLIC ${used_target})
  endforeach()
endfunction()
