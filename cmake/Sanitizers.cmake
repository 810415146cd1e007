# Applied to every target, JUCE included, so that instrumented and plain code never mix.
if(QUARN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QUARN_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()
    # Coverage for libFuzzer everywhere; the fuzz programs themselves link its driver.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(QUARN_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(QUARN_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT QUARN_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QUARN_SANITIZE must be empty, 'address' or 'thread'")
endif()
