// "cannot open NAME" in every program: the message as it always was, then a
// note on standard error that says why, and nothing on disk changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/run_program.h"

namespace {

struct program {
  std::string name;
  std::string path;
  std::vector<std::string> options;
  std::string input;             // a file of the fixture folder that converts
  bool messages_on_stdout;       // else on standard error
  std::string after_convert;     // printed before an output is opened
  bool reads_named_inputs;       // beepread says "cannot read" for its input
  std::string folder_leaf = {};  // what a folder output is written as, in it
};

// The fixture folder: each program's input, a folder `sub` (and in it a
// folder where beepread would write the image), files `old` and
// `unreadable` (made so only for its run, as the snapshot reads it) and a
// folder `locked` that only root may write into.
class fixture {
 public:
  fixture() {
    write_file(dir.path("hello.bas"), read_file(std::string(EXAMPLES_DIR) + "/hello.bas"));
    EXPECT_EQ(run_program(LISTPACK_PATH, {"-w", "hello", dir.path("hello.bas"), dir.path("hello.mzt")}).status, 0);
    EXPECT_EQ(run_program(BEEPCAST_PATH, {dir.path("hello.mzt"), dir.path("hello.wav")}).status, 0);
    std::filesystem::create_directories(dir.path("sub/01-HELLO.mzt"));
    std::filesystem::create_directory(dir.path("locked"));
    std::filesystem::permissions(dir.path("locked"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    write_file(dir.path("old"), "old");
    write_file(dir.path("unreadable"), "10 END\n");
  }
  ~fixture() { std::filesystem::permissions(dir.path("locked"), std::filesystem::perms::owner_all); }
  std::string operator()(const std::string& name) const { return name.empty() ? name : dir.path(name); }

  temp_dir dir;
};

enum class side { input, output };

struct open_case {
  const char* what;
  side at_fault;
  std::string input;   // a name in the fixture folder; "*" is the program's input
  std::string output;  // "" is an empty name; "=" names the input
  std::string note;
  bool root_may = false;  // root would succeed: skipped when running as root
};

TEST(cannot_open, every_program_notes_why) {
  const program programs[] = {
      {"listpack", LISTPACK_PATH, {"-w", "t"}, "hello.bas", true, "conversion end\n", true},
      {"beepcast", BEEPCAST_PATH, {}, "hello.mzt", true, "", true},
      {"tapelist", TAPELIST_PATH, {}, "hello.mzt", false, "", true},
      {"beepread", BEEPREAD_PATH, {}, "hello.wav", false, "", false, "/01-HELLO.mzt"},
  };
  // clang-format off
  const open_case cases[] = {
      {"missing input", side::input, "none", "out", "no such file"},
      {"input in a missing folder", side::input, "no/none", "out", "its folder does not exist"},
      {"empty input name", side::input, "", "out", "the input name is empty"},
      {"unreadable input", side::input, "unreadable", "out",
       "permission denied (the file is not readable)", true},
      {"output a folder", side::output, "*", "sub", "is a directory; nothing was written (name a file in it)"},
      {"output in a missing folder", side::output, "*", "no/out",
       "its folder does not exist; nothing was written (create the folder first)"},
      {"output below a file", side::output, "*", "old/out",
       "its folder does not exist; nothing was written (create the folder first)"},
      {"output the input", side::output, "*", "=",
       "names the input file; nothing was written (the output would overwrite the input)"},
      {"empty output name", side::output, "*", "", "the output name is empty; nothing was written"},
      {"output in a folder not writable", side::output, "*", "locked/out",
       "permission denied; nothing was written (the file or its folder is not writable)", true},
  };
  // clang-format on
  const bool root = ::geteuid() == 0;
  fixture f;
  const auto before = snapshot(f.dir.dir());
  for (const program& p : programs) {
    for (const open_case& c : cases) {
      if ((c.root_may && root) || (c.at_fault == side::input && !p.reads_named_inputs)) continue;
      SCOPED_TRACE(p.name + ": " + c.what);
      const std::string input = f(c.input == "*" ? p.input : c.input);
      const std::string output = c.output == "=" ? input : f(c.output);
      const std::string named = c.at_fault == side::input ? input : c.output == "sub" ? output + p.folder_leaf : output;
      std::vector<std::string> args = p.options;
      args.insert(args.end(), {input, output});
      namespace fs = std::filesystem;
      fs::permissions(f("unreadable"), c.input == "unreadable" ? fs::perms::none : fs::perms::owner_read);
      const program_result run = run_program(p.path, args);
      fs::permissions(f("unreadable"), fs::perms::owner_read);
      const bool converted = c.at_fault == side::output && c.output != "=";
      const std::string message = (converted ? p.after_convert : "") + "cannot open " + named + "\n";
      const std::string note = p.name + ": " + (named.empty() ? "" : named + ": ") + "note: " + c.note + "\n";
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, p.messages_on_stdout ? message : "");
      EXPECT_EQ(run.err, p.messages_on_stdout ? note : message + note);
      EXPECT_EQ(snapshot(f.dir.dir()), before);
    }
  }
}

}  // namespace
