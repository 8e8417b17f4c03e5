// beepread's flow, once for the program and the web page: the parsed
// command line and the recording in, the messages and the files to write
// out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "beepread/audio_input.h"
#include "beepread/options.h"
#include "beepread/recording.h"
#include "common/run_result.h"

namespace beepread {

inline constexpr char program_name[] = "beepread";

// Where the files go, as the caller finds them.
struct destination {
  // The output names a directory, so every file found is kept.
  bool to_directory = false;
  // Whether two names, "-" aside, are one file; by default the same name.
  std::function<bool(const std::string&, const std::string&)> same_file;
};

// Decodes the recordings and judges what they hold. The messages come in
// the order printed: the -v report, the warnings (as `o.warnings` says),
// the notes and failures, then, after `messages_before_output`, the notes
// that follow the written files. `files` holds the picture first when
// --report asks for one, then the images, which are left out when a
// warning fails the run; each file's name is its path. A failure to read
// the recording, or a picture named as the output or an image, ends the
// run with its message and no files. Several recordings are takes of one
// tape, read together (see takes.h); there is at least one.
diagnostics::run_result run(const options& o, const std::vector<audio_input*>& recordings, const destination& where,
                            const progress_callback& progress = {});

}  // namespace beepread
