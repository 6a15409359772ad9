# cpuidview_add_resources(<target> FORM <form description> ICON <icon file>)
# Puts the form description TFORM1 and the icon MAINICON into the executable:
# as Windows resources where the system keeps them, otherwise as a table
# linked into the program.
function(cpuidview_add_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FORM;ICON" "")
    get_filename_component(form "${ARG_FORM}" ABSOLUTE)
    get_filename_component(icon "${ARG_ICON}" ABSOLUTE)
    if(WIN32)
        set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc")
        file(GENERATE OUTPUT "${rc}" CONTENT "MAINICON ICON \"${icon}\"\nTFORM1 RCDATA \"${form}\"\n")
        target_sources(${target} PRIVATE "${rc}")
        set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${form};${icon}")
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
