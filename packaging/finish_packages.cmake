# Run by CPack once it has made the Debian packages (CPACK_POST_BUILD_SCRIPTS,
# with their paths in CPACK_PACKAGE_FILES): adds what CPack 3.25 cannot
# write, by unpacking a package with dpkg-deb, changing its control part and
# building it again.
#
#   varno-setup  Multi-Arch: foreign (a Windows program serves every
#                architecture), and Built-Using: the sources of the runtime
#                that the cross compiler linked into setup.exe, with the
#                versions installed now (built_using.sh)
#   varno        Built-Using: the sources of GCC's runtime, which is linked
#                into the varno program (built_using.sh)
#   varno-qt     no postinst and postrm: CPack writes them to call ldconfig
#                for any shared object under /usr/lib, but the module lies
#                in /usr/lib/varno, which ldconfig does not read

# Unpacks DEB into DIR for editing.
function(unpack deb dir)
  file(REMOVE_RECURSE ${dir})
  execute_process(COMMAND dpkg-deb -R ${deb} ${dir} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb -R ${deb} failed")
  endif()
endfunction()

# Builds DEB again from DIR, as CPack built it (root-owned files).
function(repack dir deb)
  execute_process(COMMAND dpkg-deb --root-owner-group -Z${CPACK_VARNO_COMPRESSION} -b ${dir} ${deb}
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb -b ${deb} failed")
  endif()
  file(REMOVE_RECURSE ${dir})
endfunction()

# Adds FIELDS (lines "Name: value") to the control file in DIR, before its
# Description, which stays last.
function(add_control_fields dir fields)
  file(READ ${dir}/DEBIAN/control control)
  string(REPLACE "\nDescription:" "\n${fields}\nDescription:" control "${control}")
  file(WRITE ${dir}/DEBIAN/control "${control}")
endfunction()

# The Built-Using field's value for the runtime that COMPILER links in, in
# the variable named OUT.
function(built_using compiler out)
  execute_process(COMMAND sh ${CPACK_VARNO_BUILT_USING_SCRIPT} ${compiler}
                  OUTPUT_VARIABLE sources OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed)
  if(failed OR NOT sources)
    message(FATAL_ERROR "the sources of ${compiler}'s runtime are not known")
  endif()
  set(${out} "${sources}" PARENT_SCOPE)
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${deb} NAME)
  string(REGEX MATCH "^[^_]+" package ${name})
  set(dir ${deb}.d)
  if(package STREQUAL "varno-setup")
    built_using(${CPACK_VARNO_MINGW_CXX} sources)
    unpack(${deb} ${dir})
    add_control_fields(${dir} "Multi-Arch: foreign\nBuilt-Using: ${sources}")
    repack(${dir} ${deb})
  elseif(package STREQUAL "varno")
    built_using(${CPACK_VARNO_NATIVE_CXX} sources)
    unpack(${deb} ${dir})
    add_control_fields(${dir} "Built-Using: ${sources}")
    repack(${dir} ${deb})
  elseif(package STREQUAL "varno-qt")
    unpack(${deb} ${dir})
    foreach(script postinst postrm)
      if(EXISTS ${dir}/DEBIAN/${script})
        file(READ ${dir}/DEBIAN/${script} text)
        # Only what CPack wrote goes: a script that does more stays, and
        # the package check names it.
        string(REGEX REPLACE "#[^\n]*\n|set -e\n|ldconfig\n|if \\[ \"\\$1\" = \"configure\" \\]; then\n|if \\[ \"\\$1\" = \"remove\" \\]; then\n|fi\n|[ \t\n]" "" rest "${text}")
        if(rest STREQUAL "")
          file(REMOVE ${dir}/DEBIAN/${script})
        endif()
      endif()
    endforeach()
    repack(${dir} ${deb})
  endif()
endforeach()
