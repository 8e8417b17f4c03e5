// listpack: converts a BASIC listing into a tape image.
#include <clocale>
#include <new>
#include <optional>
#include <string>

#include "common/run_result.h"
#include "listpack/error.h"
#include "listpack/run.h"
#include "listpack/text_input.h"
#include "platform/files.h"

using namespace listpack;

namespace {
// Where messages go, once the operands are scanned; for running out of memory.
std::string scanned_output;
}  // namespace

// The handler after the body also covers memory running out while the arguments are read, before
// any request exists.
int main(int raw_argc, char* raw_argv[]) try {
  // The listing's default encoding is the environment's.
  std::setlocale(LC_CTYPE, "");
  platform::use_binary_standard_streams();
  const platform::argument_vector arguments(raw_argc, raw_argv);
  const int argc = arguments.argc();
  const char* const* argv = arguments.argv();
  const operand_scan scan = scan_operands(argc, argv);
  // Kept outside main's body because the handler at the end cannot see the locals declared inside
  // it.
  scanned_output = scan.output;
  run_request request;
  diagnostics::run_result result;
  std::optional<input_file> input;
  try {
    // The scan comes first, so a refused option can still be reported with scan.output.
    request.chosen = parse_options(argc, argv);
  } catch (const conversion_error& error) {
    return diagnostics::finish(program_name, refused(error.head, scan.output), {}, {}, {});
  }
  request.operands.assign(argv + request.chosen.first_operand, argv + argc);
  request.late_options = scan.late_options;
  request.scanned_output = scan.output;
  request.title_codeset = platform::arguments_codeset().value_or(request.chosen.codeset);
  request.output_on_terminal = platform::is_terminal(stdout);
  // The callback indexes operands 1 and 2, so it may run only when at least three operands are
  // present. The file lives in the outer `input`, which keeps the returned handle valid after the
  // callback ends.
  result = run(request, [&] {
    const std::string& output_name = request.operands[2];
    input.emplace(request.operands[1]);
    // The listing would be lost under its own image.
    const std::optional<platform::file_identity> listing = platform::identify(input->get());
    // Compares file identity rather than spelling, so a second path to the listing is caught too.
    // Without an identity the check is skipped.
    if (listing && platform::names_file(output_name, *listing))
      throw conversion_error{"cannot open " + output_name + "\n", {}, {}};
    return input->get();
  });
  // The listing is released before finish gets the callback that writes the output.
  input.reset();
  // With any other number of operands both names stay empty, which avoids indexing past the end.
  const bool complete = request.operands.size() == operand_count;
  const std::string input_name = complete ? request.operands[1] : "";
  const std::string output_name = complete ? request.operands[2] : "";
  return diagnostics::finish(
      program_name, result,
      [&] { return diagnostics::write_output(output_name, result.bytes.data(), result.bytes.size()); }, input_name,
      output_name);
} catch (const std::bad_alloc&) {
  return diagnostics::finish(program_name, refused(diagnostics::out_of_memory, scanned_output), {}, {}, {});
}
