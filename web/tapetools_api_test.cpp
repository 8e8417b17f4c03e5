// The C interface as the page calls it: bytes in, the tools' exit status,
// output and messages out, and the line a failure is about.
#include "web/tapetools_api.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Hands the result back through free_result, the interface's own release, so a result is freed
// also when an ASSERT leaves the test early.
struct result_deleter {
  void operator()(tool_result* result) const { free_result(result); }
};
using result_ptr = std::unique_ptr<tool_result, result_deleter>;

// The listing goes over as pointer and length, so it needs no closing NUL and may hold invalid
// bytes. "-w" is the encoding option used unless a test names another.
result_ptr convert(const std::string& listing, std::vector<const char*> options = {"-w"}, const char* title = "T") {
  return result_ptr(convert_listing(reinterpret_cast<const unsigned char*>(listing.data()), listing.size(),
                                    options.data(), static_cast<int>(options.size()), title));
}

// The length comes from the string's size, so an image full of zero bytes arrives whole.
result_ptr render(const std::string& image, std::vector<const char*> options = {}) {
  return result_ptr(render_tape(reinterpret_cast<const unsigned char*>(image.data()), image.size(), options.data(),
                                static_cast<int>(options.size())));
}

// Copies by size, since an image holds NUL bytes. The copy also outlives the result, which calls
// such as output(convert(...).get()) rely on: there the temporary result is freed at the end of
// the full expression.
std::string output(const tool_result* result) {
  return std::string(reinterpret_cast<const char*>(result_bytes(result)), result_size(result));
}

// Copies the texts in the order they were added, each with its newlines, so the vectors compared
// below fix order, count and exact wording at once.
std::vector<std::string> messages(const tool_result* result) {
  std::vector<std::string> texts;
  for (int i = 0; i < result_message_count(result); ++i) texts.push_back(result_message(result, i));
  return texts;
}

// The kinds as result_message_kind numbers them.
enum kind { error, warning, note, progress, report, text };

// Runs parallel to messages(): entry i is the kind of message i, to be compared with the names of
// the enum above.
std::vector<int> kinds(const tool_result* result) {
  std::vector<int> found;
  for (int i = 0; i < result_message_count(result); ++i) found.push_back(result_message_kind(result, i));
  return found;
}

TEST(web_api, converts_a_listing_to_its_tape_image) {
  result_ptr result = convert("10 PRINT \"HI\"\n", {"-w"}, "hello");
  EXPECT_EQ(result_status(result.get()), 0);
  EXPECT_EQ(messages(result.get()), std::vector<std::string>{"conversion end\n"});
  const std::string image = output(result.get());
  // 128 bytes of information block, 11 of the one program line and 2 that end the program. ASSERT,
  // because the substr calls below need an image of this size.
  ASSERT_EQ(image.size(), 128u + 11 + 2);
  EXPECT_EQ(image.substr(0, 6), std::string("\x02HELLO", 6));
  // The line is its length 11 (0B 00, counting these two bytes), the number 10 (0A 00), the code
  // 8F for PRINT, a space, the four bytes of "HI" with its quotes and a closing 00: 2+2+1+1+4+1.
  // Two more zeros end the program. The explicit 13 keeps the string from stopping at the first
  // NUL.
  EXPECT_EQ(image.substr(128), std::string("\x0B\x00\x0A\x00\x8F\x20\"HI\"\x00\x00\x00", 13));
}

TEST(web_api, a_machine_title_is_stored_in_machine_characters) {
  result_ptr result = convert("10 END\n", {"-w", "--machine-title"}, "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0");
  EXPECT_EQ(result_status(result.get()), 0);
  // The title's three characters take four bytes after the attribute byte 02, and a space follows
  // them.
  EXPECT_EQ(output(result.get()).substr(0, 6), "\x02\x99\xBE\x90\xB1 ");  // ゲーム
}

