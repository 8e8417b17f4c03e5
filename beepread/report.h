// What a decoding comes to: the images to write, under which names, and the
// lines for standard error (the -v report, warnings, notes and failures).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "beepread/decoder.h"
#include "common/run_result.h"
#include "beepread/options.h"

namespace tapelist {
class name_reader;
}

namespace beepread {

struct image {
  std::string path;
  std::vector<std::uint8_t> bytes;
  bool verified = true;  // false for an image written by --force
};

struct outcome {
  std::vector<std::string> report;  // -v lines, each ending in a newline
  diagnostics::warning_list warnings;
  std::vector<diagnostics::message> messages;  // notes and failures, in order
  std::vector<std::string> closing_notes;      // once the images are written
  std::vector<image> images;
  std::optional<image> picture;  // --report: the picture of the tape, failed or not
  bool failed = false;
};

struct recording_facts {
  double sampling_rate = 0;
  unsigned channels = 0;
  std::int64_t frames = 0;
  // What its lead-ins showed, for a note on the likely cause of a failure;
  // none known by default.
  lead_in_signs lead_ins = {};
};

// `to_directory`: the output names a directory, so every file is written.
outcome judge(const std::vector<decoded_file>& found, const options& o, const recording_facts& facts,
              bool to_directory);

// The name field of an information block as a file name: order number,
// dash, the name with every character outside [A-Za-z0-9._-] as '_', but
// for a name wholly in the machine's characters, which keeps those outside
// ASCII too when `names` writes UTF-8.
std::string image_file_name(unsigned order, const std::vector<std::uint8_t>& information, bool data_only,
                            tapelist::name_reader& names);

// The -v line that tells of a recording: its rate, channels and length.
std::string recording_line(const std::string& name, const recording_facts& facts);

// The encoding of the locale, in which messages quote names.
std::string locale_codeset();

}  // namespace beepread
