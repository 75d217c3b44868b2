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

# vx_gtest(name LABEL label SOURCES ... [DEPS ...])
function(vx_gtest name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  vx_link_whole(${name} PRIVATE ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL}
    DISCOVERY_TIMEOUT 60)
endfunction()

find_package(Threads REQUIRED)
