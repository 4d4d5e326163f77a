cmake_minimum_required(VERSION 3.25)
# Each layer includes only itself and the layers below it:
# host <- image <- fs (one folder per file system) <- volume <- report <- extract (with convert) <- app.
# Run as: cmake -DSOURCE_DIR=<root> -P tests/layering.cmake
set(allowed_host host)
set(allowed_image host image)
set(allowed_volume host image volume)
set(allowed_report host image volume report)
set(allowed_convert convert)
set(allowed_fs host image fs)
set(allowed_extract host image volume report convert extract)
set(allowed_app host image volume report convert extract app)

set(wrong "")
foreach(layer host image fs volume report convert extract app)
  # fs/ holds one folder per file system.
  file(GLOB sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp
       ${SOURCE_DIR}/${layer}/*/*.h ${SOURCE_DIR}/${layer}/*/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" folder "${line}")
      if(NOT folder IN_LIST allowed_${layer})
        string(APPEND wrong "  ${source}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "Includes that reach up a layer:\n${wrong}")
endif()
