// read_recording: beepread's option scan, decoding and judgement, on the
// bytes of a recording in memory.
#include <filesystem>
#include <string>
#include <vector>

#include "beepread/audio_input.h"
#include "beepread/error.h"
#include "beepread/options.h"
#include "beepread/recording.h"
#include "beepread/report.h"
#include "web/tool_result.h"

namespace tapetools {

namespace {

constexpr char program[] = "beepread";
// Every file found is kept, as in an output directory; only the file names
// of its images are used.
constexpr char output_folder[] = "recording";

void read(tool_result& result, const unsigned char* bytes, std::size_t size, std::vector<std::string> args,
          const std::string& name) {
  args.insert(args.end(), {"--", name, output_folder});
  try {
    const beepread::options o = beepread::scan_options(args);
    if (o.action != beepread::command::decode) {
      result.say(o.action == beepread::command::help ? beepread::help_text() : beepread::version_text(),
                 diagnostics::message_kind::text);
      return;
    }
    beepread::audio_input audio(o.recording, bytes, size);
    const std::vector<beepread::decoded_file> found = beepread::read_recording(audio, o);
    const beepread::outcome judged =
        beepread::judge(found, o, {audio.sampling_rate(), audio.channels(), audio.frames()}, true);
    for (const std::string& line : judged.report) result.say(line, diagnostics::message_kind::report);
    const bool warnings_pass = report_warnings(result, program, judged.warnings, o.warnings);
    for (const diagnostics::message& line : judged.messages) result.messages.push_back(line);
    if (!warnings_pass) return;
    for (const beepread::image& image : judged.images)
      result.files.push_back({std::filesystem::path(image.path).filename().string(),
                              {image.bytes.begin(), image.bytes.end()},
                              image.verified});
    for (const std::string& line : judged.closing_notes) result.say(line, diagnostics::message_kind::note);
    if (judged.failed) result.status = 1;
  } catch (const beepread::error& error) {
    result.files.clear();
    result.fail(error.what());
  }
}

}  // namespace

}  // namespace tapetools

extern "C" tool_result* read_recording(const unsigned char* bytes, size_t size, const char* const* options,
                                       int option_count, const char* name) {
  return tapetools::run([&](tool_result& result) {
    tapetools::read(result, bytes, size, tapetools::words(options, option_count), name);
    return &result;
  });
}
