# cmake -DROOT=REPOSITORY -P scripts/check_layers.cmake: fails when a file of a folder that
# cmake/layers.cmake names includes a header of our own tree from a folder that is not the
# file's own nor beneath it there (nor one of the folder's ALSO exceptions). Run by ./test as the
# test LayerIncludes.
cmake_minimum_required(VERSION 3.22)
if(NOT ROOT)
  get_filename_component(ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
include("${ROOT}/cmake/layers.cmake")

set(bad 0)
foreach(folder IN LISTS ROZU_LAYERS)
  rozu_layers_beneath(${folder} beneath)
  file(GLOB files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cc")
  if(NOT files)
    message(SEND_ERROR "${folder}: named in cmake/layers.cmake but holds no source")
    set(bad 1)
  endif()
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      get_filename_component(dir "${header}" DIRECTORY)
      if(dir STREQUAL "" OR dir STREQUAL folder OR dir IN_LIST beneath OR
         header IN_LIST ROZU_ALSO_${folder})
        continue()
      endif()
      # Only headers of our own tree are held to the layers.
      if(NOT dir IN_LIST ROZU_LAYERS AND NOT dir MATCHES "^(host|src|app|tools|tests|fuzz)(/|$)")
        continue()
      endif()
      file(RELATIVE_PATH name "${ROOT}" "${file}")
      message(SEND_ERROR "${name} includes ${header}: ${dir} is not beneath ${folder} "
                         "(cmake/layers.cmake)")
      set(bad 1)
    endforeach()
  endforeach()
endforeach()

# Every folder of host/ and src/ with sources has its line.
file(GLOB dirs LIST_DIRECTORIES true "${ROOT}/host/*" "${ROOT}/src/*")
foreach(dir IN LISTS dirs)
  file(GLOB sources "${dir}/*.cc")
  file(RELATIVE_PATH folder "${ROOT}" "${dir}")
  if(IS_DIRECTORY "${dir}" AND sources AND NOT folder IN_LIST ROZU_LAYERS)
    message(SEND_ERROR "${folder} has no line in cmake/layers.cmake")
    set(bad 1)
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "includes climb or cross the layers of cmake/layers.cmake")
endif()
