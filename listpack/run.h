// listpack's flow, once for the program and the web page: the parsed
// command line and the listing in, the tape image and the messages out.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/run_result.h"
#include "listpack/options.h"

namespace listpack {

inline constexpr char program_name[] = "listpack";

// What one conversion is asked to do: the options and operands of the
// command line and what the caller knows of its surroundings.
struct run_request {
  options chosen;
  std::vector<std::string> operands;      // title, listing, image
  std::vector<std::string> late_options;  // options after the operands, for the usage note
  std::string scanned_output;             // the output operand as scan_operands finds it
  std::string title_codeset;              // the title operand's encoding
  std::string quote_codeset;              // lines quoted in messages; empty: the listing's
  bool output_on_terminal = false;        // the image would go to a terminal
};

// Opens the listing, which the caller keeps open until the run returns;
// throws conversion_error when it cannot.
using listing_opener = std::function<std::FILE*()>;

// Converts the listing that `open` gives. Messages go to standard output,
// or to standard error when the image goes to standard output; warnings and
// notes always to standard error.
diagnostics::run_result run(const run_request& request, const listing_opener& open);

// A command line whose options cannot be taken (an encoding that cannot be
// opened); `output` is the output operand as scanned.
diagnostics::run_result refused(const std::string& message, const std::string& output);

}  // namespace listpack
