// Option scan: options and operands in any order, "--" ends the options.
#include "beepread/options.h"

#include <algorithm>

#include "beepread/audio_input.h"
#include "beepread/error.h"

namespace beepread {

namespace {

// The match is exact: "Left" or an empty name throws.
int channel_of(const std::string& name) {
  if (name == "left") return 0;
  if (name == "right") return 1;
  throw error("--channel takes left or right, not '" + name + "'\n");
}

}  // namespace

// Goes through the arguments once, left to right. Help or version returns at once, so what follows
// is not checked and no operands are needed, but a bad option before it still throws. Operands are
// only collected here and given their roles after the loop.
options scan_options(const std::vector<std::string>& args) {
  options o;
  std::vector<std::string> operands;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The empty test comes before arg[0] is looked at. A lone "-" is an operand, and after "--" so
    // is everything: "-- -d out" reads a recording named "-d".
    if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help" || arg == "--version") {
      o.action = arg == "--help" ? command::help : command::version;
      return o;
    } else if (arg == "-d") {
      o.data_only = true;
    } else if (arg == "-v") {
      o.verbose = true;
    } else if (diagnostics::take_warning_option(arg, o.warnings)) {
    } else if (arg == "--force") {
      o.force = true;
    } else if (arg == "--channel") {
      if (i + 1 == args.size()) throw error("--channel needs left or right\n" + usage_text());
      // Stepping `i` here keeps the value from being scanned again as an operand.
      o.channel = channel_of(args[++i]);
    } else if (arg.rfind("--channel=", 0) == 0) {
      o.channel = channel_of(arg.substr(10));
    } else if (arg == "--report") {
      if (i + 1 == args.size()) throw error("--report needs a file name\n" + usage_text());
      o.report = args[++i];
    } else if (arg.rfind("--report=", 0) == 0) {
      // 9 is the length of "--report=". An empty rest is refused here, whereas channel_of refuses
      // its own.
      o.report = arg.substr(9);
      if (o.report.empty()) throw error("--report needs a file name\n" + usage_text());
    } else {
      throw error("unknown option " + arg + "\n" + usage_text());
    }
  }
  // At least one recording and the output; front() and end() - 1 below rely on it.
  if (operands.size() < 2) throw error(usage_text());
  o.recordings.assign(operands.begin(), operands.end() - 1);
  o.recording = o.recordings.front();
  // Standard input can be read through only once. The output is not counted, so "- -" passes as
  // input and output.
  if (std::count(o.recordings.begin(), o.recordings.end(), "-") > 1)
    throw error("standard input (-) can be only one of the recordings\n");
  o.output = operands.back();
  if (o.report == "-" && o.output == "-") throw error("the picture and the image cannot both go to standard output\n");
  return o;
}

namespace {

constexpr char synopsis[] = "usage: beepread [options] recording... output\n";
// Equals the width of the hand-spaced "  recording        " in usage_text, so both must change
// together.
constexpr std::size_t usage_column = 19;  // where the meanings start
constexpr std::size_t help_column = 24;   // after the longest option, on the same line

struct option_line {
  const char* name;
  const char* meaning;
};

constexpr option_line option_lines[] = {
    {"-d", "the recording holds data blocks only (beepcast -d)"},
    {"--channel left|right", "read this channel (default: the one that decodes)"},
    {"-v", "report each file found on standard error"},
    {"--force", "write an image even when a checksum fails"},
    {"--report FILE", "draw the tape in FILE (SVG): pulses, margins, speed"},
    {"--strict", "treat warnings as errors"},
    {"--no-warnings", "do not print warnings"},
    {"--help", "print this text"},
    {"--version", "print the version"},
};

// Each option with its meaning in a column `width` wide; a longer name
// gets a line of its own when `wrap` allows.
std::string option_list(std::size_t width, bool wrap) {
  std::string text = "options:\n";
  for (const option_line& line : option_lines) {
    std::string name = std::string("  ") + line.name;
    // With width 19, "  --channel left|right" has 22 characters and gets its own line.
    if (name.size() >= width && wrap) name += "\n";
    // After a line break the padding is a full `width` on the new line: 23 + 19 = 42 characters.
    // Otherwise the name is filled up to `width`, and max keeps a longer one from being cut.
    name.resize(name.back() == '\n' ? name.size() + width : std::max(name.size(), width), ' ');
    text += name + line.meaning + "\n";
  }
  return text;
}

}  // namespace

std::string usage_text() {
  // One side of the first + must be a std::string, since two character arrays cannot be added.
  return synopsis + std::string("  recording        ") + audio_input::readable_formats() +
         ", - for standard input\n"
         "                   (several: takes of one tape, read together)\n"
         "  output           tape image for the first file found, or a directory\n"
         "                   for every file found (NN-NAME.mzt)\n" +
         option_list(usage_column, true);
}

std::string help_text() {
  return synopsis + std::string("  recording: ") + audio_input::readable_formats() +
         ", - for standard input\n"
         "  several recordings: takes of one tape, read together\n"
         "  output: image of the first file found, or directory for all (NN-NAME.mzt)\n" +
         option_list(help_column, false);
}

std::string version_text() { return std::string("beepread ") + TAPETOOLS_VERSION + "\n"; }

}  // namespace beepread
