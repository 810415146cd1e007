# Each folder of Source/ is a layer: a static library that may include its own headers and those
# of the layers it names as used, and nothing else. A layer compiles against a folder of links
# (build/layers/<layer>) holding only the folders it may see (what it uses, and what those use in
# turn, since their headers include their own), so an include of a layer it does not use fails to
# compile. Only the GUI layers see the framework's window modules.

set(QUARN_WARNING_FLAGS -Wall -Wextra)
option(QUARN_WARNINGS_AS_ERRORS "Build our own code with warnings as errors" OFF)
if(QUARN_WARNINGS_AS_ERRORS)
    list(APPEND QUARN_WARNING_FLAGS -Werror)
endif()

# A layer compiles as a few large translation units rather than one per source: the framework's
# headers are then parsed once per batch, which is most of what a source costs. Batches stay
# small enough that an edit to one source rebuilds a handful of neighbours, not the layer.
option(QUARN_UNITY_BUILD "Compile each layer as unity batches" ON)
set(QUARN_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch of a layer")

option(QUARN_PRECOMPILE_HEADERS "Precompile the JUCE and standard headers" ON)
set(QUARN_STANDARD_HEADERS
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <limits> <map>
    <memory> <optional> <set> <string> <thread> <unordered_map> <utility> <vector>)
set(QUARN_BASE_PRECOMPILED_HEADERS ${QUARN_STANDARD_HEADERS}
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_cryptography/juce_cryptography.h>
    <juce_graphics/juce_graphics.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_formats/juce_audio_formats.h>)
set(QUARN_PRECOMPILED_HEADERS ${QUARN_BASE_PRECOMPILED_HEADERS}
    <juce_gui_basics/juce_gui_basics.h>
    <juce_audio_processors/juce_audio_processors.h>)

# The framework modules a non-GUI layer may include, as a folder of links.
set(QUARN_JUCE_BASE_INCLUDE "${CMAKE_BINARY_DIR}/juce-base")
file(MAKE_DIRECTORY "${QUARN_JUCE_BASE_INCLUDE}")
foreach(module IN LISTS QUARN_JUCE_BASE_MODULES)
    if(NOT EXISTS "${QUARN_JUCE_BASE_INCLUDE}/${module}")
        file(CREATE_LINK "${QUARN_JUCE_MODULES_DIR}/${module}" "${QUARN_JUCE_BASE_INCLUDE}/${module}" SYMBOLIC)
    endif()
endforeach()

# Makes build/layers/<name> hold links to exactly the given folders of Source/.
function(quarn_layer_include_root name visible out)
    set(root "${CMAKE_BINARY_DIR}/layers/${name}")
    file(MAKE_DIRECTORY "${root}")
    file(GLOB present LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
    foreach(entry IN LISTS present)
        if(NOT entry IN_LIST visible)
            file(REMOVE "${root}/${entry}")
        endif()
    endforeach()
    foreach(folder IN LISTS visible)
        if(NOT EXISTS "${root}/${folder}")
            file(CREATE_LINK "${PROJECT_SOURCE_DIR}/Source/${folder}" "${root}/${folder}" SYMBOLIC)
        endif()
    endforeach()
    set(${out} "${root}" PARENT_SCOPE)
endfunction()

function(quarn_layer_sources folder out)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/Source/${folder}/*.cpp"
        "${PROJECT_SOURCE_DIR}/Source/${folder}/*.h")
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(quarn_set_own_code_options target)
    target_compile_options(${target} PRIVATE ${QUARN_WARNING_FLAGS})
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Every layer the given ones use, directly or through another, the given ones included.
function(quarn_layer_closure layers out)
    set(closure "")
    set(pending ${layers})
    while(pending)
        list(POP_FRONT pending layer)
        if(NOT layer IN_LIST closure)
            get_property(added GLOBAL PROPERTY QUARN_LAYERS)
            if(NOT layer IN_LIST added)
                message(FATAL_ERROR "Layer ${layer} is used before it is added")
            endif()
            list(APPEND closure ${layer})
            get_property(used GLOBAL PROPERTY QUARN_LAYER_${layer}_USES)
            list(APPEND pending ${used})
        endif()
    endwhile()
    set(${out} ${closure} PARENT_SCOPE)
endfunction()

# quarn_add_layer(<folder> [GUI] [USES <layer>...]): the library quarn_<folder>, which sees and
# links the layers it uses (each added before it, so the graph has no cycle).
function(quarn_add_layer layer)
    cmake_parse_arguments(ARG "GUI" "" "USES" ${ARGN})
    quarn_layer_closure("${ARG_USES}" visible)
    quarn_layer_include_root(${layer} "${visible};${layer}" root)

    quarn_layer_sources(${layer} sources)
    # The platform's window seams need the window modules: they build with the views.
    if(layer STREQUAL "platform")
        list(FILTER sources EXCLUDE REGEX "/Source/platform/gui/")
    elseif(ARG_GUI)
        quarn_layer_sources(platform/gui window_sources)
        list(APPEND sources ${window_sources})
        # They include the window system's own headers, whose macros must not reach the views.
        set_source_files_properties(${window_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()

    set(target quarn_${layer})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${root}")
    quarn_set_own_code_options(${target})
    if(QUARN_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUARN_UNITY_BATCH_SIZE})
        # A class of one source may hold a file-local type of that source; within a batch
        # that is still one file's business.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    foreach(used IN LISTS ARG_USES)
        target_link_libraries(${target} PUBLIC quarn_${used})
    endforeach()

    if(ARG_GUI)
        target_link_libraries(${target} PUBLIC quarn_juce_gui)
        if(QUARN_PRECOMPILE_HEADERS)
            target_precompile_headers(${target} PRIVATE ${QUARN_PRECOMPILED_HEADERS})
        endif()
    else()
        target_include_directories(${target} PUBLIC "${QUARN_JUCE_BASE_INCLUDE}")
        target_link_libraries(${target} PUBLIC quarn_juce_base)
        if(QUARN_PRECOMPILE_HEADERS)
            get_property(first_base GLOBAL PROPERTY QUARN_BASE_PCH_TARGET)
            if(first_base)
                target_precompile_headers(${target} REUSE_FROM ${first_base})
            else()
                target_precompile_headers(${target} PRIVATE ${QUARN_BASE_PRECOMPILED_HEADERS})
                set_property(GLOBAL PROPERTY QUARN_BASE_PCH_TARGET ${target})
            endif()
        endif()
    endif()

    set_property(GLOBAL PROPERTY QUARN_LAYER_${layer}_USES ${ARG_USES})
    set_property(GLOBAL APPEND PROPERTY QUARN_LAYERS ${layer})
endfunction()

# The plug-in's shared code (juce_add_plugin's target) is the top layer, Source/plugin.
function(quarn_add_plugin_layer target)
    cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
    quarn_layer_closure("${ARG_USES}" visible)
    quarn_layer_include_root(plugin "${visible};plugin" root)
    quarn_layer_sources(plugin sources)
    target_sources(${target} PRIVATE ${sources})
    set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "${QUARN_WARNING_FLAGS}")
    target_include_directories(${target} PUBLIC "${root}")
    foreach(used IN LISTS ARG_USES)
        target_link_libraries(${target} PUBLIC quarn_${used})
    endforeach()
    target_link_libraries(${target} PUBLIC quarn_juce_gui)
endfunction()
