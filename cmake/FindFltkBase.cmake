# The one FLTK library the program links: its core, without the designer
# (fluid), OpenGL, forms or image libraries that Debian's own CMake package
# and CMake's FindFLTK insist on finding first.
find_path(FltkBase_INCLUDE_DIR FL/Fl.H)
find_library(FltkBase_LIBRARY NAMES fltk)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(FltkBase REQUIRED_VARS FltkBase_LIBRARY FltkBase_INCLUDE_DIR)

if(FltkBase_FOUND AND NOT TARGET Fltk::Base)
    add_library(Fltk::Base UNKNOWN IMPORTED)
    set_target_properties(Fltk::Base PROPERTIES
        IMPORTED_LOCATION "${FltkBase_LIBRARY}"
        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${FltkBase_INCLUDE_DIR}"
        INTERFACE_INCLUDE_DIRECTORIES "${FltkBase_INCLUDE_DIR}")
endif()
