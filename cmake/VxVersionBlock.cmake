# The version information of the two plug-ins: a "version" block of their
# ".vxrsrc" section (format in platform/include/vxplatform/version.h) with
# FileVersion and ProductVersion from the project's version, under the
# translations of the twelve languages the plug-ins are made for, English
# (United States) first. Code page 1200 (0x04B0) is Unicode.
set(VX_VERSION_TRANSLATIONS
  0409 # English (United States)
  0C0A # Spanish
  0401 # Arabic
  0407 # German
  040C # French
  0410 # Italian
  0412 # Korean
  0415 # Polish
  0416 # Portuguese (Brazil)
  0419 # Russian
  041F # Turkish
  0804 # Chinese (Simplified)
)

# Writes the block to `output` (only when its text changes). With HEADER the
# file is a whole section ("vxrsrc 1" first); without it the block is meant
# to follow another section text.
function(vx_version_block output)
  cmake_parse_arguments(ARG "HEADER" "" "" ${ARGN})
  set(version "${PROJECT_VERSION}")
  string(LENGTH "${version}" length)
  if(length EQUAL 0 OR NOT length LESS 16)
    # The About page shows the product version in 16 characters.
    message(FATAL_ERROR "the project version \"${version}\" must have 1 to 15 characters")
  endif()
  set(text "")
  if(ARG_HEADER)
    string(APPEND text "vxrsrc 1\n")
  endif()
  string(APPEND text "# Generated from the project's version by cmake/VxVersionBlock.cmake.\n")
  string(APPEND text "version 1 0\ntranslation")
  foreach(language IN LISTS VX_VERSION_TRANSLATIONS)
    string(APPEND text " ${language} 04B0")
  endforeach()
  string(APPEND text "\n")
  foreach(language IN LISTS VX_VERSION_TRANSLATIONS)
    string(APPEND text "value ${language} 04B0 \"FileVersion\" \"${version}\"\n")
    string(APPEND text "value ${language} 04B0 \"ProductVersion\" \"${version}\"\n")
  endforeach()
  string(APPEND text "end\n")
  file(CONFIGURE OUTPUT "${output}" CONTENT "${text}" @ONLY)
endfunction()
