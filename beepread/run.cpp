// The decoding of a recording and its judgement as one run's result.
#include "beepread/run.h"

#include "beepread/error.h"
#include "beepread/report.h"
#include "beepread/takes.h"

namespace beepread {

namespace {

// The verified flag travels with the bytes, so an image written by --force stays marked as
// unverified in the result.
diagnostics::output_file file_of(const image& out) {
  return {out.path, {out.bytes.begin(), out.bytes.end()}, out.verified};
}

void add_lines(diagnostics::run_result& result, const std::vector<std::string>& lines, diagnostics::message_kind kind) {
  for (const std::string& line : lines) result.add(line, kind);
}

// The caller's comparison decides alone when it is set; otherwise names are compared as text, and
// "-" matches nothing, not even another "-".
bool same_file(const destination& where, const std::string& a, const std::string& b) {
  if (where.same_file) return where.same_file(a, b);
  return a != "-" && a == b;
}

// The picture may replace neither an image nor the output named for one.
void check_picture_name(const std::string& picture, const std::vector<image>& images, const options& o,
                        const destination& where) {
  // The named output counts as taken even when decoding gave no image for it; for a directory only
  // the images' own paths count.
  std::vector<std::string> taken;
  if (!where.to_directory) taken.push_back(o.output);
  for (const image& out : images) taken.push_back(out.path);
  for (const std::string& name : taken)
    if (same_file(where, picture, name))
      throw error("cannot write the picture to " + picture + ": it names the tape image\n" +
                  diagnostics::format_diagnostic(program_name, {picture}, "note",
                                                 "give --report a file of its own; nothing was written"));
}

}  // namespace

diagnostics::run_result run(const options& o, const std::vector<audio_input*>& recordings, const destination& where,
                            const progress_callback& progress) {
  diagnostics::run_result result;
  // Only `error` becomes a failed result here; any other exception passes on to the caller.
  try {
    outcome judged;
    if (recordings.size() > 1) {
      judged = read_takes(recordings, o, where.to_directory);
    } else {
      audio_input& audio = *recordings.front();
      lead_in_signs signs;
      // Must run before judge(), since it is handed `signs` to fill and the facts take a copy.
      const std::vector<decoded_file> found = read_recording(audio, o, progress, false, &signs);
      judged = judge(found, o, {audio.sampling_rate(), audio.channels(), audio.frames(), signs}, where.to_directory);
    }
    add_lines(result, judged.report, diagnostics::message_kind::report);
    // The outcome is acted on only further down, so a run that its warnings fail still gets its
    // notes and its picture.
    const bool warnings_pass = diagnostics::add_warnings(result, program_name, judged.warnings, o.warnings);
    result.messages.insert(result.messages.end(), judged.messages.begin(), judged.messages.end());
    result.messages_before_output = result.messages.size();
    // The picture shows most where decoding failed, so it comes first.
    if (judged.picture) {
      check_picture_name(judged.picture->path, judged.images, o, where);
      result.files.push_back(file_of(*judged.picture));
    }
    if (!warnings_pass) return result;
    for (const image& out : judged.images) result.files.push_back(file_of(out));
    add_lines(result, judged.closing_notes, diagnostics::message_kind::note);
    // Unlike a thrown error, a failed judgement keeps the files gathered so far.
    if (judged.failed) result.status = 1;
  } catch (const error& e) {
    // Messages already added stay; only the files are dropped.
    result.files.clear();
    result.fail(e.what());
    // Counted again so that the failure's message falls before the output: the count is still
    // unset if reading threw, and one step behind if the picture's name clashed.
    result.messages_before_output = result.messages.size();
  }
  return result;
}

}  // namespace beepread
