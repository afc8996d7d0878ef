// Messages between nodes and to users.
#include "door.h"

// The send-message dialog is not built yet: the hot key shows nothing
// between its two line feeds.
void send_message_dialog() {}
