// The judgement of each file found: a block is good only when it ends at a
// byte boundary, every byte is framed alike and its checksum holds.
#include "beepread/report.h"

#include <algorithm>
#include <cstdio>

#include "beepread/format.h"
#include "beepread/tape_picture.h"
#include "tapelist/name_text.h"
#include "common/tape_layout.h"

namespace beepread {

namespace {

constexpr double microseconds = 1e6;

// Of a pulse of `period` frames: a half's length in microseconds, as a
// short pulse is given.
double half_us(double period, double sampling_rate) { return period / 2 / sampling_rate * microseconds; }
constexpr char utf8_codeset[] = "UTF-8";
constexpr char16_t non_ascii = 0x80;

// The name: the field up to its end mark and without the padding.
std::string_view name_bytes(const std::vector<std::uint8_t>& information) {
  // The information block may be missing or cut short, so the field is clipped to the bytes there
  // are. When they end before the field starts, the name stays empty and no pointer is formed past
  // them. The result is a view, so `information` must outlive it.
  const std::size_t end = std::min(information.size(), tape_layout::name_field_offset + tape_layout::name_field_size);
  std::string_view name;
  if (end > tape_layout::name_field_offset)
    name = {reinterpret_cast<const char*>(information.data()) + tape_layout::name_field_offset,
            end - tape_layout::name_field_offset};
  // The length of 2 is given because the second end mark is a NUL, at which a plain C string would
  // stop. With neither mark in the field, the whole field is the name.
  name = name.substr(0, name.find_first_of(std::string_view("\r\0", 2)));
  return tapelist::name_without_filler(name);
}

// The name as text: its characters where it is in the machine's own code
// (in the encoding of the messages), printable ASCII otherwise, and '?' for
// each byte without a character.
std::string name_of(const std::vector<std::uint8_t>& information, tapelist::name_reader& names) {
  std::string name;
  for (const tapelist::name_piece& p : names.read(name_bytes(information)).pieces)
    name += p.text.empty() ? std::string(p.bytes.size(), '?') : p.text;
  return name;
}

// The name is quoted only from an information block of full size; otherwise the file goes by its
// number alone. Messages and the titles in the picture both use this label.
std::string label(unsigned order, const found_file& f, tapelist::name_reader& names) {
  if (!f.information || f.information->bytes.size() < tape_layout::information_block_size)
    return format("file %u", order);
  return format("file %u (\"%s\")", order, name_of(f.information->bytes, names).c_str());
}

// Names the first cause that applies, so a block both incomplete and badly framed reads
// "incomplete". The checksum computed from the bytes is shown only when the block is complete and
// well framed, where the mismatch itself is the news.
std::string checksum_text(const block& b) {
  std::string text = format("0x%04x ", b.checksum_on_tape);
  if (b.good()) return text + (b.sure() ? "good" : "good, not sure");
  if (!b.complete) return text + "incomplete";
  if (!b.framing_ok) return text + "framing broken";
  return text + format("bad (the bytes give 0x%04x)", b.checksum_of_bytes);
}

std::string verbose_line(unsigned order, const decoded_file& d, const recording_facts& facts,
                         tapelist::name_reader& names) {
  const found_file& f = d.file;
  const double width_us = half_us(f.byte_period, facts.sampling_rate);
  std::string line = format("file %u at %.3f s: short pulse %.1f us (speed %.3f), %u stop pulses", order,
                            f.start_time / facts.sampling_rate, width_us, nominal_short_us / width_us, f.stop_pulses);
  if (f.information) {
    line += ", name \"" + name_of(f.information->bytes, names) + "\"";
    const std::size_t size = f.data ? f.data->bytes.size() : 0;
    line += format(", %zu bytes, checksums %s", size, checksum_text(*f.information).c_str());
    line += f.data ? ", " + checksum_text(*f.data) : ", no data block";
  } else if (f.data) {
    line += format(", %zu bytes, checksum %s", f.data->bytes.size(), checksum_text(*f.data).c_str());
  }
  if (facts.channels > 1) line += d.channel == 0 ? ", left channel" : ", right channel";
  if (d.inverted) line += ", inverted polarity";
  return line + "\n";
}

// Of a block assembled from several takes: which take gave which bytes,
// by their offsets in the image (the block's first byte at `base`).
std::string supply_line(unsigned order, const char* which, const block& b, std::size_t base) {
  std::string line = format("file %u, %s block:", order, which);
  const char* separator = " bytes";
  for (const take_range& r : b.supplied) {
    // Ranges are half-open and takes count from 0, while the text shows inclusive offsets and
    // counts takes from 1: with a base of 100, the range 0 to 16 of take 0 prints as "bytes
    // 100-115 from take 1". A range that starts past the bytes ends the list; for an empty block
    // this comes before the subtraction below could wrap.
    if (r.first >= b.bytes.size()) break;
    const std::size_t last = std::min(r.end, b.bytes.size()) - 1;
    line += r.first == last ? format("%s %zu from take %u", separator, base + r.first, r.take + 1)
                            : format("%s %zu-%zu from take %u", separator, base + r.first, base + last, r.take + 1);
    separator = ",";
  }
  return line + "\n";
}

// Where each take lost the bytes of a block that no take read.
std::string loss_list(const block& b, const std::vector<std::string>& takes) {
  std::string text;
  for (const take_loss& l : b.lost) {
    if (!text.empty()) text += ", ";
    text += l.take < takes.size() ? format("take %u (%s) has none ", l.take + 1, takes[l.take].c_str())
                                  : format("take %u has none ", l.take + 1);
    // These times are in seconds already, unlike those of doubtful bytes, which are in frames and
    // need the rate. A negative `to` marks a loss with no end.
    text += l.to < 0 ? format("from %.3f s on", l.from) : format("from %.3f s to %.3f s", l.from, l.to);
  }
  return text;
}

constexpr std::size_t listed_doubtful_bytes = 8;

// The doubtful bytes of a good block by their offsets in the image (the
// block's first byte at `base`) and times, the first few of them.
std::string doubtful_list(const block& b, std::size_t base, double rate) {
  std::string text;
  const std::size_t count = b.doubtful.size(), listed = std::min(count, listed_doubtful_bytes);
  for (std::size_t k = 0; k < listed; ++k) {
    const doubtful_byte& d = b.doubtful[k];
    // The "and" goes before the last byte only when all are listed: three give "a, b and c". Ten
    // give eight parted by commas, then "and 2 more" from the line after the loop.
    if (k > 0) text += k + 1 == count ? " and " : ", ";
    // Doubtful bytes are indexed on past the block's own bytes into its checksum, which has no
    // offset in the image and so is named instead.
    text += d.index < b.bytes.size() ? format("%zu (%.3f s)", base + d.index, d.time / rate)
                                     : format("the checksum (%.3f s)", d.time / rate);
  }
  if (listed < count) text += format(" and %zu more", count - listed);
  return text;
}

// The failure of a block, or nothing when it is good and sure.
std::string block_failure(const std::string& who, const char* which, const block& b, std::size_t base, double rate,
                          const std::vector<std::string>& takes) {
  // The order of these tests picks the message. Bytes that no take read come first and are told by
  // offset, since each take has its own times. A block whose checksum holds but which is not sure
  // also returns text, and so counts as a failure to the callers, which test only whether the text
  // is empty.
  if (!b.lost.empty())
    return format("%s: no take read the %s block from offset %zu: %s\n", who.c_str(), which, base + b.first_unread,
                  loss_list(b, takes).c_str()) +
           diagnostics::format_diagnostic("beepread", {}, "note",
                                          "every take lost the signal there; play that part of the tape again, "
                                          "on another deck if you can, and read the new take with these");
  if (b.good() && !b.sure())
    return format("%s: the %s block is not sure: its checksum holds, but the bytes at %s may be misread\n", who.c_str(),
                  which, doubtful_list(b, base, rate).c_str()) +
           diagnostics::format_diagnostic(
               "beepread", {}, "note",
               "their pulses lay near the short/long threshold, or the readings of them disagree; "
               "play the tape again, or write the image anyway with --force");
  if (b.good()) return "";
  // Tested before the general message, so that a recording cut off in the middle of a block is not
  // reported as damage on the tape.
  if (b.recording_ended)
    return format("%s: the recording ends inside the %s block, at %.3f s\n", who.c_str(), which,
                  b.doubtful_time / rate);
  return format("%s: damaged %s block, first doubtful byte at %.3f s\n", who.c_str(), which, b.doubtful_time / rate);
}

// A voice codec at a low rate (GSM, AMR-NB, Opus at 24 kbit/s and below)
// passes a lead-in's steady tone almost as it was, but rebuilds the tape
// mark and the bytes as it would speech. On our sweeps its lead-ins are as
// steady as a clean recording's (a short pulse varies by under 5%, the
// sample grid of a render included), and what follows fails one of three
// ways: no tape mark but a run of long pulses, a block that breaks off
// within a few bytes, most of them weak or unframed, or a block where one
// byte in twenty or more lost its frame. Noise that ruins a block as much
// leaves its lead-in unsteady (10% and more), a recording cut short ends
// inside its block or lead-in, and a tape mark or bytes broken by a
// dropout leave the bytes around it framed. Music codecs at rates too low
// for them and filters that take away the short pulse's tone get the note
// too at times; the remedy it names is theirs as well.
constexpr double steady_lead_in = 0.05;
constexpr double codec_unframed_share = 0.05;
// A lead-in with no tape mark counts only at a tape's pitch: other steady
// tones (music, a sweep through a codec) break into long pulses too.
constexpr double slowest_tape = 0.8, fastest_tape = 1.25;
constexpr std::size_t codec_telling_bytes = 32;  // fewer: a block that broke off early
constexpr double clean_byte_margin = 0.5;        // the mean margin of the bytes of a clean reading
constexpr char codec_cause[] =
    "a lossy voice codec? Record the tape again as WAV or FLAC, or through a music codec at 64 kbit/s or more";
constexpr char distorted_pulses[] = "the pulses are too distorted to read; ";
constexpr char distorted_mark[] = "a lead-in was found, but its tape mark is too distorted to read; ";

// The note that names a lossy voice codec as the likely cause of `what`.
diagnostics::message codec_note(const std::string& recording, const char* what) {
  return {diagnostics::format_diagnostic("beepread", {recording}, "note", std::string(what) + codec_cause),
          diagnostics::message_kind::note};
}

// A tape's lead-in, steady and of a tape's pitch, whose tape mark broke up.
bool broken_tape_mark(const recording_facts& facts) {
  return std::any_of(facts.lead_ins.unmarked.begin(), facts.lead_ins.unmarked.end(), [&](const unmarked_lead_in& u) {
    const double speed = nominal_short_us / half_us(u.period, facts.sampling_rate);
    return u.spread <= steady_lead_in && speed >= slowest_tape && speed <= fastest_tape;
  });
}

bool distorted_as_by_a_codec(const block& b, const lead_in_signs& signs) {
  if (signs.steadiest > steady_lead_in || b.good() || b.recording_ended) return false;
  const std::size_t read = b.readings.size();
  if (read >= codec_telling_bytes) {
    const auto unframed =
        std::count_if(b.readings.begin(), b.readings.end(), [](const byte_reading& r) { return !r.framed; });
    return static_cast<double>(unframed) >= codec_unframed_share * static_cast<double>(read);
  }
  // Broke off early: nothing read at all, or bytes read weakly.
  if (read == 0) return b.bytes.empty();
  double margins = 0;
  for (const byte_reading& r : b.readings) margins += r.margin;
  return margins < clean_byte_margin * static_cast<double>(read);
}

std::vector<std::uint8_t> image_of(const found_file& f, bool data_only) {
  std::vector<std::uint8_t> bytes;
  if (!data_only) {
    bytes = f.information ? f.information->bytes : std::vector<std::uint8_t>{};
    // Brings the information part to its exact size, filling with zeros when the block is short or
    // missing and cutting what is over. The data therefore starts at the same offset in each full
    // image, the one the messages use as the base of the data block.
    bytes.resize(tape_layout::information_block_size);
  }
  if (f.data) bytes.insert(bytes.end(), f.data->bytes.begin(), f.data->bytes.end());
  return bytes;
}

// The failures of one file; empty when it is good.
std::string file_failures(unsigned order, const found_file& f, const options& o, double rate,
                          tapelist::name_reader& names) {
  // Relies on a found file having at least one of its two blocks, and a data block when only data
  // was asked for: the data block is read below without a test in those cases.
  const std::string who = label(order, f, names);
  std::string text;
  if (!o.data_only) {
    if (!f.information)
      return format("%s: a data block without its information block, at %.3f s\n", who.c_str(),
                    f.data->first_byte_time / rate);
    text += block_failure(who, "information", *f.information, 0, rate, o.recordings);
    // The end of the recording already explains why no data block follows, so a second message
    // about it would add nothing.
    if (!f.data && f.information->recording_ended) return text;
    if (!f.data) return text + who + ": no data block follows the information block\n";
  }
  // With -d the image starts with the data itself, so its offsets count from 0; otherwise they
  // count from behind the information block.
  return text +
         block_failure(who, "data", *f.data, o.data_only ? 0 : tape_layout::information_block_size, rate, o.recordings);
}

std::string size_warning(unsigned order, const found_file& f, tapelist::name_reader& names) {
  if (!f.information || !f.data || !f.information->sure() || !f.data->sure()) return "";
  const auto& info = f.information->bytes;
  const std::size_t size = tape_layout::size_field(info.data());
  if (size == f.data->bytes.size()) return "";
  return format("%s: the data block holds %zu bytes, the size field says %zu", label(order, f, names).c_str(),
                f.data->bytes.size(), size);
}

// A slash is not among these, so a name read from tape cannot lead into another directory. Spaces
// are left out too.
bool is_safe_in_file_names(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' ||
         c == u'-';
}

// The picture's view of the recording; its texts are UTF-8 whatever the
// locale.
tape_picture picture_of_recording(const std::vector<decoded_file>& found, const options& o,
                                  const recording_facts& facts) {
  // A reader of its own, since the one used for messages encodes in the codeset of the options.
  tapelist::name_reader names(utf8_codeset);
  tape_picture picture;
  picture.recording = o.recording == "-" ? "standard input" : o.recording;
  picture.seconds = static_cast<double>(facts.frames) / facts.sampling_rate;
  // The list of takes may be empty, but the picture then still counts one.
  picture.takes = std::max(1u, static_cast<unsigned>(o.recordings.size()));
  picture.note = "no tape signal found";
  for (std::size_t i = 0; i < found.size(); ++i) {
    const found_file& f = found[i].file;
    const unsigned order = static_cast<unsigned>(i + 1);
    picture_file p = picture_of(f, facts.sampling_rate);
    p.title = label(order, f, names);
    const auto verdict = [](const char* which, const std::optional<block>& b) {
      return b ? std::string(which) + " block " + checksum_text(*b) : std::string("no ") + which + " block";
    };
    p.verdict =
        o.data_only ? verdict("data", f.data) : verdict("information", f.information) + ", " + verdict("data", f.data);
    // Runs the same judgement as the messages do, so a block that is good but not sure marks its
    // file as failed here too. The text itself is dropped.
    p.failed = !file_failures(order, f, o, facts.sampling_rate, names).empty();
    picture.files.push_back(std::move(p));
  }
  return picture;
}

}  // namespace

// The number leads, which keeps two files of the same name apart. File 3 named GAME becomes
// "03-GAME.mzt", one without a name "03.mzt", and with -d "03.bin", as there is then no
// information block to take a name from.
std::string image_file_name(unsigned order, const std::vector<std::uint8_t>& information, bool data_only,
                            tapelist::name_reader& names) {
  std::string name = format("%02u", order);
  if (data_only) return name + ".bin";
  const tapelist::name_reading reading = names.read(name_bytes(information));
  std::string title;
  // A name in the machine's characters keeps them, where file names are
  // UTF-8 as the messages are; every other name keeps the safe ASCII only.
  const bool characters =
      reading.form == tapelist::name_form::machine && reading.whole() && names.codeset() == utf8_codeset;
  for (const tapelist::name_piece& p : reading.pieces) {
    if (!characters) {
      for (const char c : p.bytes) title += is_safe_in_file_names(static_cast<unsigned char>(c)) ? c : '_';
      continue;
    }
    // Characters from 0x80 up are kept, while ASCII is still held to the short list, so a space
    // turns into an underscore here as well.
    for (const char16_t c : p.characters)
      title += is_safe_in_file_names(c) || c >= non_ascii ? names.encode(std::u16string(1, c)) : "_";
  }
  return (title.empty() ? name : name + "-" + title) + ".mzt";
}

// The first later file with the first one's information block, read
// surely, that reads well; 0 when none does.
std::size_t well_read_copy(const std::vector<decoded_file>& found, const options& o, double rate,
                           tapelist::name_reader& names) {
  const std::optional<block>& first = found.front().file.information;
  if (!first || !first->sure()) return 0;
  for (std::size_t i = 1; i < found.size(); ++i) {
    const found_file& f = found[i].file;
    if (f.information && f.information->bytes == first->bytes &&
        file_failures(static_cast<unsigned>(i + 1), f, o, rate, names).empty())
      return i;
  }
  return 0;
}

outcome judge(const std::vector<decoded_file>& found, const options& o, const recording_facts& facts,
              bool to_directory) {
  outcome result;
  tapelist::name_reader names(o.codeset);
  const double rate = facts.sampling_rate;
  if (!o.report.empty()) {
    const std::string svg = tape_svg(picture_of_recording(found, o, facts));
    result.picture = image{o.report, std::vector<std::uint8_t>(svg.begin(), svg.end())};
  }
  if (o.verbose) result.report.push_back(recording_line(o.recording, facts));
  if (found.empty()) {
    result.messages.push_back({"no tape signal found in " + o.recording + "\n"});
    if (broken_tape_mark(facts)) result.messages.push_back(codec_note(o.recording, distorted_mark));
    result.failed = true;
    return result;
  }
  const std::size_t wanted = to_directory ? found.size() : 1;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const found_file& f = found[i].file;
    const unsigned order = static_cast<unsigned>(i + 1);
    if (o.verbose) {
      result.report.push_back(verbose_line(order, found[i], facts, names));
      if (f.information && !f.information->supplied.empty())
        result.report.push_back(supply_line(order, "information", *f.information, 0));
      if (f.data && !f.data->supplied.empty())
        result.report.push_back(
            supply_line(order, "data", *f.data, o.data_only ? 0 : tape_layout::information_block_size));
    }
    if (i >= wanted) continue;
    const std::string failures = file_failures(order, f, o, rate, names);
    const std::string warning = size_warning(order, f, names);
    if (!warning.empty()) result.warnings.add(warning);
    if (!failures.empty()) {
      result.messages.push_back({failures});
      result.failed = true;
      if (!o.force) continue;
    }
    const std::vector<std::uint8_t> info = f.information ? f.information->bytes : std::vector<std::uint8_t>{};
    result.images.push_back(
        {to_directory ? o.output + "/" + image_file_name(order, info, o.data_only, names) : o.output,
         image_of(f, o.data_only), failures.empty()});
  }
  const lead_in_signs& signs = facts.lead_ins;
  const bool codec_distorted =
      std::any_of(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(wanted), [&](const decoded_file& d) {
        return (d.file.information && distorted_as_by_a_codec(*d.file.information, signs)) ||
               (d.file.data && distorted_as_by_a_codec(*d.file.data, signs));
      });
  if (codec_distorted) result.messages.push_back(codec_note(o.recording, distorted_pulses));
  const bool data_blocks_only =
      std::all_of(found.begin(), found.end(), [](const decoded_file& d) { return !d.file.information; });
  // Where a codec broke the information block's tape mark, -d would not help.
  if (!o.data_only && data_blocks_only && !codec_distorted) {
    result.messages.push_back(
        {diagnostics::format_diagnostic("beepread", {o.recording}, "note",
                                        "only data blocks were found, as beepcast -d writes them; try -d"),
         diagnostics::message_kind::note});
  }
  // A program was often saved twice for safety: where the first copy
  // failed, another that reads well is worth a directory.
  if (!to_directory && result.failed && !o.data_only) {
    if (const std::size_t copy = well_read_copy(found, o, rate, names); copy != 0)
      result.messages.push_back(
          {diagnostics::format_diagnostic(
               "beepread", {}, "note",
               format("%s reads well and has the same information block, so it is most likely a copy of file 1; "
                      "name a directory as the output to get every file",
                      label(static_cast<unsigned>(copy + 1), found[copy].file, names).c_str())),
           diagnostics::message_kind::note});
  }
  // Said once the first file is written; after a failure it would only hide the message.
  if (!to_directory && found.size() > 1 && !result.failed) {
    const std::size_t more = found.size() - 1;
    result.closing_notes.push_back(diagnostics::format_diagnostic(
        "beepread", {}, "note",
        format("%zu more file%s in the recording; name a directory as the output to get every file", more,
               more == 1 ? "" : "s")));
  }
  return result;
}

// The length comes from the frames and the rate: 88200 frames at 44100 Hz print as 2.000 s.
std::string recording_line(const std::string& name, const recording_facts& facts) {
  return format("%s: %.0f Hz, %u channel%s, %.3f s\n", name.c_str(), facts.sampling_rate, facts.channels,
                facts.channels == 1 ? "" : "s", static_cast<double>(facts.frames) / facts.sampling_rate);
}

std::string locale_codeset() { return tapelist::locale_codeset(); }

}  // namespace beepread
