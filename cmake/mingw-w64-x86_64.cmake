# Cross-builds for 64-bit Windows with Debian's mingw-w64, posix thread model
# (the win32 model has no std::thread or std::mutex):
#   apt-get install g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
# Libraries come from INVTRO_WIN_PREFIX (tools/windows/build-deps.sh) and the
# compiler's own sysroot, never from the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-ranlib CACHE FILEPATH "")

set(INVTRO_WIN_PREFIX "" CACHE PATH "Where tools/windows/build-deps.sh installed the libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${INVTRO_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Build-time tools (datac) are Windows programs too; wine runs them. Start
# wine's services before the build (tools/windows/test.sh does): those started
# by datac would hold ninja's output pipe open.
find_program(INVTRO_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${INVTRO_WINE})

# The libraries are static, so pkg-config's private libraries are needed too.
set(PKG_CONFIG_ARGN --static CACHE STRING "")
if(INVTRO_WIN_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${INVTRO_WIN_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Every program links its runtime in (libstdc++, libgcc, winpthreads): the
# zip holds one .exe and no DLLs, and wine runs datac without them too.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
