# Empty compiler generated dependencies file for quizgate_cfg.
# This may be replaced when dependencies are built.
