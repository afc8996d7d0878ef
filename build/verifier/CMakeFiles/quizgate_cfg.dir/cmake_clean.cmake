file(REMOVE_RECURSE
  "CMakeFiles/quizgate_cfg.dir/config_file.cpp.o"
  "CMakeFiles/quizgate_cfg.dir/config_file.cpp.o.d"
  "libquizgate_cfg.a"
  "libquizgate_cfg.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quizgate_cfg.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
