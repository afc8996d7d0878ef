file(REMOVE_RECURSE
  "../quizgate"
  "../quizgate.pdb"
  "CMakeFiles/quizgate.dir/main.cpp.o"
  "CMakeFiles/quizgate.dir/main.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quizgate.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