TEST(web_api, warnings_are_messages_of_their_lines) {
  const std::string listing = "PRINT 1\n10 PRINT \"\xE6\xBC\xA2\"\n";  // 漢
  result_ptr replaced = convert(listing, {"-w", "--replace-unknown"});
  EXPECT_EQ(result_status(replaced.get()), 0);
  EXPECT_EQ(messages(replaced.get()),
            (std::vector<std::string>{"listpack: listing:1: warning: no line number (stored as line 0)\n",
                                      "listpack: listing:2: warning: no machine character for U+6F22; stored as '?'\n",
                                      "conversion end\n"}));
  EXPECT_EQ(result_message_line(replaced.get(), 1), 2);
  EXPECT_EQ(kinds(replaced.get()), (std::vector<int>{warning, warning, progress}));

  result_ptr refused = convert(listing, {"-w"});
  EXPECT_EQ(result_status(refused.get()), 1);
  EXPECT_EQ(messages(refused.get()), std::vector<std::string>{"no machine character for U+6F22 in line 2\n"});
  EXPECT_EQ(result_message_line(refused.get(), 0), 2);
  EXPECT_EQ(kinds(refused.get()), std::vector<int>{error});
}

TEST(web_api, failures_name_the_listing_line_and_quote_it_in_utf8) {
  struct failure_case {
    const char* name;
    std::string listing;
    const char* option;
    std::string message;
    int line;
  };
  // Long enough to be refused, and without a newline at its end, so the message that quotes it has
  // none either.
  const std::string long_line(600, 'A');
  // clang-format off
  const failure_case cases[] = {
      {"line number", "10 END\n20 END\n70000 PRINT\n", "-w", "illegal line number:\n70000 PRINT\n", 3},
      {"long last line without newline", "10 END\n" + long_line, "-w",
       "too long line:\n" + long_line, 2},
      {"undecodable", "10 END\n20 \xFF\n", "-w", "cannot decode line 2\n", 2},
      {"undecodable before the end", "10 END\n20 \xFF\n30 END\n40 END\n", "-w", "cannot decode line 2\n", 2},
      // Shift JIS katakana, quoted back in UTF-8 as the line stands once folded.
      {"shift jis quote", "\n\n99999 \xB1\x83\x41\n", "-s", "illegal line number:\n99999 アア\n", 3},
  };
  // clang-format on
  for (const failure_case& c : cases) {
    // Names the failing row in the output, which the expectations inside the loop would not show
    // by themselves.
    SCOPED_TRACE(c.name);
    result_ptr result = convert(c.listing, {c.option});
    EXPECT_EQ(result_status(result.get()), 1);
    EXPECT_EQ(result_size(result.get()), 0u);
    // The whole list is compared, so an additional message fails too. ASSERT keeps the next check
    // from asking for the line of a message that is not there.
    ASSERT_EQ(messages(result.get()), std::vector<std::string>{c.message});
    EXPECT_EQ(result_message_line(result.get(), 0), c.line);
  }
}

TEST(web_api, renders_with_the_options_of_the_command_line) {
  // 128 bytes of information block and 2 of data, the size that byte 18 then states.
  std::string image(130, '\0');
  image[18] = 2;  // the size field: a tape image, so no warning
  result_ptr plain = render(image);
  EXPECT_EQ(result_status(plain.get()), 0);
  EXPECT_TRUE(messages(plain.get()).empty());
  const std::string wav = output(plain.get());
  // 44 bytes is the header of a plain PCM WAV, so anything beyond it is samples. The fixed offsets
  // read below depend on that layout.
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav[34], 8);  // bits per sample

  result_ptr wide = render(image, {"-q", "16", "-c", "2"});
  EXPECT_EQ(output(wide.get())[34], 16);
  // Two bytes a sample instead of one and two channels instead of one make four times the sample
  // data. The header does not grow with it and is taken off both sides.
  EXPECT_EQ(output(wide.get()).size() - 44, 4 * (wav.size() - 44));
}

