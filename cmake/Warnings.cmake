# Warnings for our own code: -Wall -Wextra, and -Werror with VORN_WERROR. JUCE's module sources,
# compiled into the same targets, keep JUCE's own warning set and never fail the build.
set(vorn_own_warning_flags -Wall -Wextra)
if(VORN_WERROR)
    list(APPEND vorn_own_warning_flags -Werror)
endif()

# For a target that mixes our sources with JUCE's: only the sources under source/, tools/, tests/, bench/.
function(vorn_own_warnings target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    foreach(src IN LISTS sources)
        get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${target_dir}")
        if(path MATCHES "^${PROJECT_SOURCE_DIR}/(source|tools|tests|bench)/")
            set_property(SOURCE ${path} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${vorn_own_warning_flags})
        endif()
    endforeach()
endfunction()

# For a target whose sources are all ours (the tool, the tests, the benchmarks).
function(vorn_own_target_warnings target)
    target_compile_options(${target} PRIVATE ${vorn_own_warning_flags})
endfunction()
