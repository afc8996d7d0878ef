// The maker's notice of header line 3, in the three parts between which
// the line changes colour. The installer's title and previews show it too.
#pragma once

extern const char *const maker_notice[3];
