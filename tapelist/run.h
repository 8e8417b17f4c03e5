// tapelist's flow, once for the program and the web page: the parsed
// command line and the image's bytes in, the listing (or the summary, or the
// title) and the messages out.
#pragma once

#include <functional>
#include <string>

#include "common/run_result.h"
#include "tapelist/command_line.h"

namespace tapelist {

inline constexpr char program_name[] = "tapelist";

// Gives the image's bytes (at most image_read_limit of them); may throw
// conversion_error, which ends the run with its message.
using image_source = std::function<std::string()>;

// Runs the request of `settings` on the image that `read` gives, named
// `settings.image` in messages. Help and version are text on standard
// output; a usage request is the usage text, with a note for an option after
// the operands.
diagnostics::run_result run(const options& settings, const image_source& read);

// A failure of the command line itself (an encoding that cannot be opened).
diagnostics::run_result refused(const std::string& message);

}  // namespace tapelist
