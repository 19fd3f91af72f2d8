# Executables that link the plug-in's shared code (tool, tests, benchmarks) need its
# JUCE definitions and include paths, as the format wrappers get them.
function(vorn_link_shared_code target)
    target_link_libraries(${target} PRIVATE VornPassiveTubeEQ
        juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:VornPassiveTubeEQ,COMPILE_DEFINITIONS>)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:VornPassiveTubeEQ,INCLUDE_DIRECTORIES>)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
