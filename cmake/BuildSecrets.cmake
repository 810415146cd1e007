# Keys the program shares with its peers and its own stored files. Each is a build setting
# whose default is the same everywhere (every build that is to read another's files or speak
# to the same service must share it). They reach the code only as masked bytes in one
# generated header, never as literals in the source; the mask must match BuildSecrets.cpp.

set(QUARN_MAP_FILE_KEY "Tn4q8ZrW2xKv6PbJ0mYcH5sLd9FgU3eAt7RwQ1kX" CACHE STRING
    "Key of map files: 40 printable ASCII characters, the same in every build that shares maps")
set(QUARN_SERVICE_KEY "7241-9038-5516-2087" CACHE STRING "Key the login requests send to the web service")
set(QUARN_NOTIFICATIONS_API_KEY "Qn7Tk2Rw9Lm4Xv8B" CACHE STRING
    "Key of the notifications service: 16 letters and digits")
set(QUARN_STRING_CONSTANT_KEY "583120479" CACHE STRING
    "Key of the program's enciphered texts (Source/data/TextConstants.h holds them under it): nine digits")
set(QUARN_RESULTS_CONTAINER_KEY "730418265" CACHE STRING "Key of first-generation map result files: nine digits")

function(quarn_check_secret name pattern description)
    if(NOT "${${name}}" MATCHES "${pattern}")
        message(FATAL_ERROR "${name} must be ${description}")
    endif()
endfunction()
quarn_check_secret(QUARN_MAP_FILE_KEY "^[!-~]+$" "printable ASCII without spaces")
string(LENGTH "${QUARN_MAP_FILE_KEY}" quarn_map_file_key_length)
if(NOT quarn_map_file_key_length EQUAL 40)
    message(FATAL_ERROR "QUARN_MAP_FILE_KEY must be 40 characters long")
endif()
quarn_check_secret(QUARN_SERVICE_KEY "^[!-~]+$" "printable ASCII without spaces")
quarn_check_secret(QUARN_NOTIFICATIONS_API_KEY "^[A-Za-z0-9]+$" "letters and digits")
quarn_check_secret(QUARN_STRING_CONSTANT_KEY "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$" "nine digits")
quarn_check_secret(QUARN_RESULTS_CONTAINER_KEY "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$" "nine digits")

function(quarn_masked_bytes text out)
    string(LENGTH "${text}" length)
    math(EXPR last "${length} - 1")
    set(bytes "")
    foreach(index RANGE ${last})
        string(SUBSTRING "${text}" ${index} 1 character)
        string(HEX "${character}" code)
        math(EXPR masked "0x${code} ^ ((${index} * 73 + 41) % 256)" OUTPUT_FORMAT HEXADECIMAL)
        string(APPEND bytes "${masked}, ")
    endforeach()
    set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

set(quarn_secrets_header "#pragma once\n// Generated from the build's key settings.\n")
foreach(secret MAP_FILE_KEY SERVICE_KEY NOTIFICATIONS_API_KEY STRING_CONSTANT_KEY RESULTS_CONTAINER_KEY)
    quarn_masked_bytes("${QUARN_${secret}}" masked)
    string(TOLOWER "${secret}" lower)
    string(APPEND quarn_secrets_header "constexpr unsigned char ${lower}_masked[] { ${masked}};\n")
endforeach()
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/BuildSecretBytes.h" CONTENT "${quarn_secrets_header}")
