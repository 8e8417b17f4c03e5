// The summary that --info prints in place of the listing.
#pragma once

#include <string>

#include "tapelist/image.h"
#include "tapelist/name_text.h"

namespace tapelist {

// Attribute, name field as text (in the encoding of `names`) and hex, size
// field and the real length of the data block, and for a BASIC program the
// number of intact lines, the first and last line number and whether the
// numbers ascend.
std::string info_text(const tape_contents& contents, name_reader& names);

}  // namespace tapelist
