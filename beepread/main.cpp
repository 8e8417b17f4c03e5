// beepread: finds every file in a recording of a cassette and gives back
// its tape image, with both blocks verified.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "beepread/audio_input.h"
#include "beepread/decoder.h"
#include "common/diagnostics.h"
#include "beepread/error.h"
#include "platform/files.h"
#include "common/open_notes.h"
#include "beepread/options.h"
#include "beepread/recording.h"
#include "beepread/report.h"
#include "beepread/takes.h"

namespace {

using namespace beepread;

constexpr double progress_after_seconds = 60;
constexpr int progress_width = 40;

void show_progress(std::int64_t done, std::int64_t total) {
  const int filled = static_cast<int>(done * progress_width / total);
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
               std::string(progress_width - filled, ' ').c_str(), static_cast<int>(done * 100 / total));
}

// The recording decoded, with a bar only where someone watches, and only
// when the wait is long.
std::vector<decoded_file> read_with_progress(audio_input& audio, const options& o) {
  const std::int64_t total = audio.frames();
  const bool progress = platform::is_terminal(stderr) && total > 0 &&
                        static_cast<double>(total) / audio.sampling_rate() > progress_after_seconds;
  if (!progress) return read_recording(audio, o);
  int shown = -1;
  std::vector<decoded_file> found = read_recording(audio, o, [&](std::int64_t done) {
    const int percent = static_cast<int>(std::min(done, total) * 100 / total);
    if (percent == shown) return;
    shown = percent;
    show_progress(std::min(done, total), total);
  });
  std::fprintf(stderr, "\r%*s\r", progress_width + 7, "");
  return found;
}

// Whether `name` is the recording itself.
bool names_recording(const std::string& recording, const std::string& name) {
  std::FILE* in = nullptr;
  if (platform::open_input(recording, in) != platform::open_result::opened) return false;
  const auto identity = platform::identify(in);
  platform::close_input(in);
  return identity && platform::names_file(name, *identity);
}

// "cannot open NAME" and, on standard error as well, the note that says why.
std::string cannot_open(const std::string& path, platform::open_problem problem) {
  return "cannot open " + path + "\n" + diagnostics::open_note("beepread", path, problem, true);
}

// A name ending in a slash asks for a directory, which only an existing one
// can be.
bool names_missing_directory(const std::string& name, bool to_directory) {
  return !to_directory && name.size() > 1 && name.back() == '/';
}

void write_output(const image& out, const options& o) {
  for (const std::string& recording : o.recordings)
    if (out.path != "-" && names_recording(recording, out.path))
      throw error(cannot_open(out.path, platform::open_problem::is_the_input));
  if (out.path == "-") platform::set_binary_mode(stdout);
  switch (platform::write_whole_file(out.path, out.bytes.data(), out.bytes.size())) {
    case platform::write_result::written: break;
    case platform::write_result::cannot_open:
      throw error(cannot_open(out.path, platform::output_problem(out.path, o.recording)));
    case platform::write_result::cannot_write: throw error("cannot write " + out.path + "\n");
  }
}

// Whether two names, "-" aside, are one file: the same name, or one that
// exists under both.
bool same_file(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return false;
  if (a == b) return true;
  const auto identity = platform::identify(a);
  return identity && platform::names_file(b, *identity);
}

// The picture may replace neither an image nor the output named for one.
void check_picture_name(const std::string& picture, const std::vector<image>& images, const options& o,
                        bool to_directory) {
  std::vector<std::string> taken;
  if (!to_directory) taken.push_back(o.output);
  for (const image& out : images) taken.push_back(out.path);
  for (const std::string& name : taken)
    if (same_file(picture, name))
      throw error("cannot write the picture to " + picture + ": it names the tape image\n" +
                  diagnostics::format_diagnostic("beepread", {picture}, "note",
                                                 "give --report a file of its own; nothing was written"));
}

int run(const options& o) {
  const bool to_directory = o.output != "-" && platform::is_directory(o.output);
  if (names_missing_directory(o.output, to_directory))
    throw error(cannot_open(o.output, platform::open_problem::no_folder));
  if (o.output == "-" && platform::is_terminal(stdout)) throw error("cannot write binary data to a terminal\n");
  outcome result;
  if (o.recordings.size() > 1) {
    result = read_takes(o, to_directory);
  } else {
    audio_input audio(o.recording);
    const std::vector<decoded_file> found = read_with_progress(audio, o);
    result = judge(found, o, {audio.sampling_rate(), audio.channels(), audio.frames()}, to_directory);
  }
  for (const std::string& line : result.report) std::fputs(line.c_str(), stderr);
  const bool warnings_pass = diagnostics::issue_warnings(stderr, "beepread", result.warnings, o.warnings);
  for (const std::string& line : result.messages) std::fputs(line.c_str(), stderr);
  // The picture shows most where decoding failed, so it comes first.
  if (result.picture) {
    check_picture_name(result.picture->path, result.images, o, to_directory);
    write_output(*result.picture, o);
  }
  if (!warnings_pass) return 1;
  for (const image& out : result.images) write_output(out, o);
  for (const std::string& line : result.closing_notes) std::fputs(line.c_str(), stderr);
  return result.failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Names in messages are in the locale's encoding.
  std::setlocale(LC_CTYPE, "");
  // Messages end in a bare LF and images pass unchanged on every system.
  platform::use_binary_standard_streams();
  try {
    const std::vector<std::string> arguments = platform::arguments(argc, argv);
    options o =
        scan_options(std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()));
    if (o.action != command::decode) {
      std::fputs((o.action == command::help ? help_text() : version_text()).c_str(), stdout);
      return 0;
    }
    o.codeset = locale_codeset();
    return run(o);
  } catch (const error& e) {
    std::fputs(e.what(), stderr);
    return 1;
  }
}
