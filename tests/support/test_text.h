// Text as the tests compare it: what the caller receives, and how often a
// part of it stands there.
#pragma once

#include <cstddef>
#include <string>

// Every line feed sent as CR LF, also after a CR: text as the caller
// receives it from the kit's writer.
std::string wire(const std::string &text);

// `text` `times` times over.
std::string repeated(const std::string &text, int times);

// How many times `part` stands in `text`, counted from the left, each
// after the end of the one before.
std::size_t count_of(const std::string &text, const std::string &part);

// QUIZGATE.LOG with the date and time of each call line ("    Call: ...")
// shown as "<time>", for logs written at any moment.
std::string masked_log(const std::string &log);
// A call line as masked_log shows it.
std::string call_line(int node, unsigned user);
