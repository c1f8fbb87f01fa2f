# Fails when a source folder includes a header from a folder it must not depend on. The module's
# folders depend only downwards (module -> filters -> framework, expression), the module sees no
# more of the host than the plug-in interface (interface/), and the host sees nothing of the module.
# Usage: cmake -DSOURCE_DIR=... -DSTAMP=FILE -P scripts/check_layers.cmake
cmake_minimum_required(VERSION 3.20)

# folder: the folders (or single headers) its files may include
set(allowed_interface "interface")
set(allowed_expression "expression")
set(allowed_framework "framework;interface")
set(allowed_filters "filters;framework;expression;interface")
set(allowed_module "module;filters;framework;expression;interface")
set(allowed_host "host;interface")

set(problems "")
foreach(folder interface expression framework filters module host)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      # A header named without a folder is the including file's neighbour.
      if(NOT header MATCHES "/")
        continue()
      endif()
      string(REGEX REPLACE "/.*" "" top "${header}")
      set(ok FALSE)
      foreach(permitted ${allowed_${folder}})
        if(permitted STREQUAL top OR permitted STREQUAL header)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        string(APPEND problems "  ${shown} includes \"${header}\"; ${folder}/ may include only: ${allowed_${folder}}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "includes that point the wrong way:\n${problems}")
endif()
file(WRITE "${STAMP}" "")
