# Runs one screen test of doorkit_add_screen_test (cmake -P, with
# -DDOORKIT_SCREEN_TEST=<its settings file>): makes the board, runs the door
# under doorkit-screen, checks the exit code and compares the screen.
include("${DOORKIT_SCREEN_TEST}")

set(board "${screen_test_work}/board")
file(REMOVE_RECURSE "${board}")
execute_process(COMMAND ${screen_test_board_program} ${board} ${screen_test_board_options}
                OUTPUT_VARIABLE made ERROR_VARIABLE made_error RESULT_VARIABLE made_code)
# doorkit-board prints: cd <door directory> && DOOR --dropfile <drop file>
if(NOT made_code EQUAL 0 OR NOT made MATCHES "^cd (.*) && DOOR --dropfile ([^\n]*)")
  message(FATAL_ERROR "doorkit-board did not make the board (${made_code}): ${made_error}${made}")
endif()
set(door_dir "${CMAKE_MATCH_1}")
set(dropfile "${CMAKE_MATCH_2}")
get_filename_component(node_dir "${dropfile}" DIRECTORY)
foreach(file IN LISTS screen_test_files)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "The door's file ${file} is not there.")
  endif()
  file(COPY "${file}" DESTINATION "${door_dir}")
endforeach()
set(environment "")
if(NOT screen_test_clock STREQUAL "")
  set(environment ${CMAKE_COMMAND} -E env DOORKIT_TEST_CLOCK=${screen_test_clock})
endif()

set(args "")
set(named FALSE)
foreach(arg IN LISTS screen_test_args)
  if(arg MATCHES "{node}|{dropfile}")
    set(named TRUE)
  endif()
  string(REPLACE "{node}" "${node_dir}" arg "${arg}")
  string(REPLACE "{dropfile}" "${dropfile}" arg "${arg}")
  list(APPEND args "${arg}")
endforeach()
if(NOT named)
  list(APPEND args "${node_dir}")
endif()

execute_process(COMMAND ${environment} ${screen_test_screen_program} ${screen_test_screen_options} -- ${screen_test_door} ${args}
                WORKING_DIRECTORY "${door_dir}"
                OUTPUT_VARIABLE screen ERROR_VARIABLE screen_error RESULT_VARIABLE code)
set(kept "${screen_test_work}.screen")
file(WRITE "${kept}" "${screen}")

# The screen and the difference go out as they are; FATAL_ERROR's text is
# reflowed.
if(NOT code STREQUAL screen_test_exit)
  message(NOTICE "${screen_error}The screen, kept in ${kept}:\n${screen}")
  message(FATAL_ERROR "The door ended with ${code}, not ${screen_test_exit}.")
endif()
if(screen_test_expect AND NOT EXISTS "${screen_test_expect}")
  message(NOTICE "The screen, kept in ${kept}:\n${screen}"
                 "To take it as expected: cp ${kept} ${screen_test_expect}")
  message(FATAL_ERROR "There is no expected screen ${screen_test_expect}.")
endif()
if(screen_test_expect)
  file(READ "${screen_test_expect}" expected)
  if(NOT screen STREQUAL expected)
    # diff -u exits 1 for a difference; without it, or when it fails, both screens.
    set(diff_code 2)
    find_program(diff_program diff)
    if(diff_program)
      execute_process(COMMAND ${diff_program} -u --label "${screen_test_expect}" --label "${kept}"
                              "${screen_test_expect}" "${kept}"
                      OUTPUT_VARIABLE difference RESULT_VARIABLE diff_code ERROR_QUIET)
    endif()
    if(NOT diff_code EQUAL 1)
      set(difference "Expected:\n${expected}Seen:\n${screen}")
    endif()
    message(NOTICE "${difference}To take the new screen as expected: cp ${kept} ${screen_test_expect}")
    message(FATAL_ERROR "The screen is not the expected ${screen_test_expect}.")
  endif()
endif()
