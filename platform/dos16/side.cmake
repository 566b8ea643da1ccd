# What the build does for real-mode DOS: the options of the 16-bit
# compiler, PARVANE.EXE, the folder and the package DOS users get, and the
# tests in DOSBox, on the real kernels and on the 8088 simulator. What both
# DOS builds decide alike is platform/dos.
file(GLOB PARVANE_DOS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/*.cpp)
target_sources(parvane_platform PRIVATE ${PARVANE_DOS_SOURCES})

# The real-mode program, for any PC from the 8088 on: 8086 code, the medium
# memory model (code in as many segments as it takes; data, stack and heap
# in one of 64 KB, so that every data pointer is near), every warning an
# error, no exceptions, and the extras of C++11 the compiler takes
# (nullptr, static_assert, long long). The interrupt handlers run on the
# stack of whoever interrupted, not the program's (-zu).
foreach(target parvane_platform parvane_program)
    target_compile_options(${target} PUBLIC -mm -0 -za0x -wx -we -xd)
    # The C++ standard is the compiler's own (see docs/portable-cpp.md).
    set_target_properties(${target} PROPERTIES CXX_STANDARD_REQUIRED OFF CXX_STANDARD 98)
endforeach()
set_source_files_properties(platform/dos16/handlers.cpp PROPERTIES COMPILE_OPTIONS -zu)

# PARVANE.EXE, an 8.3 name as DOS spells it, with no debugging information;
# the stack in the data segment beside the static data, the heap (the
# streams) above it; functions no call reaches left out. The stack's bytes:
# the deepest call, a line on standard error (whose escaping and wrapping
# take 7 KB of buffers), uses 7.4 KB of it.
set(PARVANE_DOS16_STACK 12288)
set_target_properties(parvane PROPERTIES OUTPUT_NAME PARVANE SUFFIX .EXE
    CXX_STANDARD_REQUIRED OFF CXX_STANDARD 98
    LINK_FLAGS "option stack=${PARVANE_DOS16_STACK} option eliminate")

set(PARVANE_MANUAL README.TXT)

# What DOS users get, said once: the target whose PARVANE.EXE ships,
# what must lie beside it or on the PATH for it to run (nothing: the
# real-mode program needs no DPMI host), the documents that come with
# that, and the systems the package's description names. 8.3 names
# only.
set(PARVANE_DOS_PROGRAM parvane)
set(PARVANE_DOS_RUNTIME)
set(PARVANE_DOS_RUNTIME_DOCUMENTS)
set(PARVANE_DOS_PLATFORMS "DOS, FreeDOS (any PC, 8088 or later)")

# The folder, everything side by side: cmake --install build-dos --prefix PARVANE.
parvane_folder(dos ${PARVANE_DOS_PROGRAM})
if(PARVANE_DOS_RUNTIME)
    install(FILES ${PARVANE_DOS_RUNTIME} ${PARVANE_DOS_RUNTIME_DOCUMENTS} DESTINATION .)
endif()

# The package, PARVANE.ZIP, as FreeDOS's package manager installs it
# under %DOSDIR%: APPINFO\PARVANE.LSM, the program under BIN\, the
# documents and the sample under DOC\PARVANE\, the source of the
# commit under SOURCE\PARVANE\. Made anew at every build, as the
# commit may have changed; the same commit gives the same bytes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(PARVANE_DOS_PACKAGE ${CMAKE_BINARY_DIR}/PARVANE.ZIP)
set(PARVANE_DOS_PACKAGE_COMMAND ${Python3_EXECUTABLE}
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/dos/package.py
    --source ${CMAKE_CURRENT_SOURCE_DIR} --git ${PARVANE_GIT}
    --version ${PROJECT_VERSION} --changelog ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog
    --lsm ${CMAKE_CURRENT_SOURCE_DIR}/packaging/dos/PARVANE.LSM
    --description ${CPACK_PACKAGE_DESCRIPTION_SUMMARY} --platforms ${PARVANE_DOS_PLATFORMS}
    --bin $<TARGET_FILE:${PARVANE_DOS_PROGRAM}> ${PARVANE_DOS_RUNTIME}
    --doc ${PARVANE_FOLDER_DOCUMENTS} ${PARVANE_DOS_RUNTIME_DOCUMENTS})
# Its source archive comes from git: outside a git checkout there is none.
set(checkout 1)
if(PARVANE_GIT)
    execute_process(COMMAND ${PARVANE_GIT} -C ${CMAKE_CURRENT_SOURCE_DIR} rev-parse HEAD
        RESULT_VARIABLE checkout OUTPUT_QUIET ERROR_QUIET)
endif()
if(checkout EQUAL 0)
    add_custom_target(dos_package ALL
        COMMAND ${PARVANE_DOS_PACKAGE_COMMAND} --out ${PARVANE_DOS_PACKAGE}
        DEPENDS ${PARVANE_DOS_PROGRAM} sample
        VERBATIM)
else()
    message(STATUS "No git checkout: no DOS package, whose source archive git makes")
endif()

# The real-mode PARVANE.EXE end to end, in DOSBox, on the real kernels and
# on the 8088 simulator, and the package.
list(APPEND PARVANE_TEST_DIRS tests/dos/e2e tests/dos/package)
