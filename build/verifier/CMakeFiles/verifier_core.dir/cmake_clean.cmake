file(REMOVE_RECURSE
  "CMakeFiles/verifier_core.dir/command_line.cpp.o"
  "CMakeFiles/verifier_core.dir/command_line.cpp.o.d"
  "CMakeFiles/verifier_core.dir/gate.cpp.o"
  "CMakeFiles/verifier_core.dir/gate.cpp.o.d"
  "CMakeFiles/verifier_core.dir/header.cpp.o"
  "CMakeFiles/verifier_core.dir/header.cpp.o.d"
  "libverifier_core.a"
  "libverifier_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/verifier_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
