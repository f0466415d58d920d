# Writes the header of the shipped programs' version resource (res/version.rc): the project's
# version from VERSION with the build number as its fourth part, and the commit the sources are
# from. Run at every build (cmake -P), so that a new commit is in the next build; the header is
# rewritten only when it changes, so that nothing is rebuilt for nothing.
#   cmake -DSOURCE_DIR=... -DOUTPUT=.../ProgramVersion.h -DBUILD_NUMBER=N [-DREVISION=TEXT] -P write-version.cmake
# The commit is git's HEAD of this project's own clone, "-modified" added when a tracked file
# differs from it (such a build cannot be made again from the commit); REVISION when given (a
# build from an archive of the sources, whose maker knows the commit); otherwise "unknown".
cmake_minimum_required(VERSION 3.21)

file(STRINGS "${SOURCE_DIR}/VERSION" version LIMIT_COUNT 1)
if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VERSION holds \"${version}\": it must be MAJOR.MINOR.PATCH, such as 1.2.0.")
endif()
set(parts ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${BUILD_NUMBER})
if(NOT BUILD_NUMBER MATCHES "^[0-9]+$")
  message(FATAL_ERROR "The build number is \"${BUILD_NUMBER}\": it must be a number from 0 to 65535.")
endif()
foreach(part IN LISTS parts)
  # Each part of a Windows version is 16 bits wide.
  if(part GREATER 65535)
    message(FATAL_ERROR "The version ${version}.${BUILD_NUMBER} has a part above 65535.")
  endif()
endforeach()
list(JOIN parts "," numbers)
list(JOIN parts "." text)

if(REVISION)
  if(NOT REVISION MATCHES "^[0-9A-Za-z._+-]+$")
    message(FATAL_ERROR "The revision \"${REVISION}\" must be letters, digits and . _ + - only.")
  endif()
  set(revision "${REVISION}")
else()
  set(revision unknown)
  find_program(GIT git)
  if(GIT)
    # Only this project's own clone counts: sources unpacked inside another repository are not
    # that repository's commit.
    execute_process(COMMAND "${GIT}" rev-parse --show-toplevel WORKING_DIRECTORY "${SOURCE_DIR}"
      OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${SOURCE_DIR}" source)
    endif()
    if(NOT failed AND top STREQUAL source)
      execute_process(COMMAND "${GIT}" rev-parse --verify HEAD WORKING_DIRECTORY "${SOURCE_DIR}"
        OUTPUT_VARIABLE commit RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      # --no-optional-locks: a build only reads the clone, as a second one may at the same time.
      execute_process(COMMAND "${GIT}" --no-optional-locks status --porcelain --untracked-files=no
        WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE changes RESULT_VARIABLE status_failed ERROR_QUIET)
      if(NOT failed AND NOT status_failed)
        set(revision "${commit}")
        if(changes)
          string(APPEND revision "-modified")
        endif()
      endif()
    endif()
  endif()
endif()

file(WRITE "${OUTPUT}.new" "#define PROGRAM_VERSION_NUMBERS ${numbers}
#define PROGRAM_VERSION_TEXT \"${text}\"
#define PROGRAM_SOURCE_REVISION \"${revision}\"
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
