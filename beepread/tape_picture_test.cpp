#include "beepread/tape_picture.h"

#include <gtest/gtest.h>

namespace beepread {
namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(tape_picture, text_is_escaped_and_made_valid_xml) {
  const std::string replacement = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"HELLO 1.2", "HELLO 1.2"},
      {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
      {"\xE3\x81\x82\xC3\xA9", "\xE3\x81\x82\xC3\xA9"},  // UTF-8 stays
      {"a\x01"
       "b",
       "a" + replacement + "b"},  // no control characters in XML
      {"\xFF", replacement},
      {"x\xC3", "x" + replacement},                               // cut short
      {"\xE0\x80\x80", replacement + replacement + replacement},  // overlong
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
  };
  for (const auto& [text, xml] : cases) EXPECT_EQ(xml_text(text), xml) << text;
}

TEST(tape_picture, a_recording_without_files_shows_its_note) {
  tape_picture picture;
  picture.recording = "a&b.wav";
  picture.seconds = 2;
  picture.note = "no tape signal found";
  const std::string svg = tape_svg(picture);
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_TRUE(holds(svg, ">beepread: a&amp;b.wav</text>"));
  EXPECT_TRUE(holds(svg, "2.000 s, 0 files found"));
  EXPECT_TRUE(holds(svg, ">no tape signal found</text>"));
  EXPECT_TRUE(holds(svg, "<g id=\"legend\""));
  EXPECT_FALSE(holds(svg, "file-1"));
  EXPECT_FALSE(holds(svg, "take 1"));
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

// A file read at 24000 Hz: an information block with two doubtful bytes
// and one the vote repaired, and a data block cut short.
found_file worn_file() {
  found_file f;
  f.start_time = 0;
  f.end_time = 240000;
  f.short_period = 12;  // 250 us at 24000 Hz
  block b;
  for (int i = 0; i < 30; ++i) b.pulses.pulse(1.0, 1.5, false);
  for (int i = 0; i < 10; ++i) b.pulses.pulse(2.0, 1.5, true);
  b.pulses.pulse(1.4, 1.5, false);
  for (int i = 0; i < 20; ++i) b.pulses.byte(120000 + 180.0 * i, i == 3 ? 0.1 : 0.8, 12);
  b.doubtful = {{3, 120540}, {4, 120720}};
  b.repaired = {{5, 120900}};
  b.complete = true;
  f.information = b;
  // A data block broken off by the end of the recording.
  f.data = block{};
  f.data->recording_ended = true;
  f.data->doubtful_time = 216000;
  return f;
}

TEST(tape_picture, a_file_shows_its_pulses_margins_and_marks) {
  picture_file p = picture_of(worn_file(), 24000);
  EXPECT_DOUBLE_EQ(p.end, 10);
  EXPECT_DOUBLE_EQ(p.short_us, 250);
  EXPECT_EQ(p.histogram[20], 30u);
  EXPECT_EQ(p.histogram[28], 1u);
  EXPECT_EQ(p.histogram[40], 10u);
  EXPECT_DOUBLE_EQ(p.threshold, 1.5);
  EXPECT_NEAR(p.short_cluster, (30 + 1.4) / 31, 1e-9);
  EXPECT_DOUBLE_EQ(p.long_cluster, 2);
  // Sixteen bytes to a point: the weakest of them, and their mean.
  ASSERT_EQ(p.track.size(), 2u);
  EXPECT_DOUBLE_EQ(p.track[0].time, 5);
  EXPECT_FLOAT_EQ(static_cast<float>(p.track[0].weakest), 0.1f);
  EXPECT_NEAR(p.track[0].mean, (15 * 0.8 + 0.1) / 16, 1e-6);
  EXPECT_DOUBLE_EQ(p.track[1].speed, 1);
  ASSERT_EQ(p.marks.size(), 4u);
  EXPECT_EQ(p.marks[2].what, picture_mark::kind::repaired);
  EXPECT_DOUBLE_EQ(p.marks[2].time, 120900.0 / 24000);
  EXPECT_EQ(p.marks[3].what, picture_mark::kind::damage);
  EXPECT_DOUBLE_EQ(p.marks[3].time, 9);

  p.title = "file 1 (\"<A&B>\")";
  p.verdict = "information block 0x0022 good, not sure";
  p.failed = true;
  tape_picture picture;
  picture.files.push_back(p);
  const std::string svg = tape_svg(picture);
  EXPECT_TRUE(holds(svg,
                    ">file 1 (&quot;&lt;A&amp;B&gt;&quot;), 0.000 to 10.000 s: information block 0x0022 good, not "
                    "sure; 2 doubtful bytes; 1 repaired</text>"));
  for (const char* group : {"<g id=\"file-1\"", "<g class=\"histogram\"", "<g class=\"margins\"", "<g class=\"speed\""})
    EXPECT_TRUE(holds(svg, group)) << group;
  EXPECT_TRUE(holds(svg, ">threshold 375 \xC2\xB5s</text>"));
  EXPECT_TRUE(holds(svg, ">short 253.2 \xC2\xB5s</text>"));
  EXPECT_TRUE(holds(svg, ">long 500 \xC2\xB5s</text>"));
  EXPECT_FALSE(holds(svg, "class=\"takes\""));

  // Several takes: which one gave each stretch, in the legend too.
  picture.takes = 2;
  picture.files[0].takes = {{5, 7, 0}, {7, 10, 1}};
  const std::string taken = tape_svg(picture);
  EXPECT_TRUE(holds(taken, "class=\"takes\""));
  EXPECT_TRUE(holds(taken, ">take 2</text>"));
}

// A block assembled from two takes: each take's stretch runs from its
// first byte to the next stretch's, the last one a byte past its last.
TEST(tape_picture, an_assembled_block_shows_which_take_gave_its_bytes) {
  found_file f;
  f.end_time = 240000;
  f.byte_period = 2400;  // a zero byte lasts a second
  block b;
  b.bytes = {0, 0};  // and the two of the checksum
  for (int i = 0; i < 4; ++i) b.readings.push_back({24000.0 * (i + 1), 0.8f, true});
  b.supplied = {{0, 3, 1}, {3, 4, 0}};
  b.doubtful = {{1, 48000}, {3, 96000}};
  f.data = b;
  const picture_file p = picture_of(f, 24000);
  ASSERT_EQ(p.takes.size(), 2u);
  EXPECT_DOUBLE_EQ(p.takes[0].from, 1);
  EXPECT_DOUBLE_EQ(p.takes[0].to, 4);
  EXPECT_EQ(p.takes[0].take, 1u);
  EXPECT_DOUBLE_EQ(p.takes[1].from, 4);
  EXPECT_DOUBLE_EQ(p.takes[1].to, 5);
  ASSERT_GE(p.marks.size(), 2u);
  EXPECT_EQ(p.marks[0].take, 1u);
  EXPECT_EQ(p.marks[1].take, 0u);

  // Taken whole from a reading that kept no byte times: its bytes' lengths
  // place it, ten short pulses for a zero byte without stop pulses.
  f.byte_period = 12;
  f.data = block{};
  f.data->bytes = {0};
  f.data->first_byte_time = 24000;
  f.data->supplied = {{0, 3, 1}};
  const picture_file whole = picture_of(f, 24000);
  ASSERT_EQ(whole.takes.size(), 1u);
  EXPECT_DOUBLE_EQ(whole.takes[0].from, 1);
  EXPECT_DOUBLE_EQ(whole.takes[0].to, (24000 + 3 * 10 * 12) / 24000.0);
}

}  // namespace
}  // namespace beepread
