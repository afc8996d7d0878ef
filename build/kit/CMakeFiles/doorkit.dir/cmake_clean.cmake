file(REMOVE_RECURSE
  "CMakeFiles/doorkit.dir/dropfile.cpp.o"
  "CMakeFiles/doorkit.dir/dropfile.cpp.o.d"
  "CMakeFiles/doorkit.dir/files.cpp.o"
  "CMakeFiles/doorkit.dir/files.cpp.o.d"
  "CMakeFiles/doorkit.dir/keys.cpp.o"
  "CMakeFiles/doorkit.dir/keys.cpp.o.d"
  "CMakeFiles/doorkit.dir/output.cpp.o"
  "CMakeFiles/doorkit.dir/output.cpp.o.d"
  "CMakeFiles/doorkit.dir/platform.cpp.o"
  "CMakeFiles/doorkit.dir/platform.cpp.o.d"
  "CMakeFiles/doorkit.dir/platform_posix.cpp.o"
  "CMakeFiles/doorkit.dir/platform_posix.cpp.o.d"
  "CMakeFiles/doorkit.dir/timing.cpp.o"
  "CMakeFiles/doorkit.dir/timing.cpp.o.d"
  "libdoorkit.a"
  "libdoorkit.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/doorkit.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
