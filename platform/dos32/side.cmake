# What the build does for DOS with DJGPP (32-bit protected mode): it runs
# the unit suites on a DOS C library, in DOSBox and on the real kernels;
# users get the real-mode program (platform/dos16), and this build makes
# neither it nor a package. What both DOS builds decide alike is
# platform/dos.
file(GLOB PARVANE_DOS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/*.cpp)
target_sources(parvane_platform PRIVATE ${PARVANE_DOS_SOURCES})

# DJGPP declares its DOS functions (conio.h, pc.h, io.h) only without
# __STRICT_ANSI__, which -std=c++20 defines.
set_target_properties(parvane_platform PROPERTIES CXX_EXTENSIONS ON)

# PARVANE.EXE on demand only (cmake --build --preset dos32 --target
# parvane): one stripped program, an 8.3 name as DOS spells it. The
# driver's stubify writes its .EXE as PARVANE.exe beside the linker's. When
# no DPMI host is resident, the stub loads HDPMI32.EXE from the program's
# folder, else from the PATH.
set_target_properties(parvane PROPERTIES OUTPUT_NAME PARVANE SUFFIX .EXE EXCLUDE_FROM_ALL ON)
target_link_options(parvane PRIVATE -s)
add_custom_command(TARGET parvane POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rename PARVANE.exe PARVANE.EXE
    COMMAND ${PARVANE_DJGPP_STUBEDIT} PARVANE.EXE dpmi=HDPMI32.EXE
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)

set(PARVANE_MANUAL README.TXT)

list(APPEND PARVANE_TEST_DIRS tests/dos)
