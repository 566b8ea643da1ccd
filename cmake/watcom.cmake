# Cross build of the real-mode MS-DOS program (16-bit, 8086 code) with Open
# Watcom v2: wcl and wlink from the prefix $PARVANE_WATCOM if that is set,
# else the one tools/install-deps.sh --dos puts in /opt/parvane-watcom. The
# tools find their headers, libraries and linker setup through WATCOM,
# which the build's commands are given (CMAKE_<LANG>_COMPILER_LAUNCHER,
# CMAKE_<LANG>_LINKER_LAUNCHER). The tests run in DOSBox, on real DOS
# kernels in QEMU and on an 8088 simulator.
set(CMAKE_SYSTEM_NAME DOS)
set(CMAKE_SYSTEM_PROCESSOR I86)

set(_parvane_watcom_hints)
if(DEFINED ENV{PARVANE_WATCOM})
    list(APPEND _parvane_watcom_hints $ENV{PARVANE_WATCOM}/binl64)
endif()
find_program(PARVANE_WATCOM_WCL wcl
    HINTS ${_parvane_watcom_hints}
    PATHS /opt/parvane-watcom/binl64
    NO_DEFAULT_PATH)
if(NOT PARVANE_WATCOM_WCL)
    message(FATAL_ERROR "No Open Watcom wcl: run tools/install-deps.sh --dos, "
        "or set PARVANE_WATCOM to the toolchain's prefix")
endif()
get_filename_component(PARVANE_WATCOM_BIN ${PARVANE_WATCOM_WCL} DIRECTORY)
get_filename_component(PARVANE_WATCOM_PREFIX ${PARVANE_WATCOM_BIN} DIRECTORY CACHE)

# The compiler's own test runs, at configure time, see the prefix too.
set(ENV{WATCOM} ${PARVANE_WATCOM_PREFIX})
set(ENV{INCLUDE} ${PARVANE_WATCOM_PREFIX}/h)
if(NOT "$ENV{PATH}" MATCHES "^${PARVANE_WATCOM_BIN}:")
    set(ENV{PATH} "${PARVANE_WATCOM_BIN}:$ENV{PATH}")
endif()
# wcl runs wpp and wlink from PATH.
set(_parvane_watcom_env ${CMAKE_COMMAND} -E env WATCOM=${PARVANE_WATCOM_PREFIX}
    INCLUDE=${PARVANE_WATCOM_PREFIX}/h "PATH=${PARVANE_WATCOM_BIN}:$ENV{PATH}")
set(CMAKE_C_COMPILER_LAUNCHER ${_parvane_watcom_env})
set(CMAKE_CXX_COMPILER_LAUNCHER ${_parvane_watcom_env})
set(CMAKE_C_LINKER_LAUNCHER ${_parvane_watcom_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${_parvane_watcom_env})

set(CMAKE_C_COMPILER ${PARVANE_WATCOM_BIN}/wcl)
set(CMAKE_CXX_COMPILER ${PARVANE_WATCOM_BIN}/wcl)
set(CMAKE_LINKER ${PARVANE_WATCOM_BIN}/wlink CACHE FILEPATH "")
set(CMAKE_AR ${PARVANE_WATCOM_BIN}/wlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH ${PARVANE_WATCOM_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The side of platform/ this build is for.
set(PARVANE_SYSTEM dos16)
