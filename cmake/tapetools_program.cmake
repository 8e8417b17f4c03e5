# The build of a program folder, the same for all four: its library, a thin
# program around main.cpp, and its unit tests in the one unit_tests binary.
#
#   tapetools_program(NAME
#     SOURCES file...    the library NAME_lib (one file a line, sorted)
#     TESTS file...      unit tests, built into unit_tests when tests are on
#     LINK target...     what the library builds on, besides common and platform
#     ELSEWHERE file...  files that the folder's own lines build (one reader
#                        of several, a test that needs a library); checked,
#                        not built here
#   )
#
# Every *.cpp of the folder must be named in one of the lists: a file left
# out would silently leave its code or its tests out of the build.

# Fails configuring when a *.cpp of the current folder is in none of the
# lists given (names relative to the folder).
function(tapetools_check_listed)
  file(GLOB present CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(missing)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST ARGN)
      list(APPEND missing ${file})
    endif()
  endforeach()
  if(missing)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "${folder}/CMakeLists.txt does not list ${missing}: "
                        "add each to the list of sources or tests it belongs to")
  endif()
endfunction()

function(tapetools_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;TESTS;LINK;ELSEWHERE")
  tapetools_check_listed(main.cpp ${arg_SOURCES} ${arg_TESTS} ${arg_ELSEWHERE})

  add_library(${name}_lib STATIC ${arg_SOURCES})
  target_include_directories(${name}_lib PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_lib PUBLIC ${arg_LINK} tapetools_common tapetools_platform)

  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_lib)
  target_link_options(${name} PRIVATE ${TAPETOOLS_PROGRAM_LINK_OPTIONS})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  if(TAPETOOLS_TESTS)
    target_sources(unit_tests PRIVATE ${arg_TESTS})
    target_link_libraries(unit_tests PRIVATE ${name}_lib)
  endif()
endfunction()
