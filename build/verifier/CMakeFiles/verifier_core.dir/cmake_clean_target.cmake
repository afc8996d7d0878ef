file(REMOVE_RECURSE
  "libverifier_core.a"
)
