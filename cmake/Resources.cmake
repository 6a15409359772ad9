# cpuidview_add_resources(<target> FORM <form description> ICON <icon file>)
# Puts the form description TFORM1 and the icon MAINICON into the executable:
# as Windows resources where the system keeps them, otherwise as a table
# linked into the program.
function(cpuidview_add_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FORM;ICON" "")
    get_filename_component(form "${ARG_FORM}" ABSOLUTE)
    get_filename_component(icon "${ARG_ICON}" ABSOLUTE)
    if(WIN32)
        # With the icon and the form: the manifest (visual styles, supported
        # versions, DPI awareness) and the version information that
        # Explorer shows on the file's Details tab.
        set(manifest "${PROJECT_SOURCE_DIR}/resources/cpuidview.manifest")
        set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc")
        set(v "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
        set(vs "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
        file(GENERATE OUTPUT "${rc}" CONTENT "\
MAINICON ICON \"${icon}\"
TFORM1 RCDATA \"${form}\"
1 24 \"${manifest}\"
1 VERSIONINFO
FILEVERSION ${v}
PRODUCTVERSION ${v}
FILEFLAGSMASK 0x3F
FILEFLAGS 0
FILEOS 0x40004
FILETYPE 1
FILESUBTYPE 0
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904B0\"
    BEGIN
      VALUE \"ProductName\", \"cpuidview\"
      VALUE \"ProductVersion\", \"${vs}\"
      VALUE \"FileVersion\", \"${vs}\"
      VALUE \"FileDescription\", \"Raw CPUID leaves 1 to 8 of this processor\"
      VALUE \"InternalName\", \"cpuidview\"
      VALUE \"OriginalFilename\", \"cpuidview.exe\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END
")
        target_sources(${target} PRIVATE "${rc}")
        set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${form};${icon};${manifest}")
    else()
        set(cpp "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
        add_custom_command(
            OUTPUT "${cpp}"
            COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${cpp}" "-DRESOURCES=TFORM1=RcData=${form}|MAINICON=GroupIcon=${icon}"
                    -P "${PROJECT_SOURCE_DIR}/cmake/GenerateResourceTable.cmake"
            DEPENDS "${form}" "${icon}" "${PROJECT_SOURCE_DIR}/cmake/GenerateResourceTable.cmake"
            COMMENT "Embedding resources of ${target}"
            VERBATIM)
        target_sources(${target} PRIVATE "${cpp}")
    endif()
endfunction()
