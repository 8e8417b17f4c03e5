# Installs a build into a scratch folder and checks what arrives: exactly the
# programs, their manual pages, README and the licence; every page filled in
# (no @NAME@ left), titled with the project's version, and rendered by groff
# as man -l renders it, without a warning.
#   cmake -DBUILD_DIR=DIR -DVERSION=X.Y.Z -DPAGES=a,b -DBINDIR=bin -DMANDIR=share/man
#         -DDOCDIR=share/doc/tapetools -DGROFF=/usr/bin/groff -P check_install.cmake
string(REPLACE "," ";" PAGES "${PAGES}")
set(prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(expected ${DOCDIR}/LICENSE ${DOCDIR}/README.md)
foreach(page IN LISTS PAGES)
  list(APPEND expected ${BINDIR}/${page} ${MANDIR}/man1/${page}.1)
endforeach()
list(SORT expected)
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
  list(JOIN installed "\n  " installed_text)
  list(JOIN expected "\n  " expected_text)
  message(FATAL_ERROR "installed:\n  ${installed_text}\nexpected:\n  ${expected_text}")
endif()

foreach(page IN LISTS PAGES)
  set(path ${prefix}/${MANDIR}/man1/${page}.1)
  file(READ ${path} text)
  if(text MATCHES "@[A-Za-z_]+@")
    message(FATAL_ERROR "${path} holds the placeholder ${CMAKE_MATCH_0}")
  endif()
  string(TOUPPER ${page} title)
  if(NOT text MATCHES "^\\.TH ${title} 1 \"[0-9]+-[0-9]+-[0-9]+\" \"tapetools ${VERSION}\"")
    message(FATAL_ERROR "${path} does not begin with .TH ${title} 1 \"DATE\" \"tapetools ${VERSION}\"")
  endif()
endforeach()

if(NOT GROFF)
  message("groff is not installed: the manual pages were not rendered")
  return()
endif()
foreach(page IN LISTS PAGES)
  set(path ${prefix}/${MANDIR}/man1/${page}.1)
  execute_process(COMMAND ${GROFF} -k -man -ww -z -Tutf8 ${path}
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff on ${path} (status ${status}):\n${warnings}")
  endif()
endforeach()
file(REMOVE_RECURSE ${prefix})
