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



# --- The release for Windows: an NSIS installer and a .zip of the same files, in package/ -----------------
# (scripts/main.sh copies both to dist/). The version is the project's VERSION, as on Linux.
find_program(VORN_MAKENSIS makensis)
find_program(VORN_ZIP zip)
find_program(VORN_MINGW_STRIP x86_64-w64-mingw32-strip)
if(VORN_MAKENSIS AND VORN_ZIP AND VORN_MINGW_STRIP)
    set(vorn_package_dir "${CMAKE_BINARY_DIR}/package")
    set(vorn_stage "${vorn_package_dir}/stage")
    set(vorn_package_base "vorn-passive-tube-eq_${PROJECT_VERSION}_windows-x64")
    set(VORN_WINDOWS_INSTALLER "${vorn_package_dir}/${vorn_package_base}-setup.exe")
    set(VORN_WINDOWS_ZIP "${vorn_package_dir}/${vorn_package_base}.zip")
    set(vorn_vst3_inner "VornPassiveTubeEQ.vst3/Contents/x86_64-win")
    add_custom_command(OUTPUT "${VORN_WINDOWS_INSTALLER}" "${VORN_WINDOWS_ZIP}"
        COMMAND ${CMAKE_COMMAND} -E rm -rf "${vorn_stage}" "${VORN_WINDOWS_ZIP}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${vorn_stage}/${vorn_vst3_inner}" "${vorn_stage}/Manual/manual"
        # Stripped: the symbols are two thirds of each binary, and nothing on a user's machine reads them.
        COMMAND "${VORN_MINGW_STRIP}" -o "${vorn_stage}/${vorn_vst3_inner}/VornPassiveTubeEQ.vst3"
            "$<TARGET_FILE:VornPassiveTubeEQ_VST3>"
        COMMAND "${VORN_MINGW_STRIP}" -o "${vorn_stage}/VornPassiveTubeEQ.exe"
            "$<TARGET_FILE:VornPassiveTubeEQ_Standalone>"
        COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/docs/manual.md" "${vorn_stage}/Manual/"
        COMMAND ${CMAKE_COMMAND} -E copy_directory "${PROJECT_SOURCE_DIR}/docs/manual" "${vorn_stage}/Manual/manual"
        COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/packaging/copyright" "${vorn_stage}/Copyright.txt"
        COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
            "${vorn_stage}/"
        COMMAND "${VORN_MAKENSIS}" -V2 -DVERSION=${PROJECT_VERSION} "-DSTAGE=${vorn_stage}"
            "-DOUTFILE=${VORN_WINDOWS_INSTALLER}" "${PROJECT_SOURCE_DIR}/packaging/windows/VornPassiveTubeEQ.nsi"
        # The zip holds the same files for those who install by hand: the VST3 bundle, the Standalone, the manual.
        COMMAND ${CMAKE_COMMAND} -E chdir "${vorn_stage}" "${VORN_ZIP}" -q -r -X "${VORN_WINDOWS_ZIP}" .
        DEPENDS VornPassiveTubeEQ_VST3 VornPassiveTubeEQ_Standalone
            "${PROJECT_SOURCE_DIR}/packaging/windows/VornPassiveTubeEQ.nsi" "${PROJECT_SOURCE_DIR}/docs/manual.md"
            "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_SOURCE_DIR}/packaging/copyright"
        COMMENT "Windows installer and zip" VERBATIM)
    add_custom_target(vorn-windows-package ALL DEPENDS "${VORN_WINDOWS_INSTALLER}" "${VORN_WINDOWS_ZIP}")
endif()
# --- end of the release for Windows --------------------------------------------------------------------

if(VORN_TESTS)
    enable_testing()
    add_subdirectory(tests/windows)
endif()
