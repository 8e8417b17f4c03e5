// tapetools: the operations of listpack, beepcast, tapelist and beepread
// for the page and for tests, on the WebAssembly build of the tools'
// libraries. Once the module is ready, window.tapetools holds them;
// window.tapetoolsReady is a promise of the same object.
//
//   convertListing(bytes, {encoding, title, replaceUnknown, machineTitle})
//     -> {status, image, messages, kinds, lines, line}
//   renderTape(bytes, {rate, bits, channels, width, stopBits, dataOnly})
//     -> {status, wav, messages, kinds} (beepcast's defaults, which
//     renderDefaults holds, for the settings left out)
//   listTape(bytes, {encoding, info, name}) -> {status, listing, messages, kinds}
//     (with info, the summary of the image in place of the listing; name
//     stands for the image in messages)
//   readRecording(bytes, {dataOnly, channel, verbose, force, picture, name})
//     -> {status, files: [{name, image, verified}], picture, messages, kinds}
//     (every file found in a WAV recording, as beepread finds them; channel
//     'left' or 'right', else the one that decodes; verbose puts the report
//     first among the messages; with picture, picture is the SVG that
//     beepread --report draws, also when decoding fails, else null; name
//     stands for the recording in messages; absent from a build without the
//     reader)
//   listen({seconds, channel, dataOnly, picture, name, onFile, onLevel, onWave, onGap})
//     -> {stop(), done}, done a promise of
//     {status, files: [{name, image, verified}], picture, messages, kinds, wav, dropouts}
//     (beepread on the audio input while the tape plays: each file is given
//     to onFile as soon as its data block is verified; onLevel gets
//     {peak, rms, seconds} of the input for a meter, onWave {min, max,
//     seconds} for a live waveform, a column each per `waveColumn` seconds,
//     onGap {seconds} where audio was lost. It stops after `seconds` of
//     audio, else at stop(); wav is the whole capture, dropouts the number
//     of gaps, picture as readRecording's, drawn at the end; absent from a
//     build without the reader)
//   blockStart({width, dataOnly}) -> seconds from the start of the signal
//     to the first byte of its first block
//   detectEncoding(bytes) -> 'utf-8' where the bytes tell, else null
//
// Bytes are Uint8Arrays; status is the tool's exit status; messages are the
// tool's texts as printed, one string each; kinds[i] says what messages[i]
// is ('error', 'warning', 'note', 'progress', 'report' for a line of the -v
// report, 'text'); lines[i] is the listing line
// that messages[i] is about (0 for none), and line the first of them.
(function (global) {
  'use strict';

  // The listpack option of each encoding the page offers.
  const encoding_options = {
    'utf-8': '-w',
    'euc-jp': '-e',
    'shift_jis': '-s',
  };

  // What each message is, by the number result_message_kind gives.
  const message_kinds = ['error', 'warning', 'note', 'progress', 'report', 'text'];
  // beepcast's defaults, by the number render_default takes.
  const render_setting_order = ['rate', 'bits', 'channels', 'width', 'stopBits'];

  const utf8_bom = [0xEF, 0xBB, 0xBF];
  const capture_batch_frames = 4096;  // frames the capture sends at once
  const wave_column = 0.01;  // seconds of audio in a column of the live waveform
  const pointer_size = 4;
  // The name beepread's --report is given: the picture comes back first
  // among the files under it, where no image can be named so.
  const picture_name = 'tape.svg';

  // The picture taken out of the files it leads when it was asked for
  // under `name`, else null. The worker gets it as its source too.
  function take_picture(files, name) {
    return name && files.length > 0 && files[0].name === name ? files.shift().image : null;
  }

  function detect_encoding(bytes) {
    if (utf8_bom.every((b, i) => bytes[i] === b)) return 'utf-8';
    try {
      new TextDecoder('utf-8', { fatal: true }).decode(bytes);
      return 'utf-8';
    } catch (e) {
      return null;
    }
  }


  // ---- listening ----

  // The capture: an AudioWorklet gathers the raw frames of the input and
  // sends them, a batch at a time, straight to the decoding worker, with a
  // note wherever the context's frame counter skipped frames.
  const capture_source = `
    class tape_capture extends AudioWorkletProcessor {
      constructor() {
        super();
        this.batch = null;
        this.filled = 0;
        this.next = -1;
        this.port.onmessage = (event) => {
          if (event.data.port) this.worker = event.data.port;
          if (event.data.flush) {
            this.send();
            this.worker.postMessage({ end: true });
            this.ended = true;
          }
        };
      }
      send() {
        if (!this.batch || this.filled === 0) return;
        const samples = this.batch.map((c) => c.slice(0, this.filled));
        this.worker.postMessage({ samples, frame: this.first }, samples.map((c) => c.buffer));
        this.filled = 0;
      }
      process(inputs) {
        if (this.ended) return false;
        const input = inputs[0];
        if (!this.worker || input.length === 0) return true;
        const frames = input[0].length;
        if (this.next >= 0 && currentFrame > this.next) {
          this.send();
          this.worker.postMessage({ lost: currentFrame - this.next });
        }
        this.next = currentFrame + frames;
        if (!this.batch || this.batch.length !== input.length) {
          this.send();
          this.batch = input.map(() => new Float32Array(${capture_batch_frames}));
        }
        if (this.filled === 0) this.first = currentFrame;
        input.forEach((channel, c) => this.batch[c].set(channel, this.filled));
        this.filled += frames;
        if (this.filled + frames > ${capture_batch_frames}) {
          this.send();
          this.batch = null;
        }
        return true;
      }
    }
    registerProcessor('tape-capture', tape_capture);`;

  // The worker: beepread's stream reader over the frames, the capture kept
  // as 16-bit samples for its WAV, the level and waveform for the page.
  function listen_worker(create_module, wave_column, message_kinds, take_picture) {
    const word_size = 4;
    const sample_size = 2;
    const full_scale = 32767;
    const level_interval = 0.05;  // seconds of audio between reports of the level
    const encoder = new TextEncoder();
    let module = null;
    let settings = null;
    let listener = 0;
    let channels = 0;
    let frames = 0;
    let limit = Infinity;
    let ended = false;
    let failed = null;
    let dropouts = 0;
    // The context's frame and the capture's at the start of the last batch.
    let context_frame = 0, capture_frame = 0;
    const chunks = [];  // Int16Arrays of interleaved frames
    let buffer = 0, buffer_frames = 0;
    const waiting = [];
    const level = { peak: 0, squares: 0, count: 0, next: 0 };
    const wave = { min: [], max: [], low: 1, high: -1, filled: 0 };

    function c_string(text) {
      const bytes = encoder.encode(text + '\0');
      const at = module._malloc(bytes.length);
      module.HEAPU8.set(bytes, at);
      return at;
    }

    function start_listener(count) {
      channels = count;
      const strings = settings.words.map(c_string);
      const array = module._malloc(Math.max(strings.length, 1) * word_size);
      strings.forEach((s, i) => { module.HEAPU32[array / word_size + i] = s; });
      const name = c_string(settings.name);
      listener = module._listen_start(settings.rate, channels, array, strings.length, name);
      strings.forEach((s) => module._free(s));
      module._free(array);
      module._free(name);
    }

    function take_result(result) {
      const taken = { status: module._result_status(result), files: [], messages: [] };
      for (let i = 0; i < module._result_file_count(result); i++) {
        const at = module._result_file_bytes(result, i);
        taken.files.push({
          name: module.UTF8ToString(module._result_file_name(result, i)),
          image: module.HEAPU8.slice(at, at + module._result_file_size(result, i)),
          verified: module._result_file_verified(result, i) === 1,
        });
      }
      taken.kinds = [];
      for (let i = 0; i < module._result_message_count(result); i++) {
        taken.messages.push(module.UTF8ToString(module._result_message(result, i)));
        taken.kinds.push(message_kinds[module._result_message_kind(result, i)]);
      }
      module._free_result(result);
      return taken;
    }

    function note_level(samples, count) {
      for (let i = 0; i < count * channels; i++) {
        const x = samples[i];
        const a = Math.abs(x);
        if (a > level.peak) level.peak = a;
        level.squares += x * x;
        wave.low = Math.min(wave.low, x);
        wave.high = Math.max(wave.high, x);
        if ((i + 1) % channels === 0 && ++wave.filled >= wave_column * settings.rate) {
          wave.min.push(wave.low);
          wave.max.push(wave.high);
          wave.low = 1;
          wave.high = -1;
          wave.filled = 0;
        }
      }
      level.count += count * channels;
      const seconds = frames / settings.rate;
      if (seconds < level.next) return;
      level.next = seconds + level_interval;
      postMessage({
        level: { peak: level.peak, rms: Math.sqrt(level.squares / Math.max(level.count, 1)), seconds },
        wave: { min: wave.min, max: wave.max, seconds },
      });
      level.peak = level.squares = level.count = 0;
      wave.min = [];
      wave.max = [];
    }

    function feed(batch) {
      if (!listener) start_listener(Math.min(batch.length, 2));
      const count = Math.min(batch[0].length, limit - frames);
      if (count <= 0) return;
      if (count > buffer_frames) {
        if (buffer) module._free(buffer);
        buffer_frames = Math.max(count, 8192);
        buffer = module._malloc(buffer_frames * channels * word_size);
      }
      const samples = module.HEAPF32.subarray(buffer / word_size, buffer / word_size + count * channels);
      const kept = new Int16Array(count * channels);
      for (let c = 0; c < channels; c++) {
        const from = batch[c] || batch[0];
        for (let i = 0; i < count; i++) {
          const x = from[i];
          samples[i * channels + c] = x;
          kept[i * channels + c] = Math.round(Math.max(-1, Math.min(1, x)) * full_scale);
        }
      }
      chunks.push(kept);
      frames += count;
      note_level(samples, count);
      const r = take_result(module._listen_feed(listener, buffer, count));
      r.files.forEach((file) => postMessage({ file }, [file.image.buffer]));
      if (r.status !== 0) {
        failed = r;
        postMessage({ failed: true });
      }
      if (frames >= limit) postMessage({ limit: true });
    }

    function wav() {
      const data = frames * channels * sample_size;
      const bytes = new Uint8Array(44 + data);
      const view = new DataView(bytes.buffer);
      const text = (at, s) => { for (let i = 0; i < s.length; i++) bytes[at + i] = s.charCodeAt(i); };
      text(0, 'RIFF'); view.setUint32(4, 36 + data, true); text(8, 'WAVEfmt ');
      view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, channels, true);
      view.setUint32(24, settings.rate, true); view.setUint32(28, settings.rate * channels * sample_size, true);
      view.setUint16(32, channels * sample_size, true); view.setUint16(34, 16, true);
      text(36, 'data'); view.setUint32(40, data, true);
      let at = 44;
      for (const chunk of chunks) {
        bytes.set(new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength), at);
        at += chunk.byteLength;
      }
      chunks.length = 0;
      return bytes;
    }

    function finish() {
      if (ended) return;
      ended = true;
      if (!listener) start_listener(1);
      const r = take_result(module._listen_finish(listener));
      const said = failed || r;
      const picture = take_picture(r.files, settings.picture);
      const result = { status: failed ? 1 : r.status, files: r.files, picture, messages: said.messages,
        kinds: said.kinds, wav: null, dropouts };
      if (channels === 0) channels = 1;
      result.wav = wav();
      postMessage({ done: result },
        [result.wav.buffer, ...result.files.map((f) => f.image.buffer), ...(picture ? [picture.buffer] : [])]);
    }

    // Audio lost at the capture's frame `at`.
    function gap(at) {
      dropouts++;
      if (listener) module._listen_gap(listener, at);
      postMessage({ gap: { seconds: at / settings.rate } });
    }

    function take(message) {
      if (!module) {
        waiting.push(message);
        return;
      }
      if (ended) return;
      if (message.samples && !failed) {
        context_frame = message.frame;
        capture_frame = frames;
        feed(message.samples);
      } else if (message.lost) {
        gap(frames);
      } else if (message.late) {
        // The context's time when its clock was seen behind: the audio went
        // just before it.
        gap(Math.max(0, Math.min(frames, capture_frame + message.at * settings.rate - context_frame)));
      } else if (message.end) {
        finish();
      }
    }

    onmessage = (event) => {
      const message = event.data;
      if (!message.start) {
        take(message);
        return;
      }
      settings = message;
      limit = message.frames || Infinity;
      message.port.onmessage = (e) => take(e.data);
      create_module().then((m) => {
        module = m;
        waiting.splice(0).forEach(take);
      });
    };
  }

  // Gaps the frame counter cannot see: the context's clock falling behind
  // the page's by more than this, in seconds, means audio was lost.
  const clock_slip = 0.008;
  const clock_interval_ms = 100;
  const capture_latency = 0.5;  // seconds
  const flush_wait_ms = 2000;
  const backstop_ms = 5000;

  const listen_messages = {
    insecure: 'this page may not use the microphone here: open it over https:// or from a file on this device\n',
    unsupported: 'this browser cannot record audio in a page; use a current browser\n',
    refused: 'the microphone was refused: allow it for this page (the icon beside the address), then press Listen again\n',
    no_device: 'no audio input found: connect the tape recorder to the line or microphone input, then press Listen again\n',
    busy: 'the audio input could not be started (another program may be using it): close it and press Listen again\n',
    failed: 'the audio input could not be started: ',
    stopped: 'the decoder stopped: ',
    not_started: 'stopped before the audio input started\n',
  };

  function input_failure(error) {
    switch (error && error.name) {
      case 'NotAllowedError': case 'SecurityError': return listen_messages.refused;
      case 'NotFoundError': case 'OverconstrainedError': return listen_messages.no_device;
      case 'NotReadableError': case 'AbortError': return listen_messages.busy;
      default: return listen_messages.failed + (error && error.message || String(error)) + '\n';
    }
  }

  function make_listen(factory) {
    // The module's factory, as its source, made again in the worker; it
    // looks for the script's own address, which a worker made from text
    // has none of.
    const worker_source = () => `var _scriptDir, _scriptName; (${listen_worker})(${factory}, ${wave_column}, ` +
      `${JSON.stringify(message_kinds)}, ${take_picture});`;

    return function listen({ seconds = 0, channel = null, dataOnly = false, picture = false, name = 'the recording',
      onFile, onLevel, onWave, onGap } = {}) {
      let stop_asked;
      const stop_wanted = new Promise((resolve) => { stop_asked = resolve; });
      const failure = (text) => ({ status: 1, files: [], picture: null, messages: [text], kinds: ['error'],
        wav: new Uint8Array(0), dropouts: 0 });

      async function run() {
        if (!global.isSecureContext) return failure(listen_messages.insecure);
        if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia || !global.AudioWorkletNode)
          return failure(listen_messages.unsupported);
        let stream;
        try {
          // Voice processing spoils the pulses: all of it off. A mono input
          // will do; the reader says so when the channel asked for is missing.
          const asked = navigator.mediaDevices.getUserMedia({
            audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: { ideal: 2 } },
          });
          stream = await Promise.race([asked, stop_wanted.then(() => null)]);
          if (!stream) {
            asked.then((late) => late.getTracks().forEach((track) => track.stop()), () => {});
            return failure(listen_messages.not_started);
          }
        } catch (error) {
          return failure(input_failure(error));
        }
        let context = null;
        const urls = [];
        const url = (text, type) => {
          urls.push(URL.createObjectURL(new Blob([text], { type })));
          return urls[urls.length - 1];
        };
        let worker = null, clock = 0, backstop = 0;
        try {
          // Nothing is played, so the largest buffers the device offers
          // (a latency of half a second asks for them): they ride out a
          // busy moment that small ones lose audio in.
          context = new AudioContext({ latencyHint: capture_latency });
          stream.getTracks().forEach((track) => { track.onended = () => stop_asked(); });
          // A page opened from a folder has no origin that a blob: address
          // of a worklet could share: the worklet comes as a data: address.
          await context.audioWorklet.addModule('data:text/javascript;charset=utf-8,' + encodeURIComponent(capture_source));
          worker = new Worker(url(worker_source(), 'text/javascript'));
          const result = new Promise((resolve, reject) => {
            worker.onmessage = (event) => {
              const m = event.data;
              if (m.file && onFile) onFile(m.file);
              if (m.level && onLevel) onLevel(m.level);
              if (m.wave && onWave) onWave(m.wave);
              if (m.gap && onGap) onGap(m.gap);
              if (m.limit || m.failed) stop_asked();
              if (m.done) resolve(m.done);
            };
            worker.onerror = (event) => reject(new Error(event.message));
          });
          const words = [];
          if (dataOnly) words.push('-d');
          if (channel) words.push('--channel', channel);
          if (picture) words.push('--report', picture_name);
          const wires = new MessageChannel();
          worker.postMessage({
            start: true, rate: context.sampleRate, words, name, picture: picture ? picture_name : null,
            port: wires.port2,
            frames: seconds > 0 ? Math.round(seconds * context.sampleRate) : 0,
          }, [wires.port2]);
          const node = new AudioWorkletNode(context, 'tape-capture', {
            numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1],
            channelCountMode: 'max', channelInterpretation: 'discrete',
          });
          node.port.postMessage({ port: wires.port1 }, [wires.port1]);
          context.createMediaStreamSource(stream).connect(node);
          node.connect(context.destination);
          // Started by the press of Listen; a context that may not start
          // yet waits for the page to be used.
          context.resume().catch(() => {});

          // The context's clock against the page's: where it fell behind,
          // the input was not taken in time.
          let behind = null;
          clock = setInterval(() => {
            const t = context.getOutputTimestamp();
            if (!t.performanceTime) return;
            const lag = t.performanceTime / 1000 - t.contextTime;
            if (behind === null || lag < behind) behind = lag;
            else if (lag - behind > clock_slip) {
              behind = lag;
              worker.postMessage({ late: true, at: t.contextTime });
            }
          }, clock_interval_ms);

          // `seconds` counts the audio taken in; should none come (a
          // context that never starts), the page's clock ends it a little
          // later.
          if (seconds > 0) backstop = setTimeout(() => stop_asked(), seconds * 1000 + backstop_ms);
          await Promise.race([stop_wanted, result]);
          clearInterval(clock);
          stream.getTracks().forEach((track) => track.stop());
          node.port.postMessage({ flush: true });
          const fallback = setTimeout(() => worker.postMessage({ end: true }), flush_wait_ms);
          const done = await result;
          clearTimeout(fallback);
          return done;
        } catch (error) {
          return failure(listen_messages.stopped + (error && error.message || String(error)) + '\n');
        } finally {
          clearInterval(clock);
          clearTimeout(backstop);
          stream.getTracks().forEach((track) => track.stop());
          if (worker) worker.terminate();
          if (context) context.close().catch(() => {});
          urls.forEach((u) => URL.revokeObjectURL(u));
        }
      }

      return { stop: () => stop_asked(), done: run() };
    };
  }

  function make_api(module) {
    const encoder = new TextEncoder();
    const render_defaults = { dataOnly: false };
    render_setting_order.forEach((key, i) => { render_defaults[key] = module._render_default(i); });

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
      if (!result) {
        return { status: 1, bytes: new Uint8Array(0), messages: ['cannot allocate memory\n'], kinds: ['error'],
          lines: [0] };
      }
      if (more) more(result);
      const at = module._result_bytes(result);
      const size = module._result_size(result);
      const taken = {
        status: module._result_status(result),
        bytes: module.HEAPU8.slice(at, at + size),
        messages: [],
        kinds: [],
        lines: [],
      };
      for (let i = 0; i < module._result_message_count(result); i++) {
        taken.messages.push(module.UTF8ToString(module._result_message(result, i)));
        taken.kinds.push(message_kinds[module._result_message_kind(result, i)]);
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
      return { status: r.status, image: r.bytes, messages: r.messages, kinds: r.kinds, lines: r.lines, line };
    }

    function render_tape(bytes, settings = {}) {
      const s = Object.assign({}, render_defaults, settings);
      const words = ['-r', s.rate, '-q', s.bits, '-c', s.channels, '-w', s.width, '-s', s.stopBits];
      if (s.dataOnly) words.push('-d');
      const r = take(run(bytes, words, module._render_tape));
      return { status: r.status, wav: r.bytes, messages: r.messages, kinds: r.kinds };
    }

    function list_tape(bytes, { encoding = 'utf-8', info = false, name = 'image.mzt' } = {}) {
      const option = encoding_options[String(encoding).toLowerCase()];
      if (!option) throw new RangeError('unknown encoding: ' + encoding);
      const words = info ? [option, '--info'] : [option];
      const r = with_string(name, (name_at) => take(run(bytes, words,
        (input, size, array, count) => module._list_tape(input, size, array, count, name_at))));
      return { status: r.status, listing: r.bytes, messages: r.messages, kinds: r.kinds };
    }

    function read_recording(bytes, { dataOnly = false, channel = null, verbose = false, force = false,
      picture = false, name = 'recording.wav' } = {}) {
      const words = [];
      if (dataOnly) words.push('-d');
      if (channel) words.push('--channel', channel);
      if (verbose) words.push('-v');
      if (force) words.push('--force');
      if (picture) words.push('--report', picture_name);
      let files = [];
      const r = with_string(name, (name_at) => take(run(bytes, words,
        (input, size, array, count) => module._read_recording(input, size, array, count, name_at)),
      (result) => { files = take_files(result); }));
      const svg = take_picture(files, picture && picture_name);
      return { status: r.status, files, picture: svg, messages: r.messages, kinds: r.kinds };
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
    if (module._read_recording) {
      api.readRecording = read_recording;
      api.listen = make_listen(create_tapetools_module);
      api.waveColumn = wave_column;
    }
    return Object.freeze(api);
  }

  global.tapetoolsReady = create_tapetools_module().then((module) => {
    global.tapetools = make_api(module);
    return global.tapetools;
  });
})(window);
