file(REMOVE_RECURSE
  "libdoorkit.a"
)
