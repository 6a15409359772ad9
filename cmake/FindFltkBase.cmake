# The one FLTK library the program links: its core, without the designer
# (fluid), OpenGL, forms or image libraries that Debian's own CMake package
# and CMake's FindFLTK insist on finding first.
#
# Sets FltkBase_VERSION (from the version macros of FL/Enumerations.H) and
# FltkBase_LINE, the toolkit line the backend is built for: 13 for 1.3.x,
# 14 for 1.4.x. Any other line is refused: the backend's use of the
# toolkit's internals is written for these two only.
find_path(FltkBase_INCLUDE_DIR FL/Fl.H)
find_library(FltkBase_LIBRARY NAMES fltk)

if(FltkBase_INCLUDE_DIR AND EXISTS "${FltkBase_INCLUDE_DIR}/FL/Enumerations.H")
    file(STRINGS "${FltkBase_INCLUDE_DIR}/FL/Enumerations.H" fltk_version_lines
         REGEX "^#define[ \t]+FL_(MAJOR|MINOR|PATCH)_VERSION[ \t]+[0-9]+")
    foreach(part MAJOR MINOR PATCH)
        string(REGEX REPLACE ".*#define[ \t]+FL_${part}_VERSION[ \t]+([0-9]+).*" "\\1" fltk_${part}
               "${fltk_version_lines}")
    endforeach()
    set(FltkBase_VERSION "${fltk_MAJOR}.${fltk_MINOR}.${fltk_PATCH}")
    set(FltkBase_LINE "${fltk_MAJOR}${fltk_MINOR}")
endif()

set(fltk_extra_includes)
if(FltkBase_LINE STREQUAL "14")
    # Built with Cairo, the toolkit's own header includes cairo.h.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(FltkBase_Cairo QUIET cairo)
    find_path(FltkBase_CAIRO_INCLUDE_DIR cairo.h HINTS ${FltkBase_Cairo_INCLUDE_DIRS} PATH_SUFFIXES cairo)
    if(FltkBase_CAIRO_INCLUDE_DIR)
        list(APPEND fltk_extra_includes "${FltkBase_CAIRO_INCLUDE_DIR}" ${FltkBase_Cairo_INCLUDE_DIRS})
        list(REMOVE_DUPLICATES fltk_extra_includes)
    endif()
    set(fltk_line_vars FltkBase_CAIRO_INCLUDE_DIR)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(FltkBase
    REQUIRED_VARS FltkBase_LIBRARY FltkBase_INCLUDE_DIR FltkBase_LINE ${fltk_line_vars}
    VERSION_VAR FltkBase_VERSION)

if(FltkBase_FOUND AND NOT FltkBase_LINE MATCHES "^1[34]$")
    message(FATAL_ERROR "FLTK ${FltkBase_VERSION} found; the backend is written for FLTK 1.3 and 1.4")
endif()

if(FltkBase_FOUND AND NOT TARGET Fltk::Base)
    add_library(Fltk::Base UNKNOWN IMPORTED)
    set_target_properties(Fltk::Base PROPERTIES
        IMPORTED_LOCATION "${FltkBase_LIBRARY}"
        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${FltkBase_INCLUDE_DIR};${fltk_extra_includes}"
        INTERFACE_INCLUDE_DIRECTORIES "${FltkBase_INCLUDE_DIR};${fltk_extra_includes}"
        INTERFACE_COMPILE_DEFINITIONS "CPUIDVIEW_FLTK_LINE=${FltkBase_LINE}")
endif()
