# CTest runs each GoogleTest suite of a test program as one test: the program is started
# with --gtest_filter=<suite>.*, so every case still runs and a failing case is still named
# in the output (--output-on-failure), but the program and JUCE start once per suite
# rather than once per case, which had cost more than the cases themselves.
#
# quarn_add_test_suites(<target> LABELS <labels...> CASE_TIMEOUT <seconds> [OWN_DISPLAY])
# registers the suites when CTest starts (the program lists its tests then, after each build of
# it). OWN_DISPLAY runs each suite on a virtual display of its own
# (tests/support/run-with-own-display), for programs whose tests open windows.
# A suite's timeout is CASE_TIMEOUT times its number of cases, so no case gets less time
# than it had when it ran on its own. A case may skip only for want of something the machine
# lacks (a display, a package): the program then exits 77 and CTest shows the suite as skipped,
# unless a case beside it failed; any other skip fails the suite (tests/support/TestMain.cpp).
#
# Included by CTest with QUARN_TEST_SUITES_PROGRAM set, this file does the listing.

if(NOT DEFINED QUARN_TEST_SUITES_PROGRAM)
    set(QUARN_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

    function(quarn_add_test_suites target)
        cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_DISPLAY" "CASE_TIMEOUT" "LABELS")
        if(NOT arg_CASE_TIMEOUT)
            set(arg_CASE_TIMEOUT 300)
        endif()
        set(launcher "")
        if(arg_OWN_DISPLAY)
            set(launcher "${PROJECT_SOURCE_DIR}/tests/support/run-with-own-display")
        endif()
        set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
        file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(QUARN_TEST_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(QUARN_TEST_SUITES_TARGET [==[${target}]==])
set(QUARN_TEST_SUITES_LAUNCHER [==[${launcher}]==])
set(QUARN_TEST_SUITES_LIST [==[${base}_tests.cmake]==])
set(QUARN_TEST_SUITES_INCLUDE [==[${base}_include.cmake]==])
set(QUARN_TEST_SUITES_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(QUARN_TEST_SUITES_LABELS [==[${arg_LABELS}]==])
set(QUARN_TEST_SUITES_CASE_TIMEOUT ${arg_CASE_TIMEOUT})
include([==[${QUARN_TEST_SUITES_SCRIPT}]==])
")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
    endfunction()
    return()
endif()

if(NOT EXISTS "${QUARN_TEST_SUITES_PROGRAM}")
    add_test(${QUARN_TEST_SUITES_TARGET}_NOT_BUILT ${QUARN_TEST_SUITES_TARGET}_NOT_BUILT)
    return()
endif()

if(NOT EXISTS "${QUARN_TEST_SUITES_LIST}"
   OR NOT "${QUARN_TEST_SUITES_LIST}" IS_NEWER_THAN "${QUARN_TEST_SUITES_PROGRAM}"
   OR NOT "${QUARN_TEST_SUITES_LIST}" IS_NEWER_THAN "${QUARN_TEST_SUITES_INCLUDE}"
   OR NOT "${QUARN_TEST_SUITES_LIST}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    execute_process(
        COMMAND "${QUARN_TEST_SUITES_PROGRAM}" --gtest_list_tests
        WORKING_DIRECTORY "${QUARN_TEST_SUITES_WORKING_DIR}"
        TIMEOUT 60
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE listing_errors
        RESULT_VARIABLE listing_result)
    if(NOT listing_result EQUAL 0)
        message(FATAL_ERROR "${QUARN_TEST_SUITES_PROGRAM} could not list its tests (${listing_result}):\n${listing}\n${listing_errors}")
    endif()

    # Suite lines name the suite and end in a dot; case lines are indented. Either may
    # carry a "# TypeParam = ..." or "# GetParam() = ..." comment.
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites "")
    set(suite "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE " *#.*$" "" line "${line}")
        if(line STREQUAL "")
            continue()
        endif()
        if(line MATCHES "^  +(.+)$")
            if(suite STREQUAL "")
                continue()
            endif()
            set(case "${CMAKE_MATCH_1}")
            if(NOT suite MATCHES "^DISABLED_|/DISABLED_" AND NOT case MATCHES "^DISABLED_")
                math(EXPR cases_${suite_id} "${cases_${suite_id}} + 1")
            endif()
        elseif(line MATCHES "^([^ ].*)\\.$")
            set(suite "${CMAKE_MATCH_1}")
            string(MAKE_C_IDENTIFIER "${suite}" suite_id)
            if(NOT DEFINED cases_${suite_id})
                set(cases_${suite_id} 0)
                list(APPEND suites "${suite}")
            endif()
        endif()
    endforeach()

    set(launcher "")
    if(QUARN_TEST_SUITES_LAUNCHER)
        set(launcher "[==[${QUARN_TEST_SUITES_LAUNCHER}]==] ")
    endif()
    set(script "")
    foreach(suite IN LISTS suites)
        string(MAKE_C_IDENTIFIER "${suite}" suite_id)
        set(cases ${cases_${suite_id}})
        string(APPEND script "add_test([==[${suite}]==] ${launcher}[==[${QUARN_TEST_SUITES_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
        if(cases EQUAL 0)
            # Every case is disabled: the suite shows as disabled, as its cases did.
            string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES DISABLED TRUE)\n")
            set(cases 1)
        endif()
        math(EXPR timeout "${cases} * ${QUARN_TEST_SUITES_CASE_TIMEOUT}")
        string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES"
            " WORKING_DIRECTORY [==[${QUARN_TEST_SUITES_WORKING_DIR}]==]"
            " LABELS [==[${QUARN_TEST_SUITES_LABELS}]==]"
            " TIMEOUT ${timeout}"
            " SKIP_RETURN_CODE 77)\n")
    endforeach()
    file(WRITE "${QUARN_TEST_SUITES_LIST}" "${script}")
endif()

include("${QUARN_TEST_SUITES_LIST}")
