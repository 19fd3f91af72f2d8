# LV2 description: after JUCE writes the bundle, vorn-lv2-describe rewrites dsp.ttl's parameter part
# from the processor's own parameters (labels, units, typed ranges, scale points) and mends JUCE's
# ui.ttl; then the bundle is checked with serdi, lv2ls and lv2info. A bundle they reject fails the
# build. (lv2_validate runs in the tests: Lv2Host.ValidatorFindsNoErrorInTheBundle.)
find_program(VORN_SERDI serdi REQUIRED)
find_program(VORN_LV2LS lv2ls REQUIRED)
find_program(VORN_LV2INFO lv2info REQUIRED)

add_executable(vorn-lv2-describe
    tools/lv2-describe/main.cpp
    tools/lv2-describe/Lv2Description.cpp)
target_link_libraries(vorn-lv2-describe PRIVATE VornSharedCode)
vorn_own_target_warnings(vorn-lv2-describe)

set(vorn_lv2_bundle "$<TARGET_FILE_DIR:VornPassiveTubeEQ_LV2>")
add_dependencies(VornPassiveTubeEQ_LV2 vorn-lv2-describe)
# Relink (and so rewrite) the bundle when the generator changes, not only when the plug-in does.
set_property(TARGET VornPassiveTubeEQ_LV2 APPEND PROPERTY LINK_DEPENDS "$<TARGET_FILE:vorn-lv2-describe>")
add_custom_command(TARGET VornPassiveTubeEQ_LV2 POST_BUILD
    COMMAND vorn-lv2-describe "${vorn_lv2_bundle}"
    COMMAND "${CMAKE_COMMAND}"
        "-Dbundle=${vorn_lv2_bundle}" "-Duri=${VORN_LV2_URI}"
        "-Dserdi=${VORN_SERDI}" "-Dlv2ls=${VORN_LV2LS}" "-Dlv2info=${VORN_LV2INFO}"
        -P "${PROJECT_SOURCE_DIR}/cmake/CheckLv2Bundle.cmake"
    VERBATIM)

# JUCE's copy step ran before the rewrite; copy again so the installed bundle is the checked one.
get_target_property(vorn_lv2_copy_dir VornPassiveTubeEQ_LV2 JUCE_PLUGIN_COPY_DIR)
get_target_property(vorn_lv2_wants_copy VornPassiveTubeEQ JUCE_COPY_PLUGIN_AFTER_BUILD)
if(vorn_lv2_wants_copy AND vorn_lv2_copy_dir)
    add_custom_command(TARGET VornPassiveTubeEQ_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E copy_directory "${vorn_lv2_bundle}"
            "$<GENEX_EVAL:${vorn_lv2_copy_dir}>/$<TARGET_FILE_BASE_NAME:VornPassiveTubeEQ_LV2>.lv2"
        VERBATIM)
endif()
