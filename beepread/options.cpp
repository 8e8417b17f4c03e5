// Option scan: options and operands in any order, "--" ends the options.
#include "options.h"

#include "audio_input.h"
#include "error.h"

namespace beepread {

namespace {

int channel_of(const std::string& name) {
  if (name == "left") return 0;
  if (name == "right") return 1;
  throw error("--channel takes left or right, not '" + name + "'\n");
}

}  // namespace

options scan_options(const std::vector<std::string>& args) {
  options o;
  std::vector<std::string> operands;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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
      o.channel = channel_of(args[++i]);
    } else if (arg.rfind("--channel=", 0) == 0) {
      o.channel = channel_of(arg.substr(10));
    } else {
      throw error("unknown option " + arg + "\n" + usage_text());
    }
  }
  if (operands.size() != 2) throw error(usage_text());
  o.recording = operands[0];
  o.output = operands[1];
  return o;
}

std::string usage_text() {
  return std::string("usage: beepread [options] recording output\n") +
         "  recording        " + audio_input::readable_formats() + ", - for standard input\n"
         "  output           tape image for the first file found, or a directory\n"
         "                   for every file found (NN-NAME.mzt)\n"
         "options:\n"
         "  -d               the recording holds data blocks only (beepcast -d)\n"
         "  --channel left|right\n"
         "                   read this channel (default: the one that decodes)\n"
         "  -v               report each file found on standard error\n"
         "  --force          write an image even when a checksum fails\n"
         "  --strict         treat warnings as errors\n"
         "  --no-warnings    do not print warnings\n"
         "  --help           print this text\n"
         "  --version        print the version\n";
}

std::string version_text() { return std::string("beepread ") + TAPETOOLS_VERSION + "\n"; }

}  // namespace beepread
