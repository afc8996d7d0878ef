// Node records and the list of who is on line.
#include "door.h"

// The node list is not built yet: the hot key shows nothing between its
// two line feeds.
void list_nodes(int) {}
