# -Wall -Wextra for our own sources only; JUCE's module sources keep JUCE's warning set.
function(vorn_own_warnings target)
    get_target_property(sources ${target} SOURCES)
    foreach(src IN LISTS sources)
        if(src MATCHES "^(source|tools|tests|bench)/" OR src MATCHES "${PROJECT_SOURCE_DIR}/(source|tools|tests|bench)/")
            set_property(SOURCE ${src} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Wall -Wextra)
        endif()
    endforeach()
endfunction()
