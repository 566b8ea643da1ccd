# The real DOS kernels the DOS tests boot in QEMU as well as DOSBox, and the
# runner that comes with them (tools/qemu-run.sh, which takes the options
# of cmake/dosbox-run.sh): FreeDOS 2042 and the Enhanced DR-DOS kernel, in
# ../shared/dos/kernels beside the source unless PARVANE_DOS_KERNELS names
# another folder. Without the folder or QEMU there are no such tests.
#   PARVANE_REAL_DOS             the kernels' names (freedos, edrdos)
#   PARVANE_REAL_DOS_<NAME>_DIST the kernel's folder, REALDOS_DIST for the runner
#   PARVANE_QEMU_RUN             the runner
# Each kernel's tests carry the label dos-<name>.
get_filename_component(_parvane_kernels ${PROJECT_SOURCE_DIR}/../shared/dos/kernels ABSOLUTE)
set(PARVANE_DOS_KERNELS ${_parvane_kernels} CACHE PATH
    "Real DOS kernels for the DOS tests, with tools/qemu-run.sh that boots them in QEMU")
find_program(PARVANE_QEMU qemu-system-i386)
set(PARVANE_QEMU_RUN ${PARVANE_DOS_KERNELS}/tools/qemu-run.sh)
set(PARVANE_REAL_DOS)
if(EXISTS ${PARVANE_QEMU_RUN} AND PARVANE_QEMU)
    foreach(kernel freedos:fd2042 edrdos:edrdos)
        string(REPLACE ":" ";" kernel ${kernel})
        list(GET kernel 0 name)
        list(GET kernel 1 folder)
        if(EXISTS ${PARVANE_DOS_KERNELS}/${folder}/KERNEL.SYS)
            list(APPEND PARVANE_REAL_DOS ${name})
            set(PARVANE_REAL_DOS_${name}_DIST ${PARVANE_DOS_KERNELS}/${folder})
        endif()
    endforeach()
endif()
if(NOT PARVANE_REAL_DOS AND NOT _parvane_kernels_said)
    message(STATUS "No real DOS kernels in ${PARVANE_DOS_KERNELS} (or no qemu-system-i386): "
        "the DOS tests run in DOSBox only")
    set(_parvane_kernels_said TRUE)
endif()
