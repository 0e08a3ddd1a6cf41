# What both mingw-w64 toolchains share; the caller sets CMAKE_SYSTEM_PROCESSOR and
# TV_MINGW_PREFIX first. The -win32 thread-model compilers: their C++ runtime uses Win32
# directly, where the -posix ones link the POSIX thread library into every program (about 32 K
# each). That model has no std::thread or std::mutex; winlib/portable/threads.h stands in.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${TV_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${TV_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${TV_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
