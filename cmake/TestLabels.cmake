# Every test carries one label saying what it needs, so that `ctest -L <label>` picks a kind and
# `ctest -j` runs them side by side:
#   unit      one part in process: no window, no host, a temporary folder of its own
#   dsp-slow  the long sound tables (every factory preset on every instruction set, the golden table, the
#             big response tables); the Debug run leaves them to the Release run
#   editor    editors drawn off screen, on the display but in no window
#   gui       windows on the display: keyboard focus, menus, the Standalone driven with xdotool
#   host      the built binaries in real hosts (VST3, LV2, jalv, Ardour)
#   package   the release package built and unpacked
# Tests that share something hold a RESOURCE_LOCK on it: "display" for windows that need the keyboard
# focus of the one display of the ctest run; Ardour's sessions run alone (RUN_SERIAL), being sensitive to
# a busy machine. Everything else has folders (and displays, servers, homes) of its own.
include(GoogleTest)

# vorn_discover_tests(<target> LABEL <label> [FILTER <gtest filter>] [LOCK <lock>] [PREFIX <prefix>]
#                     [WORKING_DIRECTORY <dir>] [PROPERTIES <ctest property> <value>...])
# Registers the target's tests that the positive gtest FILTER selects (for example
# "GoldenSound/*:EveryFactoryPreset/*") with that label, leaving out those an earlier call claimed. Without FILTER it registers all of the target's
# tests that no earlier call for the target claimed, so one call without FILTER comes last and new suites
# land there by default.
function(vorn_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;FILTER;LOCK;PREFIX;WORKING_DIRECTORY" "PROPERTIES")
    if(NOT arg_LABEL)
        message(FATAL_ERROR "vorn_discover_tests(${target}): every test needs a LABEL")
    endif()
    get_property(claimed TARGET ${target} PROPERTY VORN_CLAIMED_TESTS)
    if(arg_FILTER AND claimed)
        set(filter "${arg_FILTER}-${claimed}")
        set_property(TARGET ${target} PROPERTY VORN_CLAIMED_TESTS "${claimed}${arg_FILTER}:")
    elseif(arg_FILTER)
        set(filter "${arg_FILTER}")
        set_property(TARGET ${target} PROPERTY VORN_CLAIMED_TESTS "${claimed}${arg_FILTER}:")
    elseif(claimed)
        set(filter "*-${claimed}")
    else()
        set(filter "*")
    endif()
    set(properties LABELS ${arg_LABEL} ${arg_PROPERTIES})
    if(arg_LOCK)
        list(APPEND properties RESOURCE_LOCK "${arg_LOCK}")
    endif()
    set(extra)
    if(arg_PREFIX)
        list(APPEND extra TEST_PREFIX ${arg_PREFIX})
    endif()
    if(arg_WORKING_DIRECTORY)
        list(APPEND extra WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    endif()
    # Case names come from each suite's name generator, not from a dump of the row's bytes.
    gtest_discover_tests(${target} TEST_FILTER "${filter}" NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120 ${extra}
        PROPERTIES ${properties})
endfunction()

# vorn_label_tests(LABEL <label> [LOCK <lock>] TESTS <name>...): the same for tests made with add_test.
function(vorn_label_tests)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "LABEL;LOCK" "TESTS")
    set_tests_properties(${arg_TESTS} PROPERTIES LABELS ${arg_LABEL})
    if(arg_LOCK)
        set_tests_properties(${arg_TESTS} PROPERTIES RESOURCE_LOCK "${arg_LOCK}")
    endif()
endfunction()
