
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/verifier/command_line.cpp" "verifier/CMakeFiles/verifier_core.dir/command_line.cpp.o" "gcc" "verifier/CMakeFiles/verifier_core.dir/command_line.cpp.o.d"
  "/work/main/verifier/gate.cpp" "verifier/CMakeFiles/verifier_core.dir/gate.cpp.o" "gcc" "verifier/CMakeFiles/verifier_core.dir/gate.cpp.o.d"
  "/work/main/verifier/header.cpp" "verifier/CMakeFiles/verifier_core.dir/header.cpp.o" "gcc" "verifier/CMakeFiles/verifier_core.dir/header.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/verifier/CMakeFiles/quizgate_cfg.dir/DependInfo.cmake"
  "/work/main/build/kit/CMakeFiles/doorkit.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
