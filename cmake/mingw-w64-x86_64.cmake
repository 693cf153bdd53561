# Cross-builds kvconv for 64-bit Windows with Debian's mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKVCONV_BUILD_WINDOW=OFF
# The -posix compilers bring std::thread and friends (GoogleTest wants them).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KVCONV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KVCONV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KVCONV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KVCONV_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KVCONV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The .exe files carry their C++ run-time and winpthreads inside, so they run
# alone on a Windows machine without any mingw DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# zlib (the xlsx workbook) likewise: FindZLIB would otherwise take the import
# library libz.dll.a, which -static does not override, and the .exe would need zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs run under Wine on Linux when it is there (ctest and
# gtest_discover_tests go through this).
find_program(KVCONV_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KVCONV_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KVCONV_WINE})
endif()
