# Makes the sample QUIZGATE.CFG from its readable source: every "^A" becomes
# the Ctrl-A byte 0x01 and every line ends in CR LF, as the installer writes
# the file. Run as: cmake -DIN=<source> -DOUT=<file> -P make_sample_config.cmake
file(READ "${IN}" text)
string(REGEX MATCHALL "\n" line_ends "${text}")
list(LENGTH line_ends line_count)
if(NOT line_count EQUAL 29)
  message(FATAL_ERROR "${IN} has ${line_count} lines; QUIZGATE.CFG has 29")
endif()
string(ASCII 1 ctrl_a)
string(REPLACE "^A" "${ctrl_a}" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