TEST(web_api, the_page_defaults_are_beepcasts) {
  std::string image(130, '\0');
  image[18] = 2;
  // Turns a default into a word of the command line, 250.0 into "250". The cast cuts off any
  // fraction; render_default has already rounded the pulse width, so a value a hair below 250
  // cannot become 249 here.
  auto word = [](int setting) { return std::to_string(static_cast<long>(render_default(setting))); };
  // Named strings, because the option list below holds only their c_str() pointers, which must
  // stay valid through the call.
  const std::string rate = word(0), bits = word(1), channels = word(2), width = word(3), stop_bits = word(4);
  result_ptr chosen = render(image, {"-r", rate.c_str(), "-q", bits.c_str(), "-c", channels.c_str(), "-w",
                                     width.c_str(), "-s", stop_bits.c_str()});
  EXPECT_EQ(result_status(chosen.get()), 0);
  // Passing every default explicitly must give the very bytes that passing none gives. A number in
  // render_default that differs from the one beepcast uses would show up here.
  EXPECT_EQ(output(chosen.get()), output(render(image).get()));
  EXPECT_EQ(width, "250");  // a whole number of microseconds, as the page shows it
}

TEST(web_api, render_failures_carry_the_programs_messages) {
  struct failure_case {
    std::string input;
    std::vector<const char*> options;
    std::string message;
  };
  const failure_case cases[] = {
      {std::string(130, '\0'), {"-q", "12"}, "sampling bit must be 8 or 16\n"},
      {std::string(130, '\0'), {"-r", "3999"}, "illegal sampling rate\n"},
      {"short", {}, "too short information block\n"},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.message);
    result_ptr result = render(c.input, c.options);
    EXPECT_EQ(result_status(result.get()), 1);
    EXPECT_EQ(result_size(result.get()), 0u);
    EXPECT_EQ(messages(result.get()), std::vector<std::string>{c.message});
  }
  // The same five bytes that are refused above as too short: with "-d" they are plain data and
  // need no information block.
  result_ptr data_only = render("short", {"-d"});
  EXPECT_EQ(result_status(data_only.get()), 0);
}

result_ptr list(const std::string& image, std::vector<const char*> options = {"-w"}) {
  return result_ptr(list_tape(reinterpret_cast<const unsigned char*>(image.data()), image.size(), options.data(),
                              static_cast<int>(options.size()), "prog.mzt"));
}

TEST(web_api, lists_a_tape_image_back) {
  // The image comes from convert itself, so this is a round trip: the listing that comes out has
  // to equal the text that went in, katakana included.
  const std::string image = output(convert("10 PRINT \"ハロー\"\n20 GOTO 10\n").get());
  result_ptr listing = list(image);
  EXPECT_EQ(result_status(listing.get()), 0);
  EXPECT_TRUE(messages(listing.get()).empty());
  EXPECT_EQ(output(listing.get()), "10 PRINT \"ハロー\"\n20 GOTO 10\n");
  result_ptr summary = list(image, {"--info"});
  EXPECT_EQ(result_status(summary.get()), 0);
  // 40 characters are exactly the first two lines, 32 for the attribute and 8 for the name,
  // newlines included. What the summary says after them is left open.
  EXPECT_EQ(output(summary.get()).substr(0, 40), "attribute: 0x02 (BASIC program)\nname: T\n");
}

