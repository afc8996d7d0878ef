# Empty dependencies file for quizgate.
# This may be replaced when dependencies are built.
