# What the build does for POSIX: the program as a system installs it, with
# its manual page, and the native tests.

# The C++ runtime is linked into the program: loading and relocating the
# shared libstdc++ costs about 1 ms at every start, a third of a batch run
# of a small bid sheet. Not under the sanitizers, whose own new and delete a
# linked-in runtime would hide. The Debian package links the shared one,
# which the system keeps up to date.
option(PARVANE_STATIC_RUNTIME "Link the C++ runtime into the POSIX program" ON)
if(PARVANE_STATIC_RUNTIME AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
        AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_link_options(parvane PRIVATE -static-libstdc++ -static-libgcc)
endif()

set(PARVANE_MANUAL "parvane(1)")

# As a Debian system lays a program out: the manual page, the changelog and
# the README compressed (without a time stamp, so that a rebuild is the same
# file), the copyright file, and the sample among the documents. debian/
# packages the same files with Debian's tools.
find_program(PARVANE_GZIP gzip REQUIRED)
foreach(source parvane.1 debian/changelog README.md)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${name}
        COMMAND ${PARVANE_GZIP} -9nf ${name}
        DEPENDS ${source}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        VERBATIM)
    list(APPEND PARVANE_COMPRESSED ${CMAKE_BINARY_DIR}/${name}.gz)
endforeach()
add_custom_target(compressed_documents ALL DEPENDS ${PARVANE_COMPRESSED})

install(TARGETS parvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/parvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz ${CMAKE_BINARY_DIR}/README.md.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PARVANE_SAMPLE}/BIDS.TXT ${PARVANE_SAMPLE}/VORN.INI
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS ${PARVANE_SAMPLE}/aspcomp.sh DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

list(APPEND PARVANE_TEST_DIRS tests)
