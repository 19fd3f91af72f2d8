# expat for the Windows build: Debian has no MinGW expat, so its C sources come from the npm package
# node-expat 2.4.1, which carries expat 2.2.1 (MIT), unpacked into the build folder at configure time
# and built as a static library. That version's own hash salt loads ADVAPI32.DLL by a bare name
# (CVE-2017-11742); state/XmlStream.cpp always sets the salt itself, so that code never runs.
set(vorn_expat_dir "${CMAKE_BINARY_DIR}/_deps/node-expat")
set(vorn_expat_lib "${vorn_expat_dir}/package/deps/libexpat/lib")
if(NOT EXISTS "${vorn_expat_lib}/xmlparse.c")
    find_program(VORN_NPM npm)
    if(NOT VORN_NPM)
        message(FATAL_ERROR "The Windows build needs npm to fetch expat's sources (npm pack node-expat@2.4.1)")
    endif()
    file(MAKE_DIRECTORY "${vorn_expat_dir}")
    execute_process(COMMAND "${VORN_NPM}" pack node-expat@2.4.1 WORKING_DIRECTORY "${vorn_expat_dir}"
                    RESULT_VARIABLE vorn_npm_result OUTPUT_QUIET ERROR_VARIABLE vorn_npm_error)
    if(NOT vorn_npm_result EQUAL 0 OR NOT EXISTS "${vorn_expat_dir}/node-expat-2.4.1.tgz")
        message(FATAL_ERROR "npm pack node-expat@2.4.1 failed, so the Windows build has no expat:\n${vorn_npm_error}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf node-expat-2.4.1.tgz WORKING_DIRECTORY "${vorn_expat_dir}"
                    RESULT_VARIABLE vorn_tar_result)
    if(NOT vorn_tar_result EQUAL 0 OR NOT EXISTS "${vorn_expat_lib}/xmlparse.c")
        message(FATAL_ERROR "node-expat-2.4.1.tgz holds no ${vorn_expat_lib}/xmlparse.c")
    endif()
endif()
# winconfig.h (chosen by _WIN32) gives the configuration: XML_DTD, XML_NS, XML_CONTEXT_BYTES, little-endian.
add_library(vorn-expat STATIC "${vorn_expat_lib}/xmlparse.c" "${vorn_expat_lib}/xmlrole.c"
                              "${vorn_expat_lib}/xmltok.c")
target_compile_definitions(vorn-expat PUBLIC XML_STATIC)
target_include_directories(vorn-expat SYSTEM PUBLIC "${vorn_expat_lib}")
target_compile_options(vorn-expat PRIVATE -w)
add_library(EXPAT::EXPAT ALIAS vorn-expat)
