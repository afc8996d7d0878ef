# Makes the installer's values for a new QUIZGATE.CFG from the sample's
# readable source: one C string literal a line, "^A" as the Ctrl-A byte.
# Run as: cmake -DIN=<source> -DOUT=<file> -P make_sample_source.cmake
file(READ "${IN}" text)
string(REGEX MATCHALL "\n" line_ends "${text}")
list(LENGTH line_ends line_count)
if(NOT line_count EQUAL 29 OR NOT text MATCHES "\n$")
  message(FATAL_ERROR "${IN} has ${line_count} lines; QUIZGATE.CFG has 29")
endif()
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
string(REPLACE "^A" "\\001" text "${text}")
string(REGEX REPLACE "\n$" "" text "${text}")
string(REPLACE "\n" "\",\n\"" text "${text}")
file(WRITE "${OUT}" "// Made from QUIZGATE.CFG.in when building: the sample's 29 lines.\n\"${text}\",\n")
