# Fails when a source folder includes a header from a folder it must not depend on. The module's
# folders depend only downwards (module -> filters -> framework, expression), the module and the
# host share only the plug-in interface, and the host sees nothing of the module. Inside the host
# the subsystems depend only downwards too: cli -> run -> functions -> script -> io -> core.
# Usage: cmake -DSOURCE_DIR=... -DSTAMP=FILE -P scripts/check_layers.cmake
cmake_minimum_required(VERSION 3.20)

# folder: the folders (or single headers) its files may include
set(allowed_expression "expression")
set(allowed_interface "interface")
set(allowed_framework "framework;interface")
set(allowed_filters "filters;framework;expression;interface")
set(allowed_module "module;filters;framework;expression;interface")
set(allowed_host/core "host/core;interface")
set(allowed_host/io "host/io;host/core;interface")
set(allowed_host/script "host/script;host/io;host/core;interface")
set(allowed_host/functions "host/functions;host/script;host/io;host/core;interface")
set(allowed_host/run "host/run;host/functions;host/script;host/io;host/core;interface")
set(allowed_host/cli "host/cli;host/run;host/functions;host/script;host/io;host/core;interface")

set(problems "")
foreach(folder interface expression framework filters module host/core host/io host/script host/functions host/run host/cli)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      # A header named without a folder is the including file's neighbour.
      if(NOT header MATCHES "/")
        continue()
      endif()
      set(ok FALSE)
      foreach(permitted ${allowed_${folder}})
        string(LENGTH "${permitted}/" length)
        string(SUBSTRING "${header}" 0 ${length} start)
        if(start STREQUAL "${permitted}/")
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
