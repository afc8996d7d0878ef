// Text as the caller receives it from the kit's writer.
#pragma once

#include <string>

// Every line feed sent as CR LF, also after a CR.
std::string wire(const std::string &text);
