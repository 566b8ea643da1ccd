# Cross build of the MS-DOS program (32-bit protected mode, DJGPP) with
# i586-pc-msdosdjgpp-g++: the one in the prefix $PARVANE_DJGPP if that is
# set, else the one on PATH, else the one tools/install-deps.sh --dos puts
# in /opt/parvane-djgpp. The compiler's output is a DOS .EXE with the stub
# that loads the DPMI host; the tests run in DOSBox and on real DOS kernels
# in QEMU.
set(CMAKE_SYSTEM_NAME DOS)
set(CMAKE_SYSTEM_PROCESSOR i586)

set(PARVANE_DJGPP_TARGET i586-pc-msdosdjgpp)
set(_parvane_djgpp_hints)
if(DEFINED ENV{PARVANE_DJGPP})
    list(APPEND _parvane_djgpp_hints $ENV{PARVANE_DJGPP}/bin)
endif()
find_program(PARVANE_DJGPP_CXX ${PARVANE_DJGPP_TARGET}-g++
    HINTS ${_parvane_djgpp_hints}
    PATHS /opt/parvane-djgpp/bin
    NO_CMAKE_FIND_ROOT_PATH)
if(NOT PARVANE_DJGPP_CXX)
    message(FATAL_ERROR "No ${PARVANE_DJGPP_TARGET}-g++: run tools/install-deps.sh --dos, "
        "or set PARVANE_DJGPP to the toolchain's prefix")
endif()
get_filename_component(PARVANE_DJGPP_BIN ${PARVANE_DJGPP_CXX} DIRECTORY)
# The prefix, for what the DOS folder takes from it (dos/HDPMI32.EXE).
get_filename_component(PARVANE_DJGPP_PREFIX ${PARVANE_DJGPP_BIN} DIRECTORY CACHE)

set(CMAKE_CXX_COMPILER ${PARVANE_DJGPP_CXX})
set(CMAKE_C_COMPILER ${PARVANE_DJGPP_BIN}/${PARVANE_DJGPP_TARGET}-gcc)
set(CMAKE_AR ${PARVANE_DJGPP_BIN}/${PARVANE_DJGPP_TARGET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${PARVANE_DJGPP_BIN}/${PARVANE_DJGPP_TARGET}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${PARVANE_DJGPP_BIN}/${PARVANE_DJGPP_TARGET}-strip CACHE FILEPATH "")
# Sets which DPMI host a program's stub loads.
set(PARVANE_DJGPP_STUBEDIT ${PARVANE_DJGPP_BIN}/${PARVANE_DJGPP_TARGET}-stubedit CACHE FILEPATH "")
# The driver runs stubify after linking: it finds it beside itself.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-B${PARVANE_DJGPP_BIN}/")

set(CMAKE_FIND_ROOT_PATH ${PARVANE_DJGPP_PREFIX}/${PARVANE_DJGPP_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The side of platform/ this build is for.
set(PARVANE_SYSTEM dos32)
