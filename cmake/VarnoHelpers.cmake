# varno_add_test(NAME source... [LIBS lib...] [LABELS label...])
# A GoogleTest executable whose tests CTest discovers one by one.
function(varno_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# varno_add_fuzzer(NAME source... [LIBS lib...]): a libFuzzer target, built
# only with -DVARNO_FUZZ=ON and clang; `fuzz_targets` builds them all.
function(varno_add_fuzzer name)
  if(NOT VARNO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${name})
endfunction()

# varno_room(NAME source... [DEPENDS room...] [INTERFACES room...] [LIBS lib...])
# A room of src/: the folder src/NAME built as the static library
# varno_NAME (a '/' in NAME becomes '_'), which links only the rooms named
# in DEPENDS. INTERFACES names rooms below it whose headers it may include
# without linking them (the interface of a module loaded at run time). A
# room must be declared after the rooms it depends on, so the rooms form
# layers and no room can reach one above it. The same table
# feeds the layout test (tests/layout), which checks that the sources of each
# room include only the headers of itself and of the rooms below it.
function(varno_room name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;INTERFACES;LIBS" ${ARGN})
  string(REPLACE "/" "_" target "varno_${name}")
  add_library(${target} STATIC ${ARG_UNPARSED_ARGUMENTS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(dep ${ARG_DEPENDS})
    string(REPLACE "/" "_" dep_target "varno_${dep}")
    if(NOT TARGET ${dep_target})
      message(FATAL_ERROR "room ${name} depends on ${dep}, which is not declared before it")
    endif()
    target_link_libraries(${target} PUBLIC ${dep_target})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  endif()
  varno_declare_room(${name} DEPENDS ${ARG_DEPENDS} ${ARG_INTERFACES})
endfunction()

# varno_declare_room(NAME [DIR folder] [DEPENDS room...]): records a room's
# place in the layers for the layout test, for a folder that builds its
# targets itself. DIR is the room's folder when it is not src/NAME.
function(varno_declare_room name)
  cmake_parse_arguments(ARG "" "DIR" "DEPENDS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR src/${name})
  endif()
  string(REPLACE ";" "," deps "${ARG_DEPENDS}")
  set_property(GLOBAL APPEND PROPERTY VARNO_ROOMS "${name}|${ARG_DIR}|${deps}")
endfunction()
