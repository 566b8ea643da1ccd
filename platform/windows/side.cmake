# What the build does for Windows: the program with its version resource,
# the folder and its ZIP, and the tests under wine.

# The version resource: name, version and licence, as Windows shows them.
# Its numeric form has four words: 1.0 is 1,0,0,0.
set(PARVANE_VERSION_WORDS "")
foreach(part MAJOR MINOR PATCH TWEAK)
    set(word ${PROJECT_VERSION_${part}})
    if(word STREQUAL "")
        set(word 0)
    endif()
    list(APPEND PARVANE_VERSION_WORDS ${word})
endforeach()
string(REPLACE ";" "," PARVANE_VERSION_WORDS "${PARVANE_VERSION_WORDS}")
configure_file(packaging/windows/parvane.rc.in ${CMAKE_BINARY_DIR}/parvane.rc @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/parvane_version.o
    COMMAND ${CMAKE_RC_COMPILER} -O coff -i parvane.rc -o parvane_version.o
    DEPENDS ${CMAKE_BINARY_DIR}/parvane.rc
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    VERBATIM)
target_sources(parvane PRIVATE ${CMAKE_BINARY_DIR}/parvane_version.o)

set(PARVANE_MANUAL README.TXT)

# The build keeps the program's debugging sections for the tests under
# wine; cmake --install strips it, with or without --strip, so that the
# installed folder holds the program of the ZIP. strip writes the time into
# the program's header, SOURCE_DATE_EPOCH's if it is set: without one the
# time is 0, so that the ZIP and every install hold the same bytes.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} 0)
endif()")
parvane_folder(windows parvane)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME parvane-${PROJECT_VERSION}-windows-x64)
include(CPack)

list(APPEND PARVANE_TEST_DIRS tests/windows)
