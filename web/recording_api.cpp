// read_recording: beepread's option scan and run on the bytes of a
// recording in memory.
#include <filesystem>
#include <string>
#include <vector>

#include "beepread/audio_input.h"
#include "beepread/error.h"
#include "beepread/options.h"
#include "beepread/run.h"
#include "web/tool_result.h"

namespace tapetools {

namespace {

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
    result = tool_result(beepread::run(o, {&audio}, {true, {}}));
    // The page offers each file under its own name, as in a folder.
    for (diagnostics::output_file& file : result.files)
      file.name = std::filesystem::path(file.name).filename().string();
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
