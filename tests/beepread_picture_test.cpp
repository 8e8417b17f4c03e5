// beepread --report end to end: the picture of the tape is a well-formed SVG
// with a group per file, written with any options, also when decoding
// fails, and never over the recording or an image.
#include <gtest/gtest.h>

#include "tests/run_program.h"

namespace {

// Renders a small tape with listpack and beepcast, has beepread draw it with --report, and checks
// exit status, messages and the SVG. The picture is checked in two ways: a Python script reduces
// it to an outline of its groups, and a plain search looks for a piece of its text. The tests that
// need the outline are skipped without Python. The last test draws nothing, so it runs anyway and
// compares snapshots of the folder instead.
const std::string beepcast = BEEPCAST_PATH;
const std::string beepread = BEEPREAD_PATH;
const std::string listpack = LISTPACK_PATH;
// Any python3 will do; the one the degrading tests found is at hand.
const std::string python = DEGRADE_PYTHON;

// A short render of the hello example in `dir` as in.wav, with `options`.
void render_hello(const temp_dir& dir, std::vector<std::string> options = {}) {
  const program_result packed =
      run_program(listpack, {"-w", "hello", std::string(EXAMPLES_DIR) + "/hello.bas", dir.path("in.mzt")});
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(packed.status, 0) << packed.err;
  // The options go first, since the two paths are appended behind them as input and output.
  options.push_back(dir.path("in.mzt"));
  options.push_back(dir.path("in.wav"));
  const program_result cast = run_program(beepcast, options);
  ASSERT_EQ(cast.status, 0) << cast.err;
}

// A second of silence: 8000 Hz, mono, 8 bits.
std::string silent_wav() {
  // One byte per frame, so this number also serves as the byte rate and as the size of the data.
  constexpr std::uint32_t rate = 8000;
  // Little-endian bytes of v: le(8000, 4) turns 0x1F40 into 40 1F 00 00.
  const auto le = [](std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
  };
  // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36, plus 8000 of
  // data. Samples of 8 bits are unsigned, so silence is the midpoint 0x80, not 0.
  return "RIFF" + le(36 + rate, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) + le(rate, 4) +
         le(1, 2) + le(8, 2) + "data" + le(rate, 4) + std::string(rate, '\x80');
}

// The groups of the SVG, as tests/svg_outline.py prints them; fails the
// test when the document is not well-formed XML.
std::string outline(const std::string& svg) {
  // svg is the path of the picture, not its text.
  const program_result parsed = run_program(python, {std::string(TESTS_DIR) + "/svg_outline.py", svg});
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  return parsed.out;
}

// `arg` with {in}, {out}, {svg} and {dir} as the paths of the test's files.
std::string expanded(std::string arg, const temp_dir& dir) {
  const std::pair<std::string, std::string> names[] = {{"{in}", dir.path("in.wav")},
                                                       {"{out}", dir.path("out.mzt")},
                                                       {"{svg}", dir.path("tape.svg")},
                                                       {"{dir}", dir.dir()}};
  // Finds a placeholder inside a longer argument too, so "--report={svg}" works. Only the first
  // occurrence of each name is replaced; an argument without one passes unchanged.
  for (const auto& [name, path] : names)
    if (const std::size_t at = arg.find(name); at != std::string::npos) arg.replace(at, name.size(), path);
  return arg;
}

// The outline for a recording with one file; the indented names are groups inside file-1.
constexpr char one_file[] = "header\nlegend\nfile-1\n  histogram\n  margins\n  speed\n";

TEST(beepread_picture, is_drawn_for_any_options_and_outcome) {
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  struct row {
    const char* what;
    // For beepcast, while options below goes to beepread.
    std::vector<std::string> cast_options;
    std::vector<std::string> options;  // see expanded
    bool from_standard_input;
    int status;
    std::string groups;
    // Searched for in the raw SVG, so quotes have to be written as &quot; here.
    std::string text;  // the picture holds it
  };
  // The last two rows read the same kind of recording, rendered with -d. Without -d beepread fails
  // with status 1, yet the picture has the same groups; with -d it succeeds. The checksum there
  // counts the 1 bits of the whole image as one block, so it is the sum of the two in the second
  // row: 0x22 + 0xad = 0xcf.
  const row rows[] = {
      {"plain", {}, {"--report", "{svg}", "{in}", "{out}"}, false, 0, one_file, "file 1 (&quot;HELLO&quot;)"},
      {"every option",
       {},
       {"-v", "--force", "--channel", "left", "--report={svg}", "-", "{dir}"},
       true,
       0,
       one_file,
       "information block 0x0022 good, data block 0x00ad good"},
      {"data blocks read as files",
       {"-d"},
       {"--report", "{svg}", "{in}", "{out}"},
       false,
       1,
       one_file,
       "no information block"},
      {"data blocks only",
       {"-d"},
       {"-d", "--report", "{svg}", "{in}", "{out}"},
       false,
       0,
       one_file,
       "file 1, 0.000 to 6.684 s: data block 0x00cf good"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh folder for each row, so a picture left by an earlier row cannot pass for this one.
    temp_dir dir;
    render_hello(dir, r.cast_options);
    std::vector<std::string> args;
    for (const std::string& a : r.options) args.push_back(expanded(a, dir));
    const program_result result =
        run_program(beepread, args, r.from_standard_input ? read_file(dir.path("in.wav")) : std::string());
    EXPECT_EQ(result.status, r.status) << result.err;
    // Asserted, because the checks below read the file.
    ASSERT_TRUE(file_exists(dir.path("tape.svg")));
    EXPECT_EQ(outline(dir.path("tape.svg")), r.groups);
    EXPECT_NE(read_file(dir.path("tape.svg")).find(r.text), std::string::npos);
  }
}

TEST(beepread_picture, shows_a_recording_without_a_tape) {
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  temp_dir dir;
  write_file(dir.path("in.wav"), silent_wav());
  const program_result result =
      run_program(beepread, {"--report", dir.path("tape.svg"), dir.path("in.wav"), dir.path("out.mzt")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "no tape signal found in " + dir.path("in.wav") + "\n");
  // No file group at all: the header and legend are drawn even when nothing was found.
  EXPECT_EQ(outline(dir.path("tape.svg")), "header\nlegend\n");
  // The surrounding > and </text> make the message the entire text of its element.
  EXPECT_NE(read_file(dir.path("tape.svg")).find(">no tape signal found</text>"), std::string::npos);
  EXPECT_FALSE(file_exists(dir.path("out.mzt")));
}

// Nor does a bad --report leave anything behind.
TEST(beepread_picture, never_replaces_the_recording_or_an_image) {
  temp_dir dir;
  // One render serves all rows, as each of them must leave the folder unchanged.
  render_hello(dir);
  const std::string wav = dir.path("in.wav"), out = dir.path("out.mzt"), svg = dir.path("tape.svg");
  // An image already in place, so that overwriting it would show in the snapshot.
  write_file(out, "old image");
  // Taken from a run without arguments, so the rows below need no copy of the usage text.
  const std::string usage = run_program(beepread, {}).err;
  struct row {
    const char* what;
    std::vector<std::string> args;
    std::string err;
  };
  // The first two rows aim the picture at the output and at the input. The last two leave out its
  // name, once as an empty value after = and once by ending the command line.
  const row rows[] = {
      {"the image",
       {"--report", out, wav, out},
       "cannot write the picture to " + out + ": it names the tape image\nbeepread: " + out +
           ": note: give --report a file of its own; nothing was written\n"},
      {"the recording",
       {"--report", wav, wav, out},
       "cannot open " + wav + "\nbeepread: " + wav +
           ": note: names the input file; nothing was written (the output would overwrite the input)\n"},
      {"a missing folder",
       {"--report", dir.path("no/tape.svg"), wav, out},
       "cannot open " + dir.path("no/tape.svg") + "\nbeepread: " + dir.path("no/tape.svg") +
           ": note: its folder does not exist; nothing was written (create the folder first)\n"},
      {"standard output twice",
       {"--report", "-", wav, "-"},
       "the picture and the image cannot both go to standard output\n"},
      {"no name", {"--report=", wav, out}, "--report needs a file name\n" + usage},
      {"no name at the end", {wav, out, "--report"}, "--report needs a file name\n" + usage},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto before = snapshot(dir.dir());
    const program_result result = run_program(beepread, r.args);
    EXPECT_EQ(result.status, 1);
    // Compared whole, so an extra warning or note fails the row as well.
    EXPECT_EQ(result.err, r.err);
    EXPECT_EQ(snapshot(dir.dir()), before);
  }
}

}  // namespace
