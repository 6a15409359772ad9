# Copies the compiler's run-time DLLs that the program and its libraries
# need beside them, so that the bin folder runs as it is. Their paths are
# in CPUIDVIEW_MINGW_RUNTIME_DLLS.
set(CPUIDVIEW_MINGW_RUNTIME_DLLS "")
foreach(dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
        file(COPY "${path}" DESTINATION "${CMAKE_BINARY_DIR}/bin")
        list(APPEND CPUIDVIEW_MINGW_RUNTIME_DLLS "${path}")
    endif()
endforeach()
