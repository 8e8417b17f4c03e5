// The operations of the web page as a C interface over the libraries of
// listpack, beepcast, tapelist and beepread. Each takes the input bytes and
// the settings as words of the tool's command line, and returns a result
// holding the exit status, the output bytes and the messages exactly as the
// program prints them.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tool_result tool_result;

// listpack: the listing `bytes` read with the encoding options `options`
// (for instance "-s"), stored under `title`. The output is the tape image.
tool_result* convert_listing(const unsigned char* bytes, size_t size, const char* const* options, int option_count,
                             const char* title);

// beepcast: the tape image (or, with "-d", any file) `bytes` rendered with
// the options `options` (for instance "-r", "44100"). The output is the WAV.
tool_result* render_tape(const unsigned char* bytes, size_t size, const char* const* options, int option_count);

// tapelist: the tape image `bytes` listed with the options `options` (an
// encoding option, "--info", "--strict", "--no-warnings"); `name` stands
// for the image in messages. The output is the listing (or the summary).
tool_result* list_tape(const unsigned char* bytes, size_t size, const char* const* options, int option_count,
                       const char* name);

// beepread: every file found in the recording `bytes` (an audio file, read
// with the options `options`: "-d", "--channel" and "left" or "right", "-v",
// "--force", "--strict", "--no-warnings", "--report" and a file name); `name`
// stands for the recording in messages. Each image is one of the result's
// files, named as beepread names it in a directory (01-NAME.mzt); the -v
// report comes first among the messages. With "--report", the first file is
// the picture of the tape (SVG) under the name given, also when decoding fails.
tool_result* read_recording(const unsigned char* bytes, size_t size, const char* const* options, int option_count,
                            const char* name);

// beepread on a recording while it is being made: frames of `channels`
// interleaved float samples at `rate` fed as they come (the options "-d",
// "--channel" and "left" or "right", "--report" and a file name; `name`
// stands for the recording in messages). Each feed's result holds the files verified since the last one,
// named as read_recording names them; a failed feed (a channel the input
// lacks) says why. listen_gap notes that audio was lost before `frame`.
// listen_finish ends it, frees the listener and gives what read_recording
// gives for the whole recording (the picture among its files with
// "--report"), and where a file failed near lost audio, says so.
typedef struct tape_listener tape_listener;
tape_listener* listen_start(double rate, int channels, const char* const* options, int option_count, const char* name);
tool_result* listen_feed(tape_listener* listener, const float* samples, size_t frames);
void listen_gap(tape_listener* listener, double frame);
tool_result* listen_finish(tape_listener* listener);

// The time in seconds from the start of the signal to the first byte of
// its first block (the information block, or with `data_only` the data
// block) for the short-pulse width `width` (microseconds, as for "-w").
double block_start(const char* width, int data_only);

// beepcast's default for a setting: 0 the sampling rate (Hz), 1 the bits
// per sample, 2 the channels, 3 the short-pulse width (microseconds), 4 the
// stop bits; 0 for any other number.
double render_default(int setting);

int result_status(const tool_result* result);  // 0 on success, 1 on failure
const unsigned char* result_bytes(const tool_result* result);
size_t result_size(const tool_result* result);
int result_message_count(const tool_result* result);
// A message as printed, its newlines included (UTF-8).
const char* result_message(const tool_result* result, int index);
// The line of the listing a message is about, counted from 1; 0 for none.
int result_message_line(const tool_result* result, int index);
// What a message is: 0 an error, 1 a warning, 2 a note, 3 progress, 4 a
// line of beepread's -v report, 5 other text (help, version).
int result_message_kind(const tool_result* result, int index);
// The files of a call with several outputs (read_recording), in order.
int result_file_count(const tool_result* result);
const char* result_file_name(const tool_result* result, int index);
const unsigned char* result_file_bytes(const tool_result* result, int index);
size_t result_file_size(const tool_result* result, int index);
// 1 when both blocks of the file were verified; 0 for one kept by --force.
int result_file_verified(const tool_result* result, int index);
void free_result(tool_result* result);

#ifdef __cplusplus
}
#endif