TEST(web_api, listing_failures_name_the_image_as_given) {
  std::string machine_code = output(convert("10 END\n").get());
  // Changes the attribute byte alone, from 02 to 01, in an otherwise good image, so nothing else
  // can be the reason for the refusal.
  machine_code[0] = 0x01;
  const struct {
    std::string image;
    std::string message;
    // clang-format off
  } cases[] = {
      {"short", "cannot read prog.mzt\ntapelist: prog.mzt: note: the image is 5 bytes long, shorter than its "
                "128-byte information block\n"},
      {machine_code, "prog.mzt: not a BASIC program (attribute 0x01)\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    result_ptr result = list(c.image);
    EXPECT_EQ(result_status(result.get()), 1);
    EXPECT_EQ(result_size(result.get()), 0u);
    EXPECT_EQ(messages(result.get()), std::vector<std::string>{c.message});
  }
}

result_ptr read(const std::string& recording, std::vector<const char*> options = {}, const char* name = "tape.wav") {
  return result_ptr(read_recording(reinterpret_cast<const unsigned char*>(recording.data()), recording.size(),
                                   options.data(), static_cast<int>(options.size()), name));
}

struct found_file {
  std::string name;
  std::string bytes;
  bool verified;
  // Compares name, bytes and the verified flag together, so one EXPECT_EQ on a vector of these
  // checks number, order and content of the files.
  bool operator==(const found_file&) const = default;
};

// Copies everything out of the result, so the vector stays usable after the result is freed.
std::vector<found_file> files(const tool_result* result) {
  std::vector<found_file> found;
  for (int i = 0; i < result_file_count(result); ++i)
    found.push_back(
        {result_file_name(result, i),
         std::string(reinterpret_cast<const char*>(result_file_bytes(result, i)), result_file_size(result, i)),
         result_file_verified(result, i) == 1});
  return found;
}

// A mono 8-bit WAV at 8000 Hz of the unsigned samples `data`.
std::string wav_8bit(const std::string& data) {
  // The low `bytes` bytes of v, lowest first as WAV stores numbers: 8000 is 0x1F40, so word(8000,
  // 4) gives 40 1F 00 00.
  auto word = [](std::size_t v, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text.push_back(static_cast<char>(v >> (8 * i)));
    return text;
  };
  constexpr std::uint32_t rate = 8000;
  // The RIFF size counts what follows its own field: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's head make 36, plus the samples. With one channel of one byte, bytes per
  // second equal the rate and a frame is 1 byte.
  return "RIFF" + word(36 + data.size(), 4) + "WAVEfmt " + word(16, 4) + word(1, 2) + word(1, 2) + word(rate, 4) +
         word(rate, 4) + word(1, 2) + word(8, 2) + "data" + word(data.size(), 4) + data;
}

// A mono 8-bit WAV of `frames` samples at mid level.
std::string silence(std::uint32_t frames) { return wav_8bit(std::string(frames, '\x80')); }

TEST(web_api, reads_every_file_back_from_a_rendered_tape) {
  const std::string image = output(convert("10 PRINT \"HI\"\n", {"-w"}, "hello").get());
  const std::string wav = output(render(image, {"-r", "22050", "-s", "1"}).get());
  result_ptr plain = read(wav);
  EXPECT_EQ(result_status(plain.get()), 0);
  EXPECT_TRUE(messages(plain.get()).empty());
  // The whole image comes back, information block included, not just the program's data.
  EXPECT_EQ(files(plain.get()), (std::vector<found_file>{{"01-HELLO.mzt", image, true}}));

  result_ptr reported = read(wav, {"-v"});
  const std::vector<std::string> report = messages(reported.get());
  ASSERT_EQ(report.size(), 2u);
  // The comparison stops at the first digit after the channel count, so the rest of the line is
  // not fixed here.
  EXPECT_EQ(report[0].substr(0, 32), "tape.wav: 22050 Hz, 1 channel, 1");
  // "1 stop pulses" comes from the "-s 1" of the rendering, and 13 bytes is the program's 11-byte
  // line with the 2 bytes that end it.
  EXPECT_NE(report[1].find("1 stop pulses, name \"HELLO\", 13 bytes, checksums"), std::string::npos);

  const std::string data = "any bytes at all";
  const std::string data_wav = output(render(data, {"-d"}).get());
  result_ptr data_only = read(data_wav, {"-d"});
  // Data alone carries no name, so the file is called by its number only.
  EXPECT_EQ(files(data_only.get()), (std::vector<found_file>{{"01.bin", data, true}}));
}

TEST(web_api, recording_failures_carry_the_programs_messages) {
  const std::string wav = output(render(output(convert("10 END\n").get())).get());
  const struct {
    std::string recording;
    std::vector<const char*> options;
    std::string message;
  } cases[] = {
      {silence(8000), {}, "no tape signal found in tape.wav\n"},
      {wav, {"--channel", "right"}, "tape.wav has no right channel\n"},
      {wav, {"--channel", "up"}, "--channel takes left or right, not 'up'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    result_ptr result = read(c.recording, c.options);
    EXPECT_EQ(result_status(result.get()), 1);
    EXPECT_EQ(result_file_count(result.get()), 0);
    EXPECT_EQ(messages(result.get()), std::vector<std::string>{c.message});
  }
  result_ptr text = read("10 PRINT\n", {}, "notes.txt");
  ASSERT_EQ(result_message_count(text.get()), 1);
  // rfind from position 0 can match only at the start, so this checks a prefix; the reason after
  // the colon is left open.
  EXPECT_EQ(std::string(result_message(text.get(), 0)).rfind("cannot read notes.txt: ", 0), 0u);
}

TEST(web_api, a_cut_recording_gives_its_image_only_when_forced) {
  const std::string image = output(convert("10 PRINT \"A LONGER LINE\"\n20 END\n").get());
  const std::string wav = output(render(image, {"-r", "8000"}).get());
  // 600 samples of one byte at 8000 Hz are the last 75 ms. The header is left as it was and still
  // states the full length.
  const std::string cut = wav.substr(0, wav.size() - 600);
  result_ptr refused = read(cut);
  EXPECT_EQ(result_status(refused.get()), 1);
  EXPECT_EQ(result_file_count(refused.get()), 0);
  ASSERT_EQ(result_message_count(refused.get()), 1);
  EXPECT_EQ(std::string(result_message(refused.get(), 0))
                .rfind("file 1 (\"T\"): the recording ends inside the data block, at ", 0),
            0u);
  result_ptr forced = read(cut, {"--force"});
  // --force adds the image but does not turn the run into a success: the status stays 1, the file
  // counts as not verified and the messages are those of the refused run.
  EXPECT_EQ(result_status(forced.get()), 1);
  ASSERT_EQ(result_file_count(forced.get()), 1);
  EXPECT_EQ(result_file_verified(forced.get(), 0), 0);
  EXPECT_EQ(messages(forced.get()), messages(refused.get()));
}

constexpr char svg_start[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ";

// --report: the picture comes first, under its own name, and most of all
// where nothing was read.
TEST(web_api, a_report_draws_the_tape_before_its_files) {
  const std::string image = output(convert("10 PRINT \"HI\"\n", {"-w"}, "hello").get());
  result_ptr read_back = read(output(render(image, {"-r", "22050"}).get()), {"--report", "tape.svg"});
  EXPECT_EQ(result_status(read_back.get()), 0);
  EXPECT_TRUE(messages(read_back.get()).empty());
  const std::vector<found_file> found = files(read_back.get());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "tape.svg");
  EXPECT_EQ(found[0].bytes.rfind(svg_start, 0), 0u);
  EXPECT_NE(found[0].bytes.find("<title>beepread: tape.wav</title>"), std::string::npos);
  EXPECT_EQ(found[1], (found_file{"01-HELLO.mzt", image, true}));

  result_ptr quiet = read(silence(8000), {"--report", "tape.svg"});
  EXPECT_EQ(result_status(quiet.get()), 1);
  EXPECT_EQ(messages(quiet.get()), std::vector<std::string>{"no tape signal found in tape.wav\n"});
  ASSERT_EQ(result_file_count(quiet.get()), 1);
  const std::string picture = files(quiet.get())[0].bytes;
  EXPECT_EQ(picture.rfind(svg_start, 0), 0u);
  EXPECT_NE(picture.find(">no tape signal found<"), std::string::npos);

  // Nothing to draw from bytes that are no recording.
  result_ptr text = read("10 PRINT\n", {"--report", "tape.svg"}, "notes.txt");
  EXPECT_EQ(result_status(text.get()), 1);
  EXPECT_EQ(result_file_count(text.get()), 0);
}

// In pulse widths a short pulse counts 2 and a long one 4, so the first block starts after 2 ×
// (22000 + 40) + 4 × (40 + 1) = 44244 widths, or 11.061 s at 250 microseconds.
TEST(web_api, finds_the_first_block_behind_its_lead_in) {
  // 22000 short, 40 long, 40 short and one long pulse; 11000, 20, 20 and 1.
  EXPECT_DOUBLE_EQ(block_start("250", 0), 0.00025 * 44244);
  // The shorter lead-in of a data block: 2 × (11000 + 20) + 4 × (20 + 1) = 22124 widths.
  EXPECT_DOUBLE_EQ(block_start("100", 1), 0.0001 * 22124);
}

// The samples of an 8-bit mono WAV as beepcast writes it, as floats.
std::vector<float> samples_of(const std::string& wav) {
  // Skips the chunk's four-letter tag and its four-byte size to reach the first sample.
  const std::size_t data = wav.find("data") + 8;
  std::vector<float> samples;
  // Mid level 128 becomes 0, 0 becomes -1 and 255 becomes 127/128. Dividing by a power of two is
  // exact in a float, so the byte can be recovered later.
  for (std::size_t i = data; i < wav.size(); ++i)
    samples.push_back((static_cast<unsigned char>(wav[i]) - 128) / 128.0f);
  return samples;
}

// The first two vectors run in parallel, and a feed that gave no file leaves no entry in either.
struct listen_run {
  std::vector<std::vector<found_file>> fed;  // what each feed gave
  std::vector<std::size_t> fed_at;           // frames fed when it gave files
  result_ptr finished;
};

// Feeds the mono samples at 8000 Hz a chunk at a time, noting each gap.
listen_run listen(const std::vector<float>& samples, std::vector<const char*> options = {},
                  std::vector<double> gaps = {}) {
  // 125 ms at 8000 Hz, which is also how finely fed_at can tell when a file came.
  constexpr std::size_t chunk = 1000;
  listen_run run;
  tape_listener* listener = listen_start(8000, 1, options.data(), static_cast<int>(options.size()), "capture");
  // Gaps may be noted before any audio is fed, because the listener only stores them and compares
  // them with the failed files in listen_finish.
  for (double gap : gaps) listen_gap(listener, gap);
  for (std::size_t at = 0; at < samples.size(); at += chunk) {
    const std::size_t frames = std::min(chunk, samples.size() - at);
    result_ptr fed(listen_feed(listener, samples.data() + at, frames));
    EXPECT_EQ(result_status(fed.get()), 0) << testing::PrintToString(messages(fed.get()));
    if (result_file_count(fed.get()) > 0) {
      run.fed.push_back(files(fed.get()));
      run.fed_at.push_back(at + frames);
    }
  }
  // listen_finish deletes the listener, so the pointer must not be used after this.
  run.finished = result_ptr(listen_finish(listener));
  return run;
}

TEST(web_api, listening_gives_each_file_as_soon_as_it_is_verified) {
  const std::string one = output(convert("10 PRINT \"HI\"\n", {"-w"}, "one").get());
  const std::string two = output(convert("10 PRINT \"A LONGER LINE\"\n20 END\n", {"-w"}, "two").get());
  const std::vector<float> first = samples_of(output(render(one, {"-r", "8000"}).get()));
  const std::vector<float> second = samples_of(output(render(two, {"-r", "8000"}).get()));
  const std::vector<float> pause(8000, 0.0f);
  std::vector<float> tape = pause;
  tape.insert(tape.end(), first.begin(), first.end());
  tape.insert(tape.end(), pause.begin(), pause.end());
  const std::size_t second_starts = tape.size();
  tape.insert(tape.end(), second.begin(), second.end());
  tape.insert(tape.end(), pause.begin(), pause.end());

  const listen_run run = listen(tape);
  const std::vector<found_file> both = {{"01-ONE.mzt", one, true}, {"02-TWO.mzt", two, true}};
  ASSERT_EQ(run.fed.size(), 2u);
  EXPECT_EQ(run.fed[0], std::vector<found_file>{both[0]});
  EXPECT_EQ(run.fed[1], std::vector<found_file>{both[1]});
  // The first file has to be handed out during the pause, before a single sample of the second was
  // fed.
  EXPECT_LT(run.fed_at[0], second_starts);
  EXPECT_EQ(result_status(run.finished.get()), 0);
  EXPECT_TRUE(messages(run.finished.get()).empty());
  // The end gives all files of the capture again, those already handed out by a feed included.
  EXPECT_EQ(files(run.finished.get()), both);

  // Audio lost inside the second file's data block: the file fails, and
  // the message says where the audio went.
  std::vector<float> broken = tape;
  // 1200 samples before the end of the second file is 150 ms; the 160 samples silenced from there
  // are 20 ms. The gap is reported at the same frame, so it falls in the span that gap_in searches
  // for the failed data block.
  const std::size_t lost = second_starts + second.size() - 1200;
  std::fill(broken.begin() + static_cast<std::ptrdiff_t>(lost),
            broken.begin() + static_cast<std::ptrdiff_t>(lost + 160), 0.0f);
  const listen_run gapped = listen(broken, {}, {static_cast<double>(lost)});
  EXPECT_EQ(gapped.fed, std::vector<std::vector<found_file>>{{both[0]}});
  EXPECT_EQ(result_status(gapped.finished.get()), 1);
  const std::vector<std::string> said = messages(gapped.finished.get());
  char expected[128];
  std::snprintf(expected, sizeof expected, "audio was lost at %.1f s; close other programs and play it again\n",
                static_cast<double>(lost) / 8000);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0].rfind("file 2 (\"TWO\"): damaged data block", 0), 0u) << said[0];
  EXPECT_EQ(said[1], expected);
  EXPECT_EQ(files(gapped.finished.get()), std::vector<found_file>{both[0]});
}

