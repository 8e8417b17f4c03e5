# Run by CPack on its staging folder before it packs: a Debian package keeps
# its manual pages gzipped (without a name or time stamp inside, so the same
# sources give the same package) and its licence as the copyright file.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(GLOB pages ${root}/share/man/man*/*.[1-9])
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9 -n -f ${page} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()

set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
if(EXISTS ${doc}/LICENSE)
  file(RENAME ${doc}/LICENSE ${doc}/copyright)
endif()
