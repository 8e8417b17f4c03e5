// beepread: finds every file in a recording of a cassette and gives back
// its tape image, with both blocks verified.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "beepread/audio_input.h"
#include "beepread/decoder.h"
#include "common/diagnostics.h"
#include "beepread/error.h"
#include "platform/files.h"
#include "common/open_notes.h"
#include "common/run_result.h"
#include "beepread/options.h"
#include "beepread/recording.h"
#include "beepread/report.h"
#include "beepread/run.h"

namespace {

using namespace beepread;

constexpr double progress_after_seconds = 60;
constexpr int progress_width = 40;

// A bar on standard error while the recording is read, only where someone
// watches, and only when the wait is long.
class progress_bar {
 public:
  progress_bar(const audio_input& audio, bool wanted)
      : total_(audio.frames()),
        shown_(wanted && platform::is_terminal(stderr) && total_ > 0 &&
               static_cast<double>(total_) / audio.sampling_rate() > progress_after_seconds) {}
  ~progress_bar() {
    if (shown_) std::fprintf(stderr, "\r%*s\r", progress_width + 7, "");
  }
  progress_bar(const progress_bar&) = delete;
  progress_bar& operator=(const progress_bar&) = delete;

  progress_callback callback() {
    if (!shown_) return {};
    return [this](std::int64_t done) {
      done = std::min(done, total_);
      const int percent = static_cast<int>(done * 100 / total_);
      if (percent == percent_) return;
      percent_ = percent;
      const int filled = static_cast<int>(done * progress_width / total_);
      std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
                   std::string(progress_width - filled, ' ').c_str(), percent);
    };
  }

 private:
  std::int64_t total_;
  bool shown_;
  int percent_ = -1;
};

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

void write_output(const diagnostics::output_file& out, const options& o) {
  for (const std::string& recording : o.recordings)
    if (out.name != "-" && names_recording(recording, out.name))
      throw error(cannot_open(out.name, platform::open_problem::is_the_input));
  if (out.name == "-") platform::set_binary_mode(stdout);
  switch (platform::write_whole_file(out.name, out.bytes.data(), out.bytes.size())) {
    case platform::write_result::written: break;
    case platform::write_result::cannot_open:
      throw error(cannot_open(out.name, platform::output_problem(out.name, o.recording)));
    case platform::write_result::cannot_write: throw error("cannot write " + out.name + "\n");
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

void print(const diagnostics::message& line) {
  std::fputs(line.text.c_str(), line.stream == diagnostics::message_stream::standard_output ? stdout : stderr);
}

int decode(const options& o) {
  const bool to_directory = o.output != "-" && platform::is_directory(o.output);
  if (names_missing_directory(o.output, to_directory))
    throw error(cannot_open(o.output, platform::open_problem::no_folder));
  if (o.output == "-" && platform::is_terminal(stdout)) throw error(diagnostics::binary_to_terminal);
  std::vector<std::unique_ptr<audio_input>> opened;
  std::vector<audio_input*> recordings;
  for (const std::string& name : o.recordings)
    recordings.push_back(opened.emplace_back(std::make_unique<audio_input>(name)).get());
  diagnostics::run_result result;
  {
    // Several takes are read one after the other, with no bar.
    progress_bar bar(*recordings.front(), recordings.size() == 1);
    result = run(o, recordings, {to_directory, same_file}, bar.callback());
  }
  const std::vector<diagnostics::message>& messages = result.messages;
  for (std::size_t i = 0; i < result.messages_before_output; ++i) print(messages[i]);
  for (const diagnostics::output_file& file : result.files) write_output(file, o);
  for (std::size_t i = result.messages_before_output; i < messages.size(); ++i) print(messages[i]);
  return result.status;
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
    return decode(o);
  } catch (const error& e) {
    std::fputs(e.what(), stderr);
    return 1;
  }
}
