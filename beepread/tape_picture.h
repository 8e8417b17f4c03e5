// A picture of the tape, as SVG: for each file found, the lengths of its
// pulses against the short/long threshold, how surely each stretch of its
// bytes was read, the tape speed along the way, and where bytes are
// doubtful, were repaired by the vote, or came from another take. Summaries
// only, so that an hour of tape stays a small picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "beepread/pulse_summary.h"
#include "beepread/tape_parser.h"

namespace beepread {

// The width of a short pulse at nominal speed; a speed is this over the
// width measured.
constexpr double nominal_short_us = 250;

// A byte worth a look: doubtful, repaired, or where a block broke (its
// first doubtful byte, or where it was cut).
struct picture_mark {
  enum class kind { doubtful, repaired, damage };
  double time;  // seconds
  kind what;
  unsigned take = 0;  // the recording that supplied the byte
};

// A stretch of the file whose bytes came from one take.
struct picture_take {
  double from, to;  // seconds
  unsigned take;
};

struct picture_file {
  std::string title;    // text, in UTF-8
  std::string verdict;  // what became of its blocks
  bool failed = false;
  double start = 0, end = 0;  // seconds
  double short_us = 0;        // the width of a short pulse on its lead-in
  // Byte pulses by length in bins of pulse_summary (whole pulses, in short
  // pulses of the lead-in); in the same unit the mean threshold and the
  // mean short and long pulse, 0 where none was read.
  std::array<std::uint32_t, pulse_summary::bins> histogram = {};
  double threshold = 0, short_cluster = 0, long_cluster = 0;
  struct sample {
    double time;     // seconds
    double speed;    // 1 at nominal speed
    double weakest;  // margins as in byte_reading: 0 at the threshold
    double mean;
  };
  std::vector<sample> track;
  std::vector<picture_mark> marks;
  std::vector<picture_take> takes;  // empty for a single recording
};

struct tape_picture {
  std::string recording;  // its name, in UTF-8
  double seconds = 0;
  unsigned takes = 1;
  std::string note;  // shown when there are no files
  std::vector<picture_file> files;
};

// The picture's part of a file found in a recording at `sampling_rate`.
picture_file picture_of(const found_file& f, double sampling_rate);

// The SVG document, self-contained.
std::string tape_svg(const tape_picture& picture);

// `text` as XML character data: the five special characters escaped, and
// every byte that is not UTF-8 or a character that XML forbids as U+FFFD.
std::string xml_text(std::string_view text);

}  // namespace beepread
