// The door kit's C++ face: a door includes this one header. The kit is in
// wings, each with a header of its own:
//   context.h  the door context: the caller, the node, the board
//   caller.h   the caller's side: output, keys, prompts, the line editor
//   host.h     the host's side: drop files, shared files, nodes, messages
//   start.h    start-up, the command line, errors, the way out
//   platform.h the platform layer under both sides
// Everything is in namespace doorkit; doors written in C include
// <doorkit/doorkit.h> instead.
#pragma once

#include "caller.h"
#include "context.h"
#include "fixed_text.h"
#include "host.h"
#include "start.h"