// Where the picture's margin graph of each file has a column: its x
// coordinates, file by file.
std::vector<std::vector<std::string>> margin_columns(const std::string& svg) {
  std::vector<std::vector<std::string>> columns;
  const std::string graph = "<g class=\"margins\">", bars = "<path d=\"";
  for (std::size_t at = svg.find(graph); at != std::string::npos; at = svg.find(graph, at + 1)) {
    // Takes the first path after the group's start, whose data runs up to the closing quote.
    const std::size_t from = svg.find(bars, at) + bars.size(), to = svg.find('"', from);
    const std::string d = svg.substr(from, to - from);
    columns.emplace_back();
    // Each column starts with a move command: from "M12.5 40" the text between the M and the
    // space, "12.5", is kept. Coordinates stay text, so they are compared exactly as drawn.
    for (std::size_t m = d.find('M'); m != std::string::npos; m = d.find('M', m + 1))
      columns.back().push_back(d.substr(m + 1, d.find(' ', m) - m - 1));
  }
  return columns;
}

// The capture's picture, drawn once at the end: each file where it was
// heard, its bytes where the same samples read as a recording place them,
// also after the fresh decoder that follows each file.
TEST(web_api, listening_draws_the_capture_at_the_end) {
  std::vector<float> tape(8000, 0.0f);
  for (const char* title : {"one", "two", "three"}) {
    const std::vector<float> file =
        samples_of(output(render(output(convert("10 END\n", {"-w"}, title).get()), {"-r", "8000"}).get()));
    tape.insert(tape.end(), file.begin(), file.end());
    tape.insert(tape.end(), 8000, 0.0f);
  }
  std::string unsigned_samples;
  // Undoes samples_of: 127/128 times 128 is 127, plus 128 is byte 255 again. The recording thus
  // holds the same samples as the capture.
  for (const float x : tape) unsigned_samples.push_back(static_cast<char>(static_cast<int>(x * 128) + 128));
  result_ptr recording = read(wav_8bit(unsigned_samples), {"--report", "tape.svg"}, "capture");
  // The picture and the three files.
  ASSERT_EQ(result_file_count(recording.get()), 4);

  const listen_run run = listen(tape, {"--report", "tape.svg"});
  ASSERT_EQ(run.fed.size(), 3u);
  for (const std::vector<found_file>& fed : run.fed) {
    ASSERT_EQ(fed.size(), 1u);
    EXPECT_NE(fed[0].name, "tape.svg");
  }
  EXPECT_EQ(result_status(run.finished.get()), 0);
  const std::vector<found_file> heard = files(run.finished.get()), read_back = files(recording.get());
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[0].name, "tape.svg");
  EXPECT_EQ(heard[0].bytes.rfind(svg_start, 0), 0u);
  // The files must match byte for byte. The pictures are left out here and compared below by their
  // columns alone.
  EXPECT_EQ(std::vector<found_file>(heard.begin() + 1, heard.end()),
            std::vector<found_file>(read_back.begin() + 1, read_back.end()));
  const std::vector<std::vector<std::string>> columns = margin_columns(read_back[0].bytes);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(margin_columns(heard[0].bytes), columns);

  const listen_run quiet = listen(std::vector<float>(16000, 0.0f), {"--report", "tape.svg"});
  EXPECT_EQ(result_status(quiet.finished.get()), 1);
  ASSERT_EQ(result_file_count(quiet.finished.get()), 1);
  EXPECT_EQ(files(quiet.finished.get())[0].name, "tape.svg");
}

