# The Debian packages, made by CPack from the install components
# (`cpack -G DEB` in the build folder; scripts/package does it all):
#
#   varno        the installer, varno-kit, manual pages, completions, docs
#                (Built-Using GCC's runtime, linked into the installer)
#   varno-qt     the Qt front end's module; needs Qt 6 and varno
#   varno-setup  setup.exe, the Windows loader (Architecture: all,
#                Multi-Arch: foreign; Built-Using the mingw-w64 runtime)
#
#   varno-dbgsym, varno-qt-dbgsym
#                the debug information stripped from the programs, as
#                Debian keeps it: one file per build ID under
#                /usr/lib/debug/.build-id/ (keep_debug_info.cmake)
#
# Dependencies on shared libraries are computed with dpkg-shlibdeps
# (dpkg-dev), which CPack runs. CPack's own debug packages
# (CPACK_DEBIAN_DEBUGINFO_PACKAGE) are not used: CMake 3.25 writes their
# md5sums with the build folder's absolute paths, so dpkg cannot verify
# them, and gives them no copyright file.
#
# What CPack 3.25 cannot say is added once the packages are made
# (finish_packages.cmake): varno-setup's Multi-Arch and Built-Using fields,
# varno's Built-Using field, and no ldconfig calls in varno-qt, whose
# module lies in a private folder that ldconfig does not read (CPack adds
# them for any shared object under /usr/lib).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varno)
set(CPACK_PACKAGE_VENDOR "the varno developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VARNO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VARNO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The programs are installed stripped; their debug information goes to
# the -dbgsym packages from the build tree's copies.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_VARNO_PACKAGE_NAME varno)
# Windows when a display answers: what most users expect of an installer.
set(CPACK_DEBIAN_VARNO_PACKAGE_RECOMMENDS "varno-qt")
set(CPACK_DEBIAN_VARNO_PACKAGE_SUGGESTS "wine")
set(CPACK_DEBIAN_VARNO_DESCRIPTION
"installer for software products distributed on disks
varno installs a software product from its distribution disks, or from a
directory or a disk image that holds them, driven by the product's
installation script: destination, components, copying with expansion of
compressed files, disk prompts, desktop entries and profile (INI) entries.
It asks in a terminal or installs unattended from a response file;
varno-qt adds windows.

This package also holds varno-kit, the tool for making and checking
distributions: compressing files, scrambling scripts, checking a script
against its disks and writing floppy images.")

set(CPACK_DEBIAN_QT_PACKAGE_NAME varno-qt)
set(CPACK_DEBIAN_QT_PACKAGE_DEPENDS "varno (= ${PROJECT_VERSION})")
# The Wayland platform plugin: without it Qt shows windows only through X11.
set(CPACK_DEBIAN_QT_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_QT_DESCRIPTION
"Qt front end of the varno installer
The module that varno loads to show its installer's main window and
dialogs in windows, on Wayland or on X11. Without it varno asks in a
terminal or installs unattended.")

set(debug_components VARNO_DBGSYM QT_DBGSYM)
set(debug_of varno varno-qt)
foreach(component package IN ZIP_LISTS debug_components debug_of)
  set(CPACK_DEBIAN_${component}_PACKAGE_NAME ${package}-dbgsym)
  set(CPACK_DEBIAN_${component}_PACKAGE_SECTION debug)
  set(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS "${package} (= ${PROJECT_VERSION})")
  # Debug files have no libraries of their own to depend on.
  set(CPACK_DEBIAN_${component}_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_${component}_DESCRIPTION "debug symbols for ${package}
The debug information of the programs of ${package}, for gdb and other
debuggers, which find it by the programs' build IDs.")
endforeach()

set(CPACK_DEBIAN_SETUP_PACKAGE_NAME varno-setup)
set(CPACK_DEBIAN_SETUP_PACKAGE_ARCHITECTURE all)
# A Windows program: the section of programs for other operating systems.
set(CPACK_DEBIAN_SETUP_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_SETUP_PACKAGE_ENHANCES varno)
set(CPACK_DEBIAN_SETUP_DESCRIPTION
"Windows loader for varno distributions (setup.exe)
setup.exe goes on the first disk of a distribution beside the compressed
Windows installer. It expands the installer into the Windows directory,
starts it, and removes the copy when the installer has ended. It runs on
Windows, or under Wine.")

set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/finish_packages.cmake)
set(CPACK_VARNO_BUILT_USING_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/built_using.sh)
set(CPACK_VARNO_MINGW_CXX "${VARNO_MINGW_CXX}")
set(CPACK_VARNO_NATIVE_CXX "${CMAKE_CXX_COMPILER}")
set(CPACK_VARNO_COMPRESSION ${CPACK_DEBIAN_COMPRESSION_TYPE})

include(CPack)
