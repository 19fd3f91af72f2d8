if(VORN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VORN_FUZZ needs clang's libFuzzer: configure with CC=clang CXX=clang++")
    endif()
    # Coverage for every source, JUCE's XML and value trees included; libFuzzer's main only in fuzz/.
    # Line tables are enough for the sanitizers' stack traces and keep the objects small.
    add_compile_options(-fsanitize=fuzzer-no-link -gline-tables-only)
    set(VORN_SANITIZE address)
endif()

if(VORN_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(VORN_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread)
    add_link_options(-fsanitize=thread)
endif()
