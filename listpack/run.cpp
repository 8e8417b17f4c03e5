// listpack's steps: the command line's warnings and operands, the title,
// then the listing converted, with a hint after each failure that says why.
#include "listpack/run.h"

#include "listpack/converter.h"
#include "listpack/error.h"
#include "listpack/text_input.h"
#include "listpack/title.h"

namespace listpack {

namespace {

using diagnostics::message_kind;
using diagnostics::message_stream;
using diagnostics::run_result;

constexpr char standard_stream[] = "-";

// Both run and refused start here, so a failure before any conversion goes to the same stream as
// one during it.
run_result started(const std::string& output) {
  run_result result;
  // Standard output carries the image or the messages, never both.
  result.error_stream = output == standard_stream ? message_stream::standard_error : message_stream::standard_output;
  return result;
}

// The title in machine characters; false (with the messages) when it fails.
bool convert_title(run_result& result, const run_request& request, tape_title& name,
                   diagnostics::warning_list& warnings) {
  const std::string& title = request.operands[0];
  // Built outside the try: an encoding that cannot be opened throws conversion_error past this
  // function and convert, up to run, which reports it without a hint.
  text_codec title_codec(request.title_codeset);
  try {
    name = machine_title(title, title_codec, request.chosen.replace_unknown, warnings);
    return true;
  } catch (const decode_error& error) {
    result.fail(error.head);
    diagnostics::add_note(result, program_name, {},
                          decode_hint(request.title_codeset, error.column, error.byte, {}, can_open_codeset));
  } catch (const unknown_character_error& error) {
    result.fail(error.head);
    diagnostics::add_note(result, program_name, {},
                          unknown_title_character_hint(request.title_codeset, title_codec.encode(error.unknown)));
  }
  return false;
}

// Fills `result` with either the finished image or a failure and its note. The title is settled
// before open() is called, so a bad title stops the run without touching the listing. The codec is
// built outside the try and its failure is left to run.
void convert(run_result& result, const run_request& request, const listing_opener& open) {
  const options& chosen = request.chosen;
  const std::string& input_name = request.operands[1];
  text_codec codec(chosen.codeset);
  diagnostics::warning_list warnings;
  // Holds the typed bytes unless convert_title replaces them below; typed bytes are upper-cased
  // and cut to 16 when the image is finished.
  tape_title name(request.operands[0]);
  if (chosen.machine_title && !convert_title(result, request, name, warnings)) return;
  std::size_t line = 0;  // the line the reader is in, for a failure
  try {
    listing_reader reader(open(), input_name, codec);
    // The inner try exists because `reader` is destroyed before the outer handlers run. What they
    // need from it, the listing's text or the line number, has to be saved while it is still
    // alive, and the rethrow then passes the error on.
    tape_image image = [&] {
      try {
        return convert_listing(reader, name, input_name, chosen.replace_unknown, warnings);
      } catch (unknown_character_error& error) {
        error.listing = reader.whole_listing();  // for the encodings the note may suggest
        throw;
      } catch (const conversion_error&) {
        // Kept in the outer variable for the last handler; it stays 0 when open() itself throws,
        // as no line has been read then.
        line = reader.line_number();
        throw;
      }
    }();
    // Warnings come before the progress message and the image, so when add_warnings returns false
    // the result carries no output.
    if (!diagnostics::add_warnings(result, program_name, warnings, chosen.warnings_shown)) return;
    result.add("conversion end\n", message_kind::progress, 0, result.error_stream);
    result.set_output(std::basic_string_view<std::uint8_t>(image.data(), image.length()));
  } catch (const decode_error& error) {
    result.fail(error.head, error.line);
    diagnostics::add_note(result, program_name, {input_name, error.line},
                          decode_hint(chosen.codeset, error.column, error.byte, error.listing, can_open_codeset));
  } catch (const unknown_character_error& error) {
    result.fail(error.head, error.line);
    diagnostics::add_note(result, program_name, {input_name, error.line},
                          unknown_character_hint(chosen.codeset, codec.encode(error.unknown), error.dropped,
                                                 error.listing, can_open_codeset));
  } catch (const conversion_error& error) {
    // The quoted text is encoded for the reader of the message, which may differ from the
    // listing's encoding. If this codec cannot be opened, its own error leaves the handler and run
    // reports that instead.
    text_codec quoted(request.quote_codeset.empty() ? chosen.codeset : request.quote_codeset);
    result.fail(error.head + quoted.encode(error.text) + error.tail, line);
  }
}

}  // namespace

// The checks run in a fixed order: help or version, option warnings, operand count, terminal
// output, then conversion. Help and version therefore work without operands, and the operand
// indexes used from the terminal check onwards are valid only because the count was tested first.
run_result run(const run_request& request, const listing_opener& open) {
  run_result result = started(request.scanned_output);
  const options& chosen = request.chosen;
  // The text goes to standard output even when the scanned output is "-", since no image is
  // written in this case.
  if (chosen.request != program_request::convert) {
    result.add(chosen.request == program_request::help ? help_text : "listpack " TAPETOOLS_VERSION "\n",
               message_kind::text, 0, message_stream::standard_output);
    return result;
  }
  // An unknown option is named also when the usage text follows.
  if (!diagnostics::add_warnings(result, program_name, chosen.warnings, chosen.warnings_shown)) return result;
  if (request.operands.size() != operand_count) {
    result.fail(usage_text);
    if (!request.late_options.empty())
      diagnostics::add_note(result, program_name, {}, late_options_hint(request.late_options));
    return result;
  }
  // Only "-" can send the image to the terminal this flag describes; a named output passes
  // whatever the flag says.
  if (request.operands[2] == standard_stream && request.output_on_terminal) {
    result.fail(diagnostics::binary_to_terminal);
    return result;
  }
  try {
    convert(result, request, open);
  } catch (const conversion_error& error) {
    result.fail(error.head);  // an encoding that cannot be opened
  }
  return result;
}

// For callers that fail before a run_request can be completed: the result has the same stream
// choice as run would give, and holds just the failure.
run_result refused(const std::string& message, const std::string& output) {
  run_result result = started(output);
  result.fail(message);
  return result;
}

}  // namespace listpack
