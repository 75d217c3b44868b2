# Target helpers: every library, plug-in and test of the tree is declared
# through these, so that visibility, whole-archive linking and test discovery
# are the same everywhere.

# Links our own static libraries whole: their static initialisers register
# settings, factories and transforms, and a linker would otherwise drop the
# objects that nothing references.
function(vx_link_whole target scope)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib} AND NOT lib STREQUAL "vxplatform")
      get_target_property(type ${lib} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
        continue()
      endif()
    endif()
    target_link_libraries(${target} ${scope} ${lib})
  endforeach()
endfunction()

# vx_static_library(name SOURCES ... [PUBLIC_INCLUDES ...] [DEPS ...])
function(vx_static_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_INCLUDES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDES})
  vx_link_whole(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vx_plugin(name SOURCES ... [DEPS ...]): a dlopen'ed module named exactly
# <name>.so that exports only what VX_EXPORT marks.
function(vx_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,-z,defs)
  vx_link_whole(${name} PRIVATE ${ARG_DEPS})
endfunction()

# vx_gtest(name LABEL label SOURCES ... [DEPS ...] [THREADED regex ...])
# THREADED: the tests (full "Suite.Name") matching any of the regular
# expressions start threads; they get the label "threads" as well, and the
# executable joins the target vx_threaded_tests, so a ThreadSanitizer build
# can build and run just those (see .ci/run).
function(vx_gtest name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS;THREADED" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  vx_link_whole(${name} PRIVATE ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL}
    TEST_LIST ${name}_TESTS
    DISCOVERY_TIMEOUT 60)
  if(ARG_THREADED)
    vx_label_threaded_tests(${name} "${ARG_LABEL}" ${ARG_THREADED})
  endif()
endfunction()

# The test names are known only once the executable lists them, so the
# labels are set by a file that CTest reads after the discovered tests.
function(vx_label_threaded_tests name label)
  list(JOIN ARGN "|" pattern)
  string(REPLACE "\\" "\\\\" pattern "${pattern}") # read back as a quoted argument
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${name}_threads.cmake")
  file(WRITE "${file}"
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  if(test MATCHES \"${pattern}\")\n"
    "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${label};threads\")\n"
    "  endif()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
  if(NOT TARGET vx_threaded_tests)
    add_custom_target(vx_threaded_tests)
  endif()
  add_dependencies(vx_threaded_tests ${name})
endfunction()

find_package(Threads REQUIRED)
