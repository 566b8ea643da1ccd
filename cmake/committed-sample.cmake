# Writes the sample files of examples/ into OUT as the source has them
# committed. README's first command runs the program in examples/, where its
# menus rewrite VORN.INI (and a script path may name any file there); the
# tests and the packages take the sample from here instead, so that no such
# edit reaches them. Outside a git checkout (a source package, a tarball),
# or for a file git does not hold, the file is taken as it stands.
#   cmake -DSOURCE=DIR -DOUT=DIR -DFILES=a,b,c -DEXECUTABLE=c [-DGIT=git] -P committed-sample.cmake
# A file whose bytes did not change is left alone, so that its time stamp
# says when the sample last changed.
cmake_policy(VERSION 3.22)
string(REPLACE "," ";" FILES "${FILES}")
file(MAKE_DIRECTORY ${OUT})
foreach(name ${FILES})
    set(result 1)
    if(GIT)
        execute_process(COMMAND ${GIT} -C ${SOURCE} show HEAD:./examples/${name}
            OUTPUT_FILE ${OUT}/${name}.new RESULT_VARIABLE result ERROR_QUIET)
    endif()
    if(NOT result EQUAL 0)
        file(COPY_FILE ${SOURCE}/examples/${name} ${OUT}/${name}.new)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}/${name}.new ${OUT}/${name}
        COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${OUT}/${name}.new)
    if(name IN_LIST EXECUTABLE)
        file(CHMOD ${OUT}/${name} FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
            GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
        file(CHMOD ${OUT}/${name} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
endforeach()
