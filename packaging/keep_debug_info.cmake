# Run at install time, from the install(CODE) of a debug-symbols component:
# writes the debug information of VARNO_DEBUG_PROGRAM, a program of the build
# tree that still has it, to lib/debug/.build-id/XX/YYYY.debug under the
# install prefix, where gdb finds it by the program's build ID (Debian's
# layout for -dbgsym packages), with its sections compressed; and the
# package's copyright notice and changelog, VARNO_DEBUG_DOCS, to
# VARNO_DEBUG_DOC_DIR.
#
# Only when the programs are installed stripped (cmake --install --strip, or
# CPack with CPACK_STRIP_FILES): otherwise they keep their debug
# information, and there is nothing to keep apart.
if(NOT CMAKE_INSTALL_DO_STRIP)
  return()
endif()
execute_process(COMMAND ${VARNO_READELF} -n ${VARNO_DEBUG_PROGRAM}
  OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
if(failed OR NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${VARNO_DEBUG_PROGRAM} has no build ID to file its debug information by")
endif()
set(directory "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/${CMAKE_MATCH_1}")
set(debug_file "${directory}/${CMAKE_MATCH_2}.debug")
file(MAKE_DIRECTORY ${directory})
message(STATUS "Installing: ${debug_file}")
execute_process(COMMAND ${VARNO_OBJCOPY} --only-keep-debug --compress-debug-sections
                        ${VARNO_DEBUG_PROGRAM} ${debug_file}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objcopy could not keep the debug information of ${VARNO_DEBUG_PROGRAM}")
endif()
# Data, not a program (objcopy gives it the program's mode).
file(CHMOD ${debug_file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# file(INSTALL) puts DESTDIR before the destination itself.
file(INSTALL ${VARNO_DEBUG_DOCS} DESTINATION "${CMAKE_INSTALL_PREFIX}/${VARNO_DEBUG_DOC_DIR}")
