# The Windows build (cross-built with MinGW-w64: cmake/mingw-w64-x86_64.cmake, scripts/build-windows.sh):
# the VST3 and the Standalone, their tests under Wine, and the installer. Included from CMakeLists.txt
# after the shared code is defined.

# JUCE's PNG and JPEG loaders include <png.h> and <jpeglib.h> (Debian's JUCE leaves its bundled copies out,
# and Debian has no MinGW libpng or libjpeg): stb_image behind those interfaces.
find_path(VORN_STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(vorn-image-codecs STATIC source/platform/windows/StbImageCodecs.cpp)
target_include_directories(vorn-image-codecs PUBLIC source/platform/windows)
target_include_directories(vorn-image-codecs SYSTEM PRIVATE "${VORN_STB_INCLUDE_DIR}")
vorn_own_target_warnings(vorn-image-codecs)
# zlib for juce_core's streams, static from libz-mingw-w64-dev.
find_library(VORN_ZLIB NAMES libz.a z REQUIRED)
target_link_libraries(VornPassiveTubeEQ PUBLIC vorn-image-codecs "${VORN_ZLIB}")

# GCC cannot align the stack beyond 16 bytes on Win64, so spilled AVX registers must be moved unaligned.
set_property(SOURCE source/dsp/ChannelModelAvx2.cpp source/dsp/WideLoopsAvx512.cpp
    source/dsp/oversampling/HalfBandOversamplerAvx2.cpp source/dsp/oversampling/HalfBandOversamplerAvx512.cpp
    TARGET_DIRECTORY VornPassiveTubeEQ APPEND PROPERTY COMPILE_OPTIONS -Wa,-muse-unaligned-vector-move)

if(VORN_TESTS)
    enable_testing()
    add_subdirectory(tests/windows)
endif()
