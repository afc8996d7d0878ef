file(REMOVE_RECURSE
  "libquizgate_cfg.a"
)
