# Empty dependencies file for verifier_core.
# This may be replaced when dependencies are built.
