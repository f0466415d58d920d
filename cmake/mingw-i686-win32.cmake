# Debian's MinGW-w64 compiler for 32-bit Windows with the win32 thread model: the shipped
# programs. The posix model's runtime (winpthreads) imports functions that Windows XP lacks,
# and XP's loader refuses such a file.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686-posix.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
