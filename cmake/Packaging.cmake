# What users install. On Windows: a folder to copy, holding only the
# program, its two libraries and the compiler's run-time DLLs, stripped, and
# a zip of it (target windows_package: build/windows/package/). On Linux: a
# Debian package made by CPack from the install rules, its dependencies
# found by dpkg-shlibdeps (cpack -G DEB in a build configured for /usr).

if(WIN32)
    install(TARGETS cpuidview cpuidview_runtime cpuidview_classes
            RUNTIME DESTINATION .
            ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL) # import libraries are for building against them
    install(PROGRAMS ${CPUIDVIEW_MINGW_RUNTIME_DLLS} DESTINATION .)
    # --strip reaches only our own targets; the compiler's DLLs come with
    # their symbols (libstdc++ is 21 MB as shipped, 2 MB without them).
    set(runtime_names "")
    foreach(dll IN LISTS CPUIDVIEW_MINGW_RUNTIME_DLLS)
        get_filename_component(name "${dll}" NAME)
        list(APPEND runtime_names "${name}")
    endforeach()
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(dll ${runtime_names})
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dll}\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()")

    set(CPUIDVIEW_WINDOWS_ZIP "cpuidview-${PROJECT_VERSION}-windows-x86.zip")
    add_custom_target(windows_package ALL
        COMMAND "${CMAKE_COMMAND}" -E rm -rf package
        COMMAND "${CMAKE_COMMAND}" --install . --prefix package/cpuidview --strip
        COMMAND "${CMAKE_COMMAND}" -E chdir package "${CMAKE_COMMAND}" -E tar cf "${CPUIDVIEW_WINDOWS_ZIP}" --format=zip
                cpuidview
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
        COMMENT "The folder to copy, package/cpuidview, and its zip, package/${CPUIDVIEW_WINDOWS_ZIP}"
        VERBATIM)
    add_dependencies(windows_package cpuidview cpuidview_runtime cpuidview_classes)
    return()
endif()

# A package is built for the Debian release it is built on, its Depends
# being that release's library packages (Debian 13 renamed some of them and
# has newer run-times), so its version names the release: 1.0~deb12 sorts
# before 1.0~deb13, and both before a plain 1.0.
set(CPUIDVIEW_DEBIAN_RELEASE_SUFFIX "")
if(EXISTS /etc/os-release)
    file(STRINGS /etc/os-release os_release_id REGEX "^ID=")
    file(STRINGS /etc/os-release os_release_version REGEX "^VERSION_ID=")
    string(REGEX REPLACE "^ID=\"?([^\"]*)\"?$" "\\1" os_release_id "${os_release_id}")
    string(REGEX REPLACE "^VERSION_ID=\"?([0-9]+).*$" "\\1" os_release_version "${os_release_version}")
    if(os_release_id STREQUAL "debian" AND os_release_version MATCHES "^[0-9]+$")
        set(CPUIDVIEW_DEBIAN_RELEASE_SUFFIX "~deb${os_release_version}")
    endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cpuidview)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}${CPUIDVIEW_DEBIAN_RELEASE_SUFFIX}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shows the processor's raw CPUID leaves 1 to 8")
set(CPACK_PACKAGE_DESCRIPTION "A small desktop tool with one window. Each click on its button executes
the x86 CPUID instruction for the leaves 1 to 8 and appends one line per
leaf: the registers EAX, EBX, EDX and ECX as eight upper-case hexadecimal
digits each.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}") # where the desktop entry's Exec points
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # cpuidview_<version>_<arch>.deb: cpuidview_1.0~deb12_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "cpuidview developers <cpuidview@users.noreply.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF) # its libraries are its own, for no other package
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/package")
include(CPack)