TEST(web_api, listening_to_no_tape_says_so) {
  const listen_run quiet = listen(std::vector<float>(16000, 0.0f));
  EXPECT_TRUE(quiet.fed.empty());
  EXPECT_EQ(result_status(quiet.finished.get()), 1);
  EXPECT_EQ(messages(quiet.finished.get()), std::vector<std::string>{"no tape signal found in capture\n"});

  std::vector<const char*> right = {"--channel", "right"};
  // An impossible channel does not make listen_start fail: the listener keeps the message, and
  // both the feed and the finish below report it.
  tape_listener* listener = listen_start(8000, 1, right.data(), 2, "capture");
  const float sample = 0;
  result_ptr fed(listen_feed(listener, &sample, 1));
  EXPECT_EQ(result_status(fed.get()), 1);
  EXPECT_EQ(messages(fed.get()), std::vector<std::string>{"capture has no right channel\n"});
  // Still needed after a failed feed, since it is what frees the listener.
  result_ptr finished(listen_finish(listener));
  EXPECT_EQ(messages(finished.get()), std::vector<std::string>{"capture has no right channel\n"});
}

TEST(web_api, leaves_no_scratch_files_behind) {
  namespace fs = std::filesystem;
  const fs::path scratch = fs::temp_directory_path() / "web_api_scratch_test";
  // Clears what an interrupted earlier run may have left, which would otherwise count as a scratch
  // file.
  fs::remove_all(scratch);
  fs::create_directory(scratch);
  const char* before = getenv("TMPDIR");
  // A copy, because setenv may invalidate the pointer getenv gave. After this `before` only tells
  // whether the variable was set at all.
  const std::string saved = before ? before : "";
  setenv("TMPDIR", scratch.c_str(), 1);
  // Calls that succeed and calls that fail, since an early exit could leave a file behind where a
  // full run would not.
  convert("10 END\n");
  convert("70000 END\n");
  render(std::string(130, '\0'));
  render("short");
  list("short");
  read(silence(8000));
  read("not audio");
  if (before) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  // EXPECT rather than ASSERT, so the folder is removed even when something was found in it.
  EXPECT_TRUE(fs::is_empty(scratch));
  fs::remove_all(scratch);
}

}  // namespace
