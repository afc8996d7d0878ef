# Empty dependencies file for doorkit.
# This may be replaced when dependencies are built.
