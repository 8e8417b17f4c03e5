// The page: a listing to a tape image, a tape image to the WAV of its
// cassette signal and back to a listing, a recording to tape images, on the
// operations of tapetools.js.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);

  const encoding_names = { 'utf-8': 'UTF-8', 'shift_jis': 'Shift JIS', 'euc-jp': 'EUC-JP' };
  // Encodings tried, in this order, to suggest one for a listing that is not UTF-8.
  const guessed_encodings = ['shift_jis', 'euc-jp'];
  // The look of each kind of message; the rest are plain.
  const message_classes = { error: 'error', warning: 'warning', report: 'report' };
  const wav_header_size = 44;
  const read_delay_ms = 30;       // lets the page show that it is reading
  const zoom_lead_halves = 24;   // widths shown before the first block
  const zoom_span_halves = 200;  // widths shown in all

  const state = {
    listing: null,   // {bytes, name} of an opened file; null for typed text
    tape: null,      // {bytes, name}
    urls: {},        // the object URL of each download link, by its id
    recording: null, // {bytes, name}
    found_urls: [],  // the object URLs of the images read from it
    first_conversion_ms: null,
  };

  // ---- small helpers ----

  function stem(name) {
    return name.replace(/^.*[\\/]/, '').replace(/\.[^.]*$/, '') || 'program';
  }

  function set_download(link, bytes, name, type) {
    const key = link.id;
    if (state.urls[key]) URL.revokeObjectURL(state.urls[key]);
    if (!bytes) {
      state.urls[key] = null;
      link.removeAttribute('href');
      link.setAttribute('aria-disabled', 'true');
      return;
    }
    state.urls[key] = URL.createObjectURL(new Blob([bytes], { type }));
    link.href = state.urls[key];
    link.download = name;
    link.setAttribute('aria-disabled', 'false');
  }

  function read_file(file) {
    return file.arrayBuffer().then((buffer) => new Uint8Array(buffer));
  }

  // The messages of a result, each in the look of its kind; the page's own
  // messages have no kinds, and the last of a failure is its error.
  function show_messages(list, messages, failed, kinds = []) {
    list.textContent = '';
    messages.forEach((text, i) => {
      const item = document.createElement('li');
      item.textContent = text.replace(/\n$/, '');
      const kind = kinds[i] || (failed && i === messages.length - 1 ? 'error' : '');
      item.className = message_classes[kind] || 'ok';
      list.appendChild(item);
    });
    return list;
  }

  // ---- the listing and its gutter ----

  const listing = $('listing');
  const gutter = $('gutter');
  let marks = new Map();  // line -> 'marked' or 'warned'

  function draw_gutter() {
    const count = listing.value.split('\n').length;
    const lines = [];
    for (let n = 1; n <= count; n++) {
      const mark = marks.get(n);
      lines.push(mark ? `<span class="${mark}">${n}</span>` : `<span>${n}</span>`);
    }
    gutter.innerHTML = lines.join('');
    gutter.scrollTop = listing.scrollTop;
  }

  function select_line(n) {
    const lines = listing.value.split('\n');
    if (n < 1 || n > lines.length) return;
    let start = 0;
    for (let i = 0; i < n - 1; i++) start += lines[i].length + 1;
    listing.focus();
    listing.setSelectionRange(start, start + lines[n - 1].length);
    const line_height = parseFloat(getComputedStyle(listing).lineHeight) || 21;
    listing.scrollTop = Math.max(0, (n - 3) * line_height);
    gutter.scrollTop = listing.scrollTop;
  }

  // Errors mark their line over warnings.
  function mark_lines(list, lines) {
    marks = new Map();
    [...list.children].forEach((item, i) => {
      if (!lines[i]) return;
      const mark = item.className === 'error' ? 'marked' : 'warned';
      if (marks.get(lines[i]) !== 'marked') marks.set(lines[i], mark);
    });
    draw_gutter();
  }

  function add_line_buttons(list, lines) {
    [...list.children].forEach((item, i) => {
      const line = lines[i];
      if (!line) return;
      item.dataset.line = line;
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'secondary';
      button.textContent = `Show line ${line}`;
      button.addEventListener('click', () => select_line(line));
      item.appendChild(document.createElement('br'));
      item.appendChild(button);
    });
  }

  function describe_source() {
    const note = $('listing-source');
    if (!state.listing) {
      note.textContent = listing.value ? 'Typed or pasted text, converted as UTF-8.' : '';
      return;
    }
    const { name, bytes } = state.listing;
    note.textContent = `${name}: ${bytes.length} bytes, read as ${encoding_names[$('encoding').value]}. ` +
      'Editing the text converts the edited text instead.';
  }

  function show_listing_file() {
    const { bytes } = state.listing;
    listing.value = new TextDecoder($('encoding').value).decode(bytes);
    marks = new Map();
    draw_gutter();
    describe_source();
  }

  function decodes(bytes, encoding) {
    try {
      new TextDecoder(encoding, { fatal: true }).decode(bytes);
      return true;
    } catch (e) {
      return false;
    }
  }

  function open_listing(file) {
    return read_file(file).then((bytes) => {
      state.listing = { bytes, name: file.name };
      const encoding = $('encoding');
      const note = $('encoding-note');
      encoding.disabled = false;
      if (window.tapetools.detectEncoding(bytes) === 'utf-8') {
        encoding.value = 'utf-8';
        note.textContent = 'UTF-8, found in the file.';
      } else {
        const guess = guessed_encodings.find((e) => decodes(bytes, e));
        if (guess) encoding.value = guess;
        note.textContent = 'Not UTF-8: check the encoding' +
          (guess ? ` (${encoding_names[guess]} reads the whole file).` : '.');
      }
      if (!$('title').dataset.typed) $('title').value = stem(file.name).toUpperCase().slice(0, 16);
      show_listing_file();
      $('listing-messages').textContent = '';
      set_download($('download-image'), null);
    });
  }

  function convert() {
    const tools = window.tapetools;
    const bytes = state.listing ? state.listing.bytes : new TextEncoder().encode(listing.value);
    const encoding = state.listing ? $('encoding').value : 'utf-8';
    const title = $('title').value;
    const replaceUnknown = $('replace-unknown').checked;
    const result = tools.convertListing(bytes, { encoding, title, replaceUnknown });
    const list = show_messages($('listing-messages'), result.messages, result.status !== 0, result.kinds);
    mark_lines(list, result.lines);
    add_line_buttons(list, result.lines);
    if (result.status !== 0) {
      set_download($('download-image'), null);
      const failed = result.lines[result.lines.length - 1];
      if (failed) select_line(failed);
      return result;
    }
    const name = stem(state.listing ? state.listing.name : (title || 'program')) + '.mzt';
    set_download($('download-image'), result.image, name, 'application/octet-stream');
    use_tape(result.image, name, 'converted from the listing');
    if (state.first_conversion_ms === null) {
      state.first_conversion_ms = performance.now();
      document.body.dataset.firstConversionMs = state.first_conversion_ms.toFixed(1);
    }
    return result;
  }

  // ---- the tape image and its sound ----

  const setting_fields = {
    rate: 'rate', bits: 'bits', channels: 'channels', width: 'width', stopBits: 'stop-bits',
  };

  function use_tape(bytes, name, origin) {
    state.tape = { bytes, name };
    $('tape-source').textContent = `${name}: ${bytes.length} bytes, ${origin}.`;
    $('render').disabled = false;
    $('list').disabled = false;
    $('list-info').disabled = false;
    $('list-messages').textContent = '';
    $('listed').value = '';
    set_download($('download-listing'), null);
    $('tape-messages').textContent = '';
    set_download($('download-wav'), null);
    $('player').hidden = true;
  }

  function settings() {
    const s = {};
    for (const [key, id] of Object.entries(setting_fields)) s[key] = $(id).value.trim();
    s.dataOnly = $('data-only').checked;
    return s;
  }

  function reset_settings() {
    const defaults = window.tapetools.renderDefaults;
    for (const [key, id] of Object.entries(setting_fields)) $(id).value = String(defaults[key]);
    $('data-only').checked = defaults.dataOnly;
  }

  function wav_format(wav) {
    const view = new DataView(wav.buffer, wav.byteOffset, wav.byteLength);
    return {
      channels: view.getUint16(22, true),
      rate: view.getUint32(24, true),
      bits: view.getUint16(34, true),
      data_size: view.getUint32(40, true),
      view,
    };
  }

  // The first channel's level at frame i: true when high.
  function level_reader(format) {
    const frame = format.channels * format.bits / 8;
    if (format.bits === 8) return (i) => format.view.getUint8(wav_header_size + i * frame) >= 0x80;
    return (i) => format.view.getInt16(wav_header_size + i * frame, true) >= 0;
  }

  function format_duration(seconds) {
    const minutes = Math.floor(seconds / 60);
    const rest = seconds - minutes * 60;
    return minutes ? `${minutes} min ${rest.toFixed(1)} s` : `${rest.toFixed(2)} s`;
  }

  // A canvas drawn at its size on screen, so that its text stays legible
  // on a phone; returns its 2D context and size in CSS pixels.
  function fit_canvas(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, canvas.clientWidth || canvas.width);
    const height = Math.max(1, canvas.clientHeight || canvas.height);
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const context = canvas.getContext('2d');
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    return { context, width, height };
  }

  // Time ticks along the bottom of a plot from x0 to x1 for `seconds`.
  function time_axis(context, x0, x1, y, seconds, offset = 0) {
    const steps = [0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600];
    const room = (x1 - x0) / 60;  // a label every 60 px at most
    const step = steps.find((s) => seconds / s <= room) || steps[steps.length - 1];
    context.strokeStyle = '#5b6066';
    context.fillStyle = '#5b6066';
    context.lineWidth = 1;
    context.font = '11px system-ui, sans-serif';
    context.textAlign = 'center';
    context.textBaseline = 'top';
    context.beginPath();
    context.moveTo(x0, y + 0.5);
    context.lineTo(x1, y + 0.5);
    for (let t = Math.max(0, Math.ceil(offset / step) * step); t <= offset + seconds + 1e-9; t += step) {
      const x = x0 + ((t - offset) / seconds) * (x1 - x0);
      context.moveTo(x + 0.5, y);
      context.lineTo(x + 0.5, y + 4);
      context.fillText(`${Number(t.toFixed(1))} s`, Math.min(Math.max(x, x0 + 12), x1 - 12), y + 5);
    }
    context.stroke();
  }

  // The whole tape: for each column, how long its pulses are on average,
  // from short (low) to long (high), with a time axis and the short and long
  // ends marked.
  function draw_overview(format, frames, block_frame) {
    const { context, width, height } = fit_canvas($('overview'));
    const high = level_reader(format);
    const left = 40, bottom = 20, top = 8;
    const plot = width - left - 8;
    const plot_height = height - bottom - top;
    context.fillStyle = '#fff';
    context.fillRect(0, 0, width, height);
    const per_column = frames / plot;
    const lengths = [];
    let changes = 0;
    let last = high(0);
    let column = 0;
    let column_end = per_column;
    for (let i = 1; i < frames; i++) {
      const level = high(i);
      if (level !== last) changes++;
      last = level;
      if (i >= column_end || i === frames - 1) {
        lengths[column] = changes ? per_column / changes : 0;
        changes = 0;
        column++;
        column_end = (column + 1) * per_column;
      }
    }
    const known = lengths.filter((l) => l > 0);
    const least = Math.min(...known);
    const most = Math.max(...known);
    context.fillStyle = '#dfe6ef';
    context.fillRect(left, top, plot, plot_height);
    context.fillStyle = '#5b6066';
    context.font = '11px system-ui, sans-serif';
    context.textAlign = 'right';
    context.textBaseline = 'middle';
    context.fillText('long', left - 4, top + plot_height * 0.15);
    context.fillText('short', left - 4, top + plot_height * 0.85);
    context.strokeStyle = '#1f5fa8';
    context.lineWidth = 2;
    context.beginPath();
    lengths.forEach((l, x) => {
      const share = most > least ? (l - least) / (most - least) : 0.5;
      const y = top + plot_height * (0.85 - 0.7 * share);
      if (x === 0) context.moveTo(left + x, y);
      else context.lineTo(left + x, y);
    });
    context.stroke();
    time_axis(context, left, left + plot, top + plot_height, frames / format.rate);
    mark_block(context, left + (block_frame / frames) * plot, top + plot_height, top);
  }

  function mark_block(context, x, height, top = 0) {
    context.strokeStyle = '#b3261e';
    context.lineWidth = 2;
    context.beginPath();
    context.moveTo(x, top);
    context.lineTo(x, height);
    context.stroke();
  }

  // The samples around the start of the first block, as a square wave.
  function draw_zoom(format, frames, block_frame, width_frames) {
    const canvas = $('zoom');
    const context = canvas.getContext('2d');
    const { width, height } = canvas;
    const high = level_reader(format);
    const first = Math.max(0, Math.round(block_frame - zoom_lead_halves * width_frames));
    const last = Math.min(frames, Math.round(first + zoom_span_halves * width_frames));
    context.fillStyle = '#fff';
    context.fillRect(0, 0, width, height);
    context.strokeStyle = '#1d1f21';
    context.lineWidth = 1.5;
    context.beginPath();
    const x_of = (i) => ((i - first) / (last - first)) * width;
    const y_of = (level) => (level ? height * 0.15 : height * 0.85);
    let level = high(first);
    context.moveTo(0, y_of(level));
    for (let i = first + 1; i < last; i++) {
      const next = high(i);
      if (next !== level) {
        context.lineTo(x_of(i), y_of(level));
        context.lineTo(x_of(i), y_of(next));
        level = next;
      }
    }
    context.lineTo(width, y_of(level));
    context.stroke();
    mark_block(context, x_of(block_frame), height);
  }

  function show_signal(wav, s) {
    const format = wav_format(wav);
    const frame = format.channels * format.bits / 8;
    const frames = Math.floor(format.data_size / frame);
    const seconds = frames / format.rate;
    const block_seconds = window.tapetools.blockStart(s);
    const block_frame = Math.min(frames, block_seconds * format.rate);
    const width_frames = (Number.parseInt(s.width, 10) || 1) * 1e-6 * format.rate;
    $('player').hidden = false;
    $('audio').src = state.urls['download-wav'];
    $('duration').textContent = `Duration ${format_duration(seconds)}; ${format.rate} Hz, ` +
      `${format.bits}-bit, ${format.channels === 1 ? 'mono' : 'stereo'}, ${wav.length} bytes. ` +
      `The ${s.dataOnly ? 'data' : 'information'} block starts at ${format_duration(block_seconds)}.`;
    $('zoom-caption').textContent = `The end of the lead-in and the first bytes of the ` +
      `${s.dataOnly ? 'data' : 'information'} block (red line), ` +
      `${(zoom_span_halves * width_ms(s)).toFixed(0)} ms.`;
    draw_overview(format, frames, block_frame);
    draw_zoom(format, frames, block_frame, width_frames);
  }

  function width_ms(s) {
    return (Number.parseInt(s.width, 10) || 0) / 1000;
  }

  function render() {
    const list = $('tape-messages');
    const fields = $('settings');
    const invalid = [...fields.querySelectorAll('input')].find((input) => !input.checkValidity());
    if (invalid) {
      show_messages(list, [`${fields.querySelector(`label[for="${invalid.id}"]`).textContent}: ` +
        invalid.validationMessage], true);
      invalid.focus();
      return null;
    }
    const s = settings();
    const result = window.tapetools.renderTape(state.tape.bytes, s);
    show_messages(list, result.messages, result.status !== 0, result.kinds);
    if (result.status !== 0) {
      set_download($('download-wav'), null);
      $('player').hidden = true;
      return result;
    }
    set_download($('download-wav'), result.wav, stem(state.tape.name) + '.wav', 'audio/wav');
    show_signal(result.wav, s);
    return result;
  }

  // ---- the tape image back to a listing ----

  function list(info) {
    const encoding = $('list-encoding').value;
    const result = window.tapetools.listTape(state.tape.bytes, { encoding, info, name: state.tape.name });
    show_messages($('list-messages'), result.messages, result.status !== 0, result.kinds);
    $('listed').value = new TextDecoder(encoding).decode(result.listing);
    // A damaged image still gives the lines before the damage.
    const name = stem(state.tape.name) + (info ? '.txt' : '.bas');
    set_download($('download-listing'), result.listing.length ? result.listing : null, name,
      'text/plain');
    return result;
  }

  // ---- a recording back to tape images ----

  function open_recording(file) {
    return read_file(file).then((bytes) => {
      state.recording = { bytes, name: file.name };
      return read_recording();
    });
  }

  // A row of a table of files found: name, size, blocks, download, list.
  function add_file_row(table, file, urls, origin) {
    const row = table.tBodies[0].insertRow();
    row.insertCell().textContent = file.name;
    row.insertCell().textContent = `${file.image.length} bytes`;
    const blocks = row.insertCell();
    blocks.textContent = file.verified ? 'checksums good' : 'damaged (kept as asked)';
    if (!file.verified) blocks.className = 'damaged';
    const actions = document.createElement('div');
    actions.className = 'controls';
    const url = URL.createObjectURL(new Blob([file.image], { type: 'application/octet-stream' }));
    urls.push(url);
    const link = document.createElement('a');
    link.className = 'button';
    link.href = url;
    link.download = file.name;
    link.textContent = 'Download';
    link.setAttribute('aria-label', `Download ${file.name}`);
    const lister = document.createElement('button');
    lister.type = 'button';
    lister.className = 'secondary';
    lister.textContent = 'List it';
    lister.setAttribute('aria-label', `List ${file.name}`);
    lister.addEventListener('click', () => {
      use_tape(file.image, file.name, origin);
      list(false);
      $('lister-section').scrollIntoView();
    });
    actions.append(link, lister);
    row.insertCell().appendChild(actions);
    table.hidden = false;
  }

  function clear_files(table, urls) {
    urls.splice(0).forEach((url) => URL.revokeObjectURL(url));
    table.tBodies[0].textContent = '';
    table.hidden = true;
  }

  // beepread's picture of the tape in `figure`, shown as an image of the
  // SVG (never as markup in the page, so nothing in it can run), the same
  // blob behind the image, its full-size link and its download; hidden
  // when there is none.
  function show_picture(figure, svg, description) {
    const image = figure.querySelector('img');
    const download = figure.querySelector('a[download]');
    const open = image.parentElement;
    set_download(download, svg, 'tape.svg', 'image/svg+xml');
    figure.hidden = !svg;
    if (!svg) {
      image.removeAttribute('src');
      open.removeAttribute('href');
      return;
    }
    image.alt = description;
    image.src = download.href;
    open.href = download.href;
  }

  function show_found(files) {
    const table = $('found');
    clear_files(table, state.found_urls);
    for (const file of files) add_file_row(table, file, state.found_urls, 'read from the recording');
  }

  // A long recording takes a moment: the page says so before it starts.
  function read_recording() {
    const section = $('recording-section');
    section.dataset.reading = 'true';
    $('read').disabled = true;
    $('read-messages').textContent = '';
    $('recording-source').textContent = `Reading ${state.recording.name}…`;
    return new Promise((resolve) => setTimeout(resolve, read_delay_ms)).then(() => {
      try {
        return read_now();
      } finally {
        const { bytes, name } = state.recording;
        $('recording-source').textContent = `${name}: ${bytes.length} bytes.`;
        $('read').disabled = false;
        delete section.dataset.reading;
      }
    });
  }

  function read_now() {
    const { bytes, name } = state.recording;
    const result = window.tapetools.readRecording(bytes, {
      name,
      channel: $('read-channel').value || null,
      dataOnly: $('read-data-only').checked,
      verbose: $('read-verbose').checked,
      force: $('read-force').checked,
      picture: true,
    });
    show_messages($('read-messages'), result.messages, result.status !== 0, result.kinds);
    show_found(result.files);
    show_picture($('tape-picture'), result.picture, `The tape in ${name} as beepread reads it`);
    return result;
  }


  // ---- listening to a cassette ----

  const live_seconds = 6;          // of the input on the live waveform
  const quiet_rms = 0.01;          // below this (-40 dBFS) with no peak above
  const quiet_peak = 0.05;         // this, the input is too quiet to read
  const clipping_peak = 0.98;      // the input is clipped
  const meter_floor_db = -60;

  const hearing = {
    session: null,    // {stop, done} of listen()
    urls: [],         // object URLs of the files heard
    capture_url: null,
    columns: [],      // [min, max] of each column of the live waveform
    gaps: [],         // seconds where audio was lost
    seconds: 0,
  };

  function clock_text(seconds) {
    const s = Math.floor(seconds);
    return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
  }

  function show_level({ peak, rms, seconds }) {
    const db = rms > 0 ? Math.max(meter_floor_db, 20 * Math.log10(rms)) : meter_floor_db;
    const peak_db = peak > 0 ? Math.max(meter_floor_db, 20 * Math.log10(peak)) : meter_floor_db;
    const kind = peak >= clipping_peak ? 'clipping' : rms < quiet_rms && peak < quiet_peak ? 'quiet' : '';
    const fill = $('level-fill');
    fill.style.width = `${(100 * (peak_db - meter_floor_db)) / -meter_floor_db}%`;
    fill.className = 'meter-fill' + (kind ? ' ' + kind : '');
    $('level').setAttribute('aria-valuenow', db.toFixed(0));
    const hint = $('level-hint');
    const text = kind === 'clipping' ? 'Clipping: turn the volume down.'
      : kind === 'quiet' ? 'Too quiet: turn the volume up, or play the tape.' : 'Level good.';
    if (hint.textContent !== text) hint.textContent = text;
    hint.className = 'level-hint' + (kind ? ' ' + kind : '');
    $('listen-time').textContent = clock_text(seconds);
    hearing.seconds = seconds;
  }

  function add_wave({ min, max }) {
    const keep = Math.round(live_seconds / window.tapetools.waveColumn);
    for (let i = 0; i < min.length; i++) hearing.columns.push([min[i], max[i]]);
    if (hearing.columns.length > keep) hearing.columns.splice(0, hearing.columns.length - keep);
  }

  // The last seconds of the input, newest at the right, each gap a red line.
  function draw_live() {
    const canvas = $('live');
    if (!canvas.clientWidth) return;
    const { context, width, height } = fit_canvas(canvas);
    const bottom = 20;
    const plot = height - bottom;
    const middle = plot / 2;
    context.fillStyle = '#fff';
    context.fillRect(0, 0, width, height);
    context.strokeStyle = '#c9ccd1';
    context.beginPath();
    context.moveTo(0, middle + 0.5);
    context.lineTo(width, middle + 0.5);
    context.stroke();
    const column = window.tapetools.waveColumn;
    const shown = live_seconds / column;
    const x_of = (n) => width - ((hearing.columns.length - n) / shown) * width;
    context.strokeStyle = '#1d1f21';
    context.beginPath();
    hearing.columns.forEach(([low, high], n) => {
      const x = Math.round(x_of(n)) + 0.5;
      context.moveTo(x, middle - high * middle);
      context.lineTo(x, middle - low * middle + 1);
    });
    context.stroke();
    const start = Math.max(0, hearing.seconds - live_seconds);
    context.strokeStyle = '#b3261e';
    context.lineWidth = 2;
    context.beginPath();
    for (const at of hearing.gaps) {
      if (at < start) continue;
      const x = width - ((hearing.seconds - at) / live_seconds) * width;
      context.moveTo(x, 0);
      context.lineTo(x, plot);
    }
    context.stroke();
    time_axis(context, 0, width, plot, live_seconds, hearing.seconds - live_seconds);
  }

  function show_listen_messages(messages, failed, kinds) {
    show_messages($('listen-messages'), messages, failed, kinds);
  }

  function listen() {
    const section = $('listen-section');
    clear_files($('heard'), hearing.urls);
    set_download($('download-capture'), null);
    show_picture($('listen-picture'), null);
    $('listen-messages').textContent = '';
    hearing.columns = [];
    hearing.gaps = [];
    hearing.seconds = 0;
    $('listen').disabled = true;
    $('listen-stop').disabled = false;
    $('level-hint').textContent = 'Starting the input…';
    section.dataset.listening = 'true';
    let drawing = true;
    const frame = () => {
      draw_live();
      if (drawing) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    hearing.session = window.tapetools.listen({
      channel: $('listen-channel').value || null,
      dataOnly: $('listen-data-only').checked,
      picture: true,
      onFile: (file) => add_file_row($('heard'), file, hearing.urls, 'heard on the tape'),
      onLevel: show_level,
      onWave: add_wave,
      onGap: ({ seconds }) => hearing.gaps.push(seconds),
    });
    return hearing.session.done.then((result) => {
      drawing = false;
      draw_live();
      hearing.session = null;
      // The files verified as they passed are on the list already; the end
      // gives every file, and the messages of those that failed.
      clear_files($('heard'), hearing.urls);
      for (const file of result.files) add_file_row($('heard'), file, hearing.urls, 'heard on the tape');
      const messages = result.messages.slice();
      if (result.dropouts > 0)
        messages.push(`${result.dropouts} gap${result.dropouts === 1 ? '' : 's'} in the audio (red on the waveform)`);
      show_listen_messages(messages, result.status !== 0, result.kinds);
      if (result.wav.length > 0) set_download($('download-capture'), result.wav, 'recording.wav', 'audio/wav');
      show_picture($('listen-picture'), result.picture, 'The tape as beepread heard it');
      $('level-hint').textContent = 'Not listening.';
      $('level-hint').className = 'level-hint';
      $('level-fill').style.width = '0';
      $('listen').disabled = false;
      $('listen-stop').disabled = true;
      delete section.dataset.listening;
      return result;
    });
  }

  function stop_listening() {
    if (hearing.session) hearing.session.stop();
  }

  // ---- wiring ----

  function on_drop(zone, take) {
    zone.addEventListener('dragover', (event) => {
      event.preventDefault();
      zone.classList.add('dragging');
    });
    zone.addEventListener('dragleave', () => zone.classList.remove('dragging'));
    zone.addEventListener('drop', (event) => {
      event.preventDefault();
      zone.classList.remove('dragging');
      const file = event.dataTransfer.files[0];
      if (file) take(file);
    });
  }

  function start(tools) {
    $('status').textContent = 'Ready. Nothing is sent anywhere: the tools run in this page.';
    $('listing-file').addEventListener('change', (event) => {
      const file = event.target.files[0];
      if (file) open_listing(file);
      event.target.value = '';
    });
    on_drop($('listing-drop'), open_listing);
    $('encoding').addEventListener('change', () => {
      if (state.listing) show_listing_file();
    });
    $('title').addEventListener('input', () => { $('title').dataset.typed = '1'; });
    listing.addEventListener('input', () => {
      if (state.listing) {
        state.listing = null;
        $('encoding').value = 'utf-8';
        $('encoding').disabled = true;
        $('encoding-note').textContent = '';
      }
      marks = new Map();
      draw_gutter();
      describe_source();
    });
    listing.addEventListener('scroll', () => { gutter.scrollTop = listing.scrollTop; });
    listing.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        convert();
      }
    });
    $('convert').addEventListener('click', convert);

    $('tape-file').addEventListener('change', (event) => {
      const file = event.target.files[0];
      if (file) read_file(file).then((bytes) => use_tape(bytes, file.name, 'opened'));
      event.target.value = '';
    });
    on_drop($('tape-section'), (file) =>
      read_file(file).then((bytes) => use_tape(bytes, file.name, 'dropped')));
    $('render').addEventListener('click', render);
    $('reset-settings').addEventListener('click', reset_settings);
    $('list').addEventListener('click', () => list(false));
    $('list-info').addEventListener('click', () => list(true));

    if (tools.readRecording) {
      $('recording-section').hidden = false;
      $('recording-file').addEventListener('change', (event) => {
        const file = event.target.files[0];
        if (file) open_recording(file);
        event.target.value = '';
      });
      on_drop($('recording-section'), open_recording);
      $('read').addEventListener('click', read_recording);
    }
    if (tools.listen) {
      $('listen-section').hidden = false;
      $('heard').tBodies[0].before($('found').tHead.cloneNode(true));
      $('listen').addEventListener('click', listen);
      $('listen-stop').addEventListener('click', stop_listening);
    }

    $('encoding').disabled = true;
    reset_settings();
    draw_gutter();
    document.body.dataset.ready = 'true';
    return tools;
  }

  window.tapetoolsReady.then(start, (error) => {
    $('status').textContent = 'This browser could not start the tools: ' + error;
  });
})();
