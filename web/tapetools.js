// tapetools: the operations of listpack, beepcast, tapelist and beepread
// for the page and for tests, on the WebAssembly build of the tools'
// libraries. Once the module is ready, window.tapetools holds them;
// window.tapetoolsReady is a promise of the same object.
//
//   convertListing(bytes, {encoding, title, replaceUnknown, machineTitle})
//     -> {status, image, messages, lines, line}
//   renderTape(bytes, {rate, bits, channels, width, stopBits, dataOnly})
//     -> {status, wav, messages}
//   listTape(bytes, {encoding, info, name}) -> {status, listing, messages}
//     (with info, the summary of the image in place of the listing; name
//     stands for the image in messages)
//   readRecording(bytes, {dataOnly, channel, verbose, force, name})
//     -> {status, files: [{name, image, verified}], messages}
//     (every file found in a WAV recording, as beepread finds them; channel
//     'left' or 'right', else the one that decodes; verbose puts the report
//     first among the messages; name stands for the recording in messages;
//     absent from a build without the reader)
//   blockStart({width, dataOnly}) -> seconds from the start of the signal
//     to the first byte of its first block
//   detectEncoding(bytes) -> 'utf-8' where the bytes tell, else null
//
// Bytes are Uint8Arrays; status is the tool's exit status; messages are the
// tool's texts as printed, one string each; lines[i] is the listing line
// that messages[i] is about (0 for none), and line the first of them.
(function (global) {
  'use strict';

  // The listpack option of each encoding the page offers.
  const encoding_options = {
    'utf-8': '-w',
    'euc-jp': '-e',
    'shift_jis': '-s',
  };

  const render_defaults = {
    rate: 24000, bits: 8, channels: 1, width: 250, stopBits: 0, dataOnly: false,
  };

  const utf8_bom = [0xEF, 0xBB, 0xBF];
  const pointer_size = 4;

  function detect_encoding(bytes) {
    if (utf8_bom.every((b, i) => bytes[i] === b)) return 'utf-8';
    try {
      new TextDecoder('utf-8', { fatal: true }).decode(bytes);
      return 'utf-8';
    } catch (e) {
      return null;
    }
  }

  function make_api(module) {
    const encoder = new TextEncoder();

    function copy_in(bytes) {
      const at = module._malloc(Math.max(bytes.length, 1));
      module.HEAPU8.set(bytes, at);
      return at;
    }

    // Calls body(pointer, count) with the words as an array of C strings.
    function with_words(words, body) {
      const strings = words.map((w) => copy_in(encoder.encode(String(w) + '\0')));  // freed below
      const array = module._malloc(Math.max(strings.length, 1) * pointer_size);
      strings.forEach((s, i) => { module.HEAPU32[array / pointer_size + i] = s; });
      try {
        return body(array, strings.length);
      } finally {
        strings.forEach((s) => module._free(s));
        module._free(array);
      }
    }

    function with_string(text, body) {
      const at = copy_in(encoder.encode(String(text) + '\0'));
      try {
        return body(at);
      } finally {
        module._free(at);
      }
    }

    function run(bytes, words, call) {
      const input = copy_in(bytes);
      try {
        return with_words(words, (array, count) => call(input, bytes.length, array, count));
      } finally {
        module._free(input);
      }
    }

    function take_files(result) {
      const files = [];
      for (let i = 0; i < module._result_file_count(result); i++) {
        const at = module._result_file_bytes(result, i);
        files.push({
          name: module.UTF8ToString(module._result_file_name(result, i)),
          image: module.HEAPU8.slice(at, at + module._result_file_size(result, i)),
          verified: module._result_file_verified(result, i) === 1,
        });
      }
      return files;
    }

    // The result as JavaScript values; `more` takes what else it holds
    // before it is freed.
    function take(result, more) {
      if (!result) return { status: 1, bytes: new Uint8Array(0), messages: ['cannot allocate memory\n'], line: 0 };
      if (more) more(result);
      const at = module._result_bytes(result);
      const size = module._result_size(result);
      const taken = {
        status: module._result_status(result),
        bytes: module.HEAPU8.slice(at, at + size),
        messages: [],
        lines: [],
      };
      for (let i = 0; i < module._result_message_count(result); i++) {
        taken.messages.push(module.UTF8ToString(module._result_message(result, i)));
        taken.lines.push(module._result_message_line(result, i));
      }
      module._free_result(result);
      return taken;
    }

    function convert_listing(bytes, { encoding = 'utf-8', title = '', replaceUnknown = false,
                                      machineTitle = false } = {}) {
      const option = encoding_options[String(encoding).toLowerCase()];
      if (!option) throw new RangeError('unknown encoding: ' + encoding);
      const words = [option];
      if (replaceUnknown) words.push('--replace-unknown');
      if (machineTitle) words.push('--machine-title');
      const r = with_string(title, (title_at) => take(run(bytes, words,
        (input, size, array, count) => module._convert_listing(input, size, array, count, title_at))));
      const line = r.lines.find((n) => n > 0) || 0;
      return { status: r.status, image: r.bytes, messages: r.messages, lines: r.lines, line };
    }

    function render_tape(bytes, settings = {}) {
      const s = Object.assign({}, render_defaults, settings);
      const words = ['-r', s.rate, '-q', s.bits, '-c', s.channels, '-w', s.width, '-s', s.stopBits];
      if (s.dataOnly) words.push('-d');
      const r = take(run(bytes, words, module._render_tape));
      return { status: r.status, wav: r.bytes, messages: r.messages };
    }

    function list_tape(bytes, { encoding = 'utf-8', info = false, name = 'image.mzt' } = {}) {
      const option = encoding_options[String(encoding).toLowerCase()];
      if (!option) throw new RangeError('unknown encoding: ' + encoding);
      const words = info ? [option, '--info'] : [option];
      const r = with_string(name, (name_at) => take(run(bytes, words,
        (input, size, array, count) => module._list_tape(input, size, array, count, name_at))));
      return { status: r.status, listing: r.bytes, messages: r.messages };
    }

    function read_recording(bytes, { dataOnly = false, channel = null, verbose = false, force = false,
      name = 'recording.wav' } = {}) {
      const words = [];
      if (dataOnly) words.push('-d');
      if (channel) words.push('--channel', channel);
      if (verbose) words.push('-v');
      if (force) words.push('--force');
      let files = [];
      const r = with_string(name, (name_at) => take(run(bytes, words,
        (input, size, array, count) => module._read_recording(input, size, array, count, name_at)),
      (result) => { files = take_files(result); }));
      return { status: r.status, files, messages: r.messages };
    }

    function block_start(settings = {}) {
      const s = Object.assign({}, render_defaults, settings);
      return with_string(s.width, (width_at) => module._block_start(width_at, s.dataOnly ? 1 : 0));
    }

    const api = {
      convertListing: convert_listing,
      renderTape: render_tape,
      listTape: list_tape,
      blockStart: block_start,
      detectEncoding: detect_encoding,
      encodings: Object.keys(encoding_options),
      renderDefaults: Object.freeze(Object.assign({}, render_defaults)),
    };
    if (module._read_recording) api.readRecording = read_recording;
    return Object.freeze(api);
  }

  global.tapetoolsReady = create_tapetools_module().then((module) => {
    global.tapetools = make_api(module);
    return global.tapetools;
  });
})(window);
