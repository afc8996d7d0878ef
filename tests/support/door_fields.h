// The door context's fields that the drop-file readers fill, read back by
// name as text, so that a table of cases can say what each one must hold.
#pragma once

#include <map>
#include <string>

// Field name -> the text it must hold.
using field_checks = std::map<std::string, std::string>;

// The field's value as text, or "<no such field NAME>".
std::string door_field(const std::string &name);
