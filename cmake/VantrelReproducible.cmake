# Two builds of one commit in two folders give the same library bytes.
#
# Source paths: __FILE__ (assertions, traces) and any debug information name
# the sources from the tree's root, not from wherever it was checked out;
# also in the relative form a compiler launcher (ccache with a base folder)
# hands the compiler. Not in Debug builds (the asan preset), whose debugger
# and sanitizer reports find the sources by their whole names.
set(vantrel_prefix_maps "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
file(RELATIVE_PATH vantrel_source_from_build ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
string(REGEX REPLACE "/+$" "" vantrel_source_from_build "${vantrel_source_from_build}")
if(vantrel_source_from_build AND NOT IS_ABSOLUTE "${vantrel_source_from_build}")
  list(APPEND vantrel_prefix_maps "-ffile-prefix-map=${vantrel_source_from_build}/=")
endif()
foreach(map IN LISTS vantrel_prefix_maps)
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${map}>")
endforeach()

# The build date and time the math layer's version text shows, in the
# preprocessor's forms ("Nov 26 2008", "18:12:01", UTC): from
# SOURCE_DATE_EPOCH when it is set, else the time of the commit checked out,
# so a rebuild of a commit says the same. Outside a git checkout the
# compiler's own __DATE__ and __TIME__ stand.
function(vantrel_build_stamp source target)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    find_package(Git QUIET)
    if(NOT GIT_FOUND)
      return()
    endif()
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT epoch MATCHES "^[0-9]+$")
      return()
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
  string(TIMESTAMP month "%b" UTC)
  string(TIMESTAMP day "%d" UTC)
  string(TIMESTAMP year "%Y" UTC)
  string(TIMESTAMP time "%H:%M:%S" UTC)
  # __DATE__ pads a day below 10 with a blank.
  string(REGEX REPLACE "^0" " " day "${day}")
  set_property(SOURCE ${source} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS
               "VANTREL_BUILD_DATE=\"${month} ${day} ${year}\"" "VANTREL_BUILD_TIME=\"${time}\"")
  # The commit checked out decides the stamp: configure again when it moves.
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(git_dir AND EXISTS ${git_dir}/logs/HEAD)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
  endif()
endfunction()
