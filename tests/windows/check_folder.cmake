# The Windows ZIP as cpack makes it: exactly the files of the folder, text
# files with Windows line ends, and a sample VORN.INI that runs as shipped
# without starting a compiler; and cmake --install, without --strip, lays
# out the same program, stripped of the build's debugging sections.
#   cmake -DCPACK=... -DBUILD=... -DWORK=... -DVERSION=... -P check_folder.cmake
set(failures "")
function(fail text)
    set(failures "${failures}${text}\n" PARENT_SCOPE)
endfunction()

# bytes FILE VARIABLE: the bytes of FILE as <hex> each, <0d> for a CR
# (file(READ) as text would drop the CR bytes that matter here).
function(bytes name variable)
    file(READ ${name} hex HEX)
    string(REGEX REPLACE "(..)" "<\\1>" hex "${hex}")
    set(${variable} "${hex}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} -G ZIP --config ${BUILD}/CPackConfig.cmake -B ${WORK}/out
    RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
set(zip ${WORK}/out/parvane-${VERSION}-windows-x64.zip)
if(NOT status EQUAL 0 OR NOT EXISTS ${zip})
    message(FATAL_ERROR "cpack -G ZIP made no ${zip}:\n${log}")
endif()
file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK}/unpacked
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${zip} does not unpack")
endif()

set(folder ${WORK}/unpacked/parvane-${VERSION}-windows-x64)
file(GLOB_RECURSE names RELATIVE ${WORK}/unpacked ${WORK}/unpacked/*)
list(SORT names)
set(expected BIDS.TXT LICENSE.TXT README.TXT VORN.INI parvane.exe)
list(TRANSFORM expected PREPEND parvane-${VERSION}-windows-x64/)
if(NOT names STREQUAL expected)
    fail("the ZIP holds ${names} instead of ${expected}")
endif()

# ends_every_line FILE ENDING DESCRIPTION: every line of FILE ends with
# the bytes ENDING (hex, as bytes gives them), the last one too, and no
# other CR or LF stands in it.
function(ends_every_line name ending description)
    bytes(${folder}/${name} text)
    string(REPLACE "${ending}" "" rest "${text}")
    if(NOT text MATCHES "${ending}$" OR rest MATCHES "<0d>|<0a>")
        fail("${name}: not every line ends with ${description}")
        set(failures "${failures}" PARENT_SCOPE)
    endif()
endfunction()
foreach(name README.TXT LICENSE.TXT BIDS.TXT)
    ends_every_line(${name} "<0d><0a>" "CR LF")
endforeach()
ends_every_line(VORN.INI "<0d><0a><0d>" "CR LF CR")

# The sample names the sample and an example compiler, with compiling off.
file(STRINGS ${folder}/VORN.INI settings)
string(REPLACE "\r" "" settings "${settings}")
list(TRANSFORM settings PREPEND "\n")
list(JOIN settings "" settings)
foreach(line "InputFile=BIDS.TXT" "OutputFile=BIDS.ASP" "CompileYN=FALSE")
    if(NOT settings MATCHES "\n${line}(\n|$)")
        fail("VORN.INI has no line ${line}")
    endif()
endforeach()
if(NOT settings MATCHES "\nCompileFile=[A-Z]:[\\][^\n]*[.]EXE(\n|$)")
    fail("VORN.INI's CompileFile is no .EXE path")
endif()

# The README is for Windows users: filled in, with the parts they need,
# and it sends nobody to a manual page that is not there.
file(READ ${folder}/README.TXT readme)
if(NOT readme MATCHES "^PARVANE ${VERSION} FOR WINDOWS\n")
    fail("README.TXT does not begin as the Windows README of ${VERSION}")
endif()
foreach(part "parvane.exe go" "THE KEYS" "THE SETTINGS FILE" "EXIT CODES"
        "CompileFile=C:\\Program Files (x86)\\PCPLUS4\\ASP.EXE")
    string(FIND "${readme}" "${part}" at)
    if(at EQUAL -1)
        fail("README.TXT lacks \"${part}\"")
    endif()
endforeach()
if(readme MATCHES "@|parvane\\(1\\)|apt-get")
    fail("README.TXT holds a placeholder, a manual page or Debian commands")
endif()

# The installed folder's program is the ZIP's, not the build's.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/installed
    RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
    fail("cmake --install failed:\n${log}")
else()
    file(SIZE ${folder}/parvane.exe zipped)
    file(SIZE ${WORK}/installed/parvane.exe installed)
    file(SIZE ${BUILD}/parvane.exe built)
    file(SHA256 ${folder}/parvane.exe zipped_sum)
    file(SHA256 ${WORK}/installed/parvane.exe installed_sum)
    if(NOT installed_sum STREQUAL zipped_sum)
        fail("cmake --install installs a parvane.exe of ${installed} bytes, the ZIP holds one of ${zipped}")
    endif()
    if(NOT zipped LESS built)
        fail("the ZIP's parvane.exe (${zipped} bytes) is not stripped: the build's has ${built}")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
