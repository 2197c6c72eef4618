# Installs the build into a scratch prefix, as `cmake --install` does for a user, and checks what
# the shell and the launcher find there: `zephle` on the prefix's bin, the front, which needs no
# Qt and starts the app from its bundle (the built-in snippets are found beside it), also once
# the tree is moved; the launcher's entry and the icon it names.
# cmake -DBUILD=<build folder> -DPREFIX=<scratch prefix> -P install_check.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(app ${PREFIX}/bin/zephle)
if(NOT EXISTS ${app} OR IS_SYMLINK ${app})
  message(FATAL_ERROR "no front ${app}")
endif()
# The front loads no Qt: a launch it hands over costs no Qt start.
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} -d ${app} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(rc OR NOT dynamic MATCHES "NEEDED" OR dynamic MATCHES "libQt")
  message(FATAL_ERROR "the front ${app} needs Qt, or cannot be read (${rc}):\n${dynamic}")
endif()
# It finds the app where it was installed, and again after the tree was moved.
foreach(moved "" "-moved")
  if(moved)
    file(REMOVE_RECURSE ${PREFIX}${moved})
    file(RENAME ${PREFIX} ${PREFIX}${moved})
  endif()
  execute_process(COMMAND ${PREFIX}${moved}/bin/zephle --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
  if(rc OR NOT version MATCHES "^(Hobbet|Mossby) [0-9]+\\.[0-9]+\\.[0-9]+\n$")
    message(FATAL_ERROR "${PREFIX}${moved}/bin/zephle --version said '${version}' (${rc})")
  endif()
  if(moved)
    file(RENAME ${PREFIX}${moved} ${PREFIX})
  endif()
endforeach()

# The check runs on a scratch copy of the library in a scratch home.
set(home ${PREFIX}-home)
file(REMOVE_RECURSE ${home})
file(MAKE_DIRECTORY ${home}/home ${home}/run)
file(CHMOD ${home}/run PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${home}/home XDG_RUNTIME_DIR=${home}/run QT_QPA_PLATFORM=offscreen
                        ZEPHLE_LOG=${home}/app.log --unset=XDG_CONFIG_HOME --unset=XDG_DATA_HOME
                        --unset=XDG_STATE_HOME --unset=ZEPHLE_FLAVOR --unset=ZEPHLE_ROOT ${app} --snippets-check
                OUTPUT_VARIABLE checked RESULT_VARIABLE rc ERROR_QUIET TIMEOUT 60)
if(rc OR NOT checked MATCHES "after restore: My lenses \\[candid")
  message(FATAL_ERROR "the installed app did not find its built-in snippets (${rc}):\n${checked}")
endif()

file(GLOB entries ${PREFIX}/share/applications/*.desktop)
list(LENGTH entries count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one launcher entry, found: ${entries}")
endif()
file(STRINGS ${entries} lines)
if(NOT "Exec=zephle" IN_LIST lines OR NOT "Type=Application" IN_LIST lines)
  message(FATAL_ERROR "the launcher entry does not start zephle:\n${lines}")
endif()
list(FILTER lines INCLUDE REGEX "^Icon=")
string(REPLACE "Icon=" "" icon "${lines}")
if(NOT EXISTS ${PREFIX}/share/icons/hicolor/scalable/apps/${icon}.svg)
  message(FATAL_ERROR "the icon ${icon} the entry names is not installed")
endif()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${entries} RESULT_VARIABLE rc OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(rc)
    message(FATAL_ERROR "desktop-file-validate: ${said}")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX} ${home})
message(STATUS "installed and checked: ${app}, ${entries}")
