
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/kit/dropfile.cpp" "kit/CMakeFiles/doorkit.dir/dropfile.cpp.o" "gcc" "kit/CMakeFiles/doorkit.dir/dropfile.cpp.o.d"
  "/work/main/kit/files.cpp" "kit/CMakeFiles/doorkit.dir/files.cpp.o" "gcc" "kit/CMakeFiles/doorkit.dir/files.cpp.o.d"
  "/work/main/kit/keys.cpp" "kit/CMakeFiles/doorkit.dir/keys.cpp.o" "gcc" "kit/CMakeFiles/doorkit.dir/keys.cpp.o.d"
  "/work/main/kit/output.cpp" "kit/CMakeFiles/doorkit.dir/output.cpp.o" "gcc" "kit/CMakeFiles/doorkit.dir/output.cpp.o.d"
  "/work/main/kit/platform.cpp" "kit/CMakeFiles/doorkit.dir/platform.cpp.o" "gcc" "kit/CMakeFiles/doorkit.dir/platform.cpp.o.d"
  "/work/main/kit/platform_posix.cpp" "kit/CMakeFiles/doorkit.dir/platform_posix.cpp.o" "gcc" "kit/CMakeFiles/doorkit.dir/platform_posix.cpp.o.d"
  "/work/main/kit/timing.cpp" "kit/CMakeFiles/doorkit.dir/timing.cpp.o" "gcc" "kit/CMakeFiles/doorkit.dir/timing.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
