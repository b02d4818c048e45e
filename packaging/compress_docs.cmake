# Runs in CPack's staging tree just before the package is made, as dh_compress does for a Debian
# build: manual pages and the changelog are stored compressed (gzip -9n, so that the package is
# the same whenever it is built), the names the installed tree keeps uncompressed.
file(GLOB_RECURSE documents
     "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*.[1-9]"
     "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/ladeuhr/changelog")
foreach(document IN LISTS documents)
    execute_process(COMMAND gzip -9nf "${document}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${document} failed")
    endif()
endforeach()
