# Cross build of the 32-bit Windows program with Debian's MinGW-w64 (POSIX threads, which the test framework needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# The oldest Windows the program runs on is Vista (6.0), and the header says
# so rather than the linker's 4.0: built with Debian 12's MinGW-w64 the
# thread run-time DLL imports GetTickCount64 (Vista); Debian 13's imports
# nothing newer than XP, and the header keeps one minimum for both.
set(min_windows "-Wl,--major-os-version,6,--minor-os-version,0,--major-subsystem-version,6,--minor-subsystem-version,0")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${min_windows}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${min_windows}")
