# Cross-building for Linux aarch64 on Debian: the cross compiler of
# g++-aarch64-linux-gnu and the arm64 libraries installed beside the native
# ones by multiarch (dpkg --add-architecture arm64). Programs built so run
# under qemu-aarch64 (qemu-user), which CTest uses to run the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The arm64 libraries and their CMake packages live under /usr with the
# native ones, in the aarch64-linux-gnu folders; programs come from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 CACHE FILEPATH "runs aarch64 programs here")
