# doorkit_add_screen_test: a test that runs a door on a board made by
# doorkit-board, under doorkit-screen, and compares the caller's final screen
# with an expected file.
#
#   doorkit_add_screen_test(<name>
#       COMMAND <door> [<arg>...]     the door; {node} and {dropfile} in its
#                                     arguments stand for node 1's directory
#                                     and drop file; with neither, the node
#                                     directory is the last argument
#       [KEYS <text>...]              each one --keys of doorkit-screen
#       [SCREEN_OPTIONS <option>...]  more of doorkit-screen's options, before
#                                     the keys (--rows, --utf8, --wait...)
#       [EXPECT <file>]               the expected screen (relative to this
#                                     directory); without it only the exit
#                                     code is checked
#       [EXIT <code>]                 the door's expected exit code (default 0)
#       [BOARD <format>]              doorkit-board's --format (default xtrn)
#       [BOARD_OPTIONS <option>...]   more of doorkit-board's options
#       [FILES <file>...]             the door's own files (relative to this
#                                     directory), copied into the board's
#                                     door/ directory before it runs
#       [CLOCK <seconds>])            the kit's clock stopped at that many
#                                     seconds since 1970 (DOORKIT_TEST_CLOCK):
#                                     time left and the kit's dates stand still
#
# The door runs in the board's door/ directory. The screen it left is kept
# as <name>.screen in the build directory, to copy as the expected file.
# DOORKIT_BOARD_PROGRAM and DOORKIT_SCREEN_PROGRAM name the two tools.

set(DOORKIT_SCREEN_TEST_RUNNER ${CMAKE_CURRENT_LIST_DIR}/DoorKitScreenTestRun.cmake)

# A bracket argument holding `text` as it is, whatever it contains.
function(_doorkit_bracketed text out)
  set(equals "=")
  while(text MATCHES "\\]${equals}\\]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

function(_doorkit_set_line name out)
  set(line "set(${name}")
  foreach(item IN LISTS ARGN)
    _doorkit_bracketed("${item}" quoted)
    string(APPEND line " ${quoted}")
  endforeach()
  set(${out} "${line})\n" PARENT_SCOPE)
endfunction()

function(doorkit_add_screen_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPECT;EXIT;BOARD;CLOCK" "COMMAND;KEYS;SCREEN_OPTIONS;BOARD_OPTIONS;FILES")
  if(NOT arg_COMMAND)
    message(FATAL_ERROR "doorkit_add_screen_test(${name}): COMMAND is missing")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "doorkit_add_screen_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  foreach(tool DOORKIT_BOARD_PROGRAM DOORKIT_SCREEN_PROGRAM)
    if(NOT ${tool})
      message(WARNING "doorkit_add_screen_test(${name}) is left out: ${tool} names no program "
                      "(doorkit-screen is installed with the kit only where libvterm was found)")
      return()
    endif()
  endforeach()
  if(NOT DEFINED arg_EXIT)
    set(arg_EXIT 0)
  endif()
  if(NOT arg_BOARD)
    set(arg_BOARD xtrn)
  endif()
  set(expect "")
  if(arg_EXPECT)
    get_filename_component(expect "${arg_EXPECT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(DEFINED arg_CLOCK AND NOT arg_CLOCK MATCHES "^[0-9]+$")
    message(FATAL_ERROR "doorkit_add_screen_test(${name}): CLOCK ${arg_CLOCK} is not a number of seconds")
  endif()
  set(files "")
  foreach(file IN LISTS arg_FILES)
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND files "${file}")
  endforeach()
  list(POP_FRONT arg_COMMAND door)
  if(TARGET ${door})
    set(door "$<TARGET_FILE:${door}>")
  endif()

  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  set(content "")
  foreach(var IN ITEMS door work expect files)
    _doorkit_set_line(screen_test_${var} line "${${var}}")
    string(APPEND content "${line}")
  endforeach()
  _doorkit_set_line(screen_test_exit line "${arg_EXIT}")
  string(APPEND content "${line}")
  _doorkit_set_line(screen_test_clock line "${arg_CLOCK}")
  string(APPEND content "${line}")
  _doorkit_set_line(screen_test_board_program line "${DOORKIT_BOARD_PROGRAM}")
  string(APPEND content "${line}")
  _doorkit_set_line(screen_test_screen_program line "${DOORKIT_SCREEN_PROGRAM}")
  string(APPEND content "${line}")
  _doorkit_set_line(screen_test_board_options line --format ${arg_BOARD} ${arg_BOARD_OPTIONS})
  string(APPEND content "${line}")
  set(screen_options ${arg_SCREEN_OPTIONS})
  foreach(keys IN LISTS arg_KEYS)
    list(APPEND screen_options --keys "${keys}")
  endforeach()
  _doorkit_set_line(screen_test_screen_options line ${screen_options})
  string(APPEND content "${line}")
  _doorkit_set_line(screen_test_args line ${arg_COMMAND})
  string(APPEND content "${line}")

  set(settings "${CMAKE_CURRENT_BINARY_DIR}/${name}-$<CONFIG>.screen-test.cmake")
  file(GENERATE OUTPUT "${settings}" CONTENT "${content}")
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} "-DDOORKIT_SCREEN_TEST=${settings}" -P "${DOORKIT_SCREEN_TEST_RUNNER}")
endfunction()
