// The page in a real browser: loaded from a local folder, it converts every
// bundled example and a Shift JIS and an EUC-JP listing through its own
// controls, and what it offers for download must be byte for byte what
// listpack and beepcast write. A listing with an error must show the message
// and mark its line. A screenshot of each state goes into the page folder.
//
// Each image is also listed back, as tapelist lists it. Given beepread, the
// page must also read a WAV that beepcast rendered back into the image that
// beepread gives, and show beepread's message for a recording without one,
// and beepread's picture of the tape (byte for byte beepread --report's)
// after a good and a failed decode; and listen: the browser's fake audio
// input plays two programs that beepcast rendered, and listen() must find
// both as they pass, byte for byte the images, and hand back a WAV from
// which beepread reads them too, and a picture of both.
//
// Run: node web/test/browser_test.mjs PAGE_DIR LISTPACK BEEPCAST TAPELIST [BEEPREAD]
// (CHROMIUM names the browser when it is not /usr/bin/chromium).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const tree = path.resolve(here, '../..');
const [page_dir, listpack, beepcast, tapelist, beepread] =
  process.argv.slice(2).map((p) => p && path.resolve(p));
if (!tapelist) {
  console.error('usage: node browser_test.mjs PAGE_DIR LISTPACK BEEPCAST TAPELIST [BEEPREAD]');
  process.exit(2);
}

const size_limit = 1024 * 1024;
// A phone's width; not emulated as a touch device, which would load the page
// again and lose what it shows.
const phone = { width: 390, height: 844 };
// puppeteer adds --headless itself.
const chromium_flags = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tapetools-browser-'));
let failures = 0;

function check(condition, what) {
  if (condition) {
    console.log(`ok    ${what}`);
  } else {
    console.log(`FAIL  ${what}`);
    failures++;
  }
}

function same_bytes(a, b) {
  return a.length === b.length && a.equals(b);
}

const listings = [
  ...fs.readdirSync(path.join(tree, 'examples')).filter((f) => f.endsWith('.bas')).sort()
    .map((f) => ({ file: path.join(tree, 'examples', f), encoding: 'utf-8', option: '-w' })),
  { file: path.join(here, 'fixtures/shift_jis.bas'), encoding: 'shift_jis', option: '-s' },
  { file: path.join(here, 'fixtures/euc_jp.bas'), encoding: 'euc-jp', option: '-e' },
];

// What the command-line tools write for the same input and settings.
function tool_output(program, args, output) {
  execFileSync(program, [...args, output], { stdio: ['ignore', 'ignore', 'pipe'] });
  return fs.readFileSync(output);
}

// What a program that fails prints on standard error, run in `folder`.
function tool_failure(program, args, folder) {
  try {
    execFileSync(program, args, { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (error) {
    return error.stderr.toString();
  }
  return '';
}

// A mono 8-bit WAV of a second of silence.
function silence_wav() {
  const rate = 8000;
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + rate, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate, 28);
  header.writeUInt16LE(1, 32);
  header.writeUInt16LE(8, 34);
  header.write('data', 36);
  header.writeUInt32LE(rate, 40);
  return Buffer.concat([header, Buffer.alloc(rate, 0x80)]);
}

// Opens `file` as the recording and waits until the page has read it.
async function read_recording(page, file) {
  await (await page.$('#recording-file')).uploadFile(file);
  await page.waitForFunction((n) => {
    const section = document.getElementById('recording-section');
    return !section.dataset.reading && document.getElementById('recording-source').textContent.startsWith(n);
  }, {}, path.basename(file));
}

// What beepread --report draws of `file`, read in its folder as the page
// names it, with the options `args`; the run may fail.
function tool_picture(args, file) {
  const picture = path.join(scratch, `picture-${path.basename(file)}.svg`);
  const folder = fs.mkdtempSync(path.join(scratch, 'read-'));
  tool_failure(beepread, [...args, '--report', picture, path.basename(file), folder], path.dirname(file));
  return fs.readFileSync(picture);
}

// The picture of the tape in `figure` (an id): shown as an image that the
// browser drew, offered as tape.svg with `expected`'s bytes (when given),
// and an SVG document that the browser parses without a fault.
async function check_picture(page, figure, expected, what) {
  const shown = await page.$eval('#' + figure, (f) => {
    const image = f.querySelector('img');
    return { hidden: f.hidden, drawn: image.complete && image.naturalWidth > 0, src: image.src.slice(0, 5),
      opens: image.closest('a').href === image.src, caption: f.querySelector('figcaption').textContent.trim().length > 0 };
  });
  check(!shown.hidden && shown.drawn && shown.src === 'blob:' && shown.opens && shown.caption,
    `${what}: picture of the tape shown ${JSON.stringify(shown)}`);
  const picture = await download(page, `#${figure} a[download]`);
  if (expected) {
    check(picture.name === 'tape.svg' && same_bytes(picture.bytes, expected),
      `${what}: downloaded ${picture.name} is beepread --report's picture (${picture.bytes.length} bytes)`);
  }
  const parsed = await page.evaluate((text) => {
    const svg = new DOMParser().parseFromString(text, 'image/svg+xml');
    return { faults: svg.getElementsByTagName('parsererror').length, root: svg.documentElement.localName,
      files: svg.querySelectorAll('g[id^="file-"]').length };
  }, picture.bytes.toString('utf8'));
  check(parsed.faults === 0 && parsed.root === 'svg', `${what}: the picture is a well-formed SVG ${JSON.stringify(parsed)}`);
  return parsed;
}

// The samples of a 16-bit mono WAV as beepcast writes it.
function pcm_of(wav) {
  return wav.subarray(wav.indexOf('data') + 8);
}

// A 16-bit mono WAV of the PCM parts at `rate`.
function wav_of(parts, rate) {
  const data = Buffer.concat(parts);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

// What the fake audio input plays: silence, a program, a pause, another
// program, silence (after its end the input goes on with silence).
const capture_rate = 44100;
const capture_lead_seconds = 1.5;
const capture = beepread && (() => {
  const programs = ['HELLO', 'SECOND'].map((title, i) => {
    const listing = path.join(scratch, `capture-${i}.bas`);
    fs.writeFileSync(listing, i === 0 ? '10 PRINT "HELLO"\n' : '10 FOR I=1 TO 10:PRINT I*I:NEXT\n20 END\n');
    const image = tool_output(listpack, ['-w', title, listing], path.join(scratch, `capture-${i}.mzt`));
    const wav = tool_output(beepcast, ['-r', String(capture_rate), '-q', '16', path.join(scratch, `capture-${i}.mzt`)],
      path.join(scratch, `capture-${i}.wav`));
    return { image, pcm: pcm_of(wav) };
  });
  const pause = (seconds) => Buffer.alloc(Math.round(seconds * capture_rate) * 2);
  const parts = [pause(capture_lead_seconds), programs[0].pcm, pause(1), programs[1].pcm, pause(1.5)];
  const file = path.join(scratch, 'capture.wav');
  fs.writeFileSync(file, wav_of(parts, capture_rate));
  return {
    file,
    images: programs.map((p) => p.image),
    seconds: parts.reduce((sum, p) => sum + p.length, 0) / 2 / capture_rate,
    second_starts: (parts[0].length + parts[1].length + parts[2].length) / 2 / capture_rate,
  };
})();

const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  userDataDir: profile,
  args: [...chromium_flags, ...(capture ? ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
    `--use-file-for-fake-audio-capture=${capture.file}%noloop`] : [])],
});
const browser_session = await browser.target().createCDPSession();

// Clicks `selector` and returns the bytes of the download it starts.
let download_count = 0;
async function download(page, selector) {
  const folder = path.join(scratch, `download-${++download_count}`);
  fs.mkdirSync(folder);
  await browser_session.send('Browser.setDownloadBehavior',
    { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
  const done = new Promise((resolve, reject) => {
    const listener = (event) => {
      if (event.state === 'completed' || event.state === 'canceled') {
        browser_session.off('Browser.downloadProgress', listener);
        if (event.state === 'completed') resolve();
        else reject(new Error('download canceled'));
      }
    };
    browser_session.on('Browser.downloadProgress', listener);
  });
  await page.click(selector);
  await done;
  const [name] = fs.readdirSync(folder);
  return { name, bytes: fs.readFileSync(path.join(folder, name)) };
}

async function shot(page, name) {
  await page.screenshot({ path: path.join(page_dir, `screenshot-${name}.png`), fullPage: true });
}

try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  const page_errors = [];
  page.on('pageerror', (error) => page_errors.push(error.message));
  page.on('request', (request) => {
    if (!/^(file|data|blob):/.test(request.url())) page_errors.push('network: ' + request.url());
  });

  // The time a user waits: a fresh page, a listing typed as soon as the
  // tools are ready, converted. The test's own steps stay out of it.
  const timed = await browser.newPage();
  const started = performance.now();
  await timed.goto('file://' + path.join(page_dir, 'index.html'));
  await timed.waitForSelector('body[data-ready]', { timeout: 20000 });
  const ready_ms = performance.now() - started;
  await timed.$eval('#listing', (e) => { e.value = '10 PRINT "HELLO"\n'; });
  await timed.click('#convert');
  await timed.waitForSelector('#listing-messages li');
  const first_conversion_ms = performance.now() - started;
  const page_clock_ms = await timed.evaluate(() => Number(document.body.dataset.firstConversionMs));
  await timed.close();

  await page.goto('file://' + path.join(page_dir, 'index.html'));
  await page.waitForSelector('body[data-ready]', { timeout: 20000 });
  await shot(page, 'loaded');

  for (const [index, listing] of listings.entries()) {
    const name = path.basename(listing.file, '.bas');
    const title = name.toUpperCase().slice(0, 16);
    const input = await page.$('#listing-file');
    await input.uploadFile(listing.file);
    await page.waitForFunction((n) => document.getElementById('listing-source').textContent.startsWith(n),
      {}, path.basename(listing.file));
    const guessed = await page.$eval('#encoding', (e) => e.value);
    check(guessed === listing.encoding, `${name}: encoding found or suggested: ${guessed}`);
    await page.select('#encoding', listing.encoding);
    await page.$eval('#title', (e, t) => { e.value = t; }, title);
    await page.click('#convert');
    await page.waitForSelector('#listing-messages li');
    const messages = await page.$$eval('#listing-messages li', (items) => items.map((i) => i.textContent));
    check(messages.length === 1 && messages[0] === 'conversion end', `${name}: message ${JSON.stringify(messages)}`);

    const image = await download(page, '#download-image');
    const expected_image = tool_output(listpack, [listing.option, title, listing.file], path.join(scratch, name + '.mzt'));
    check(image.name === name + '.mzt' && same_bytes(image.bytes, expected_image),
      `${name}: downloaded ${image.name} is listpack's image (${image.bytes.length} bytes)`);
    if (index === 0) await shot(page, 'converted');

    // The last listing also goes through the settings of the form.
    const custom = index === listings.length - 1;
    const settings = custom ? { rate: '44100', bits: '16', channels: '2', width: '200', 'stop-bits': '1' } : {};
    for (const [id, value] of Object.entries(settings)) {
      if (id === 'bits' || id === 'channels') await page.select('#' + id, value);
      else await page.$eval('#' + id, (e, v) => { e.value = v; }, value);
    }
    await page.click('#render');
    await page.waitForSelector('#player:not([hidden])');
    const wav = await download(page, '#download-wav');
    const args = custom ? ['-r', '44100', '-q', '16', '-c', '2', '-w', '200', '-s', '1'] : [];
    const expected_wav = tool_output(beepcast, [...args, path.join(scratch, name + '.mzt')],
      path.join(scratch, name + '.wav'));
    check(wav.name === name + '.wav' && same_bytes(wav.bytes, expected_wav),
      `${name}: downloaded ${wav.name} is beepcast's WAV${custom ? ' (-r 44100 -q 16 -c 2 -w 200 -s 1)' : ''} (${wav.bytes.length} bytes)`);
    const duration = await page.$eval('#duration', (e) => e.textContent);
    check(/^Duration \d/.test(duration), `${name}: ${duration}`);
    if (index === 0) await shot(page, 'rendered');
    if (custom) await page.click('#reset-settings');

    // Back to a listing, in the listing's own encoding; the summary once.
    const info = index === 0;
    await page.select('#list-encoding', listing.encoding);
    await page.click(info ? '#list-info' : '#list');
    await page.waitForFunction(() => document.getElementById('listed').value !== '');
    const listed = await download(page, '#download-listing');
    const expected_listing = tool_output(tapelist,
      [listing.option, ...(info ? ['--info'] : []), path.join(scratch, name + '.mzt')],
      path.join(scratch, name + '.listed'));
    const listed_messages = await page.$$eval('#list-messages li', (items) => items.length);
    check(listed_messages === 0 && same_bytes(listed.bytes, expected_listing),
      `${name}: downloaded ${listed.name} is tapelist's ${info ? 'summary' : 'listing'} (${listed.bytes.length} bytes)`);
    if (info) await shot(page, 'listed');
  }

  // Numbers listed back: the web build formats doubles on its own.
  const numbers = '10 A=1.5E-3:B=3.14159:C=1E20:D=.1+2/3:E=-0.000012345\n' +
    '20 PRINT 1234567890123,65535,65536,1/3,2.5E+37,9.99999999E-38\n';
  const numbers_file = path.join(scratch, 'numbers.bas');
  fs.writeFileSync(numbers_file, numbers);
  const numbers_image = tool_output(listpack, ['-w', 'N', numbers_file], path.join(scratch, 'numbers.mzt'));
  const numbers_listing = tool_output(tapelist, ['-w', path.join(scratch, 'numbers.mzt')],
    path.join(scratch, 'numbers.listed'));
  const in_page = await page.evaluate((listing) => {
    const image = tapetools.convertListing(new TextEncoder().encode(listing), { title: 'N' }).image;
    return { image: [...image], listing: [...tapetools.listTape(image).listing] };
  }, numbers);
  check(same_bytes(Buffer.from(in_page.image), numbers_image) &&
    same_bytes(Buffer.from(in_page.listing), numbers_listing),
    `numbers convert and list as the programs do: ${JSON.stringify(numbers_listing.toString())}`);

  // A rate the width does not allow: the tool's own message.
  await page.$eval('#rate', (e) => { e.value = '3999'; });
  await page.click('#render');
  await page.waitForSelector('#tape-messages li.error');
  const refused = await page.$$eval('#tape-messages li.error', (items) => items.map((i) => i.textContent));
  check(refused.length === 1 && refused[0] === 'illegal sampling rate', `render refused: ${JSON.stringify(refused)}`);
  check(await page.$eval('#player', (e) => e.hidden), 'no player after a refused render');
  await shot(page, 'render-refused');
  await page.click('#reset-settings');

  // A typed listing with an error in its third line.
  await page.$eval('#listing', (e) => { e.value = ''; });
  await page.type('#listing', '10 PRINT 1\n20 PRINT 2\n70000 END\n30 END');
  await page.click('#convert');
  await page.waitForSelector('#listing-messages li.error');
  const error = await page.$eval('#listing-messages li.error', (e) => e.firstChild.textContent);
  check(error === 'illegal line number:\n70000 END', `error shown: ${JSON.stringify(error)}`);
  const marked = await page.$$eval('#gutter span.marked', (spans) => spans.map((s) => s.textContent));
  check(JSON.stringify(marked) === '["3"]', `line marked in the gutter: ${JSON.stringify(marked)}`);
  const selected = await page.$eval('#listing', (e) => e.value.slice(e.selectionStart, e.selectionEnd));
  check(selected === '70000 END', `line selected in the text: ${JSON.stringify(selected)}`);
  check(await page.$eval('#download-image', (e) => e.getAttribute('aria-disabled') === 'true'),
    'no image to download after the error');
  await shot(page, 'error');

  // Characters the machine lacks: refused, or with the box ticked stored as
  // '?' with a warning that marks the line.
  const unknown = 'PRINT 1\n10 PRINT "漢"\n';
  await page.$eval('#listing', (e) => { e.value = ''; });
  await page.type('#listing', unknown);
  await page.click('#convert');
  await page.waitForSelector('#listing-messages li.error');
  const refusal = await page.$eval('#listing-messages li.error', (e) => e.firstChild.textContent);
  check(refusal === 'no machine character for U+6F22 in line 2', `refusal shown: ${JSON.stringify(refusal)}`);
  await page.click('#replace-unknown');
  await page.click('#convert');
  await page.waitForSelector('#listing-messages li.warning');
  const warnings = await page.$$eval('#listing-messages li.warning', (items) => items.map((i) => i.firstChild.textContent));
  const warned = await page.$$eval('#gutter span.warned', (spans) => spans.map((s) => s.textContent));
  check(warnings.length === 2 && warnings[1] === "listpack: listing:2: warning: no machine character for U+6F22; stored as '?'" &&
    JSON.stringify(warned) === '["1","2"]', `warnings shown and lines marked: ${JSON.stringify([warnings, warned])}`);
  const replaced = await download(page, '#download-image');
  const unknown_file = path.join(scratch, 'unknown.bas');
  fs.writeFileSync(unknown_file, unknown);
  const title = await page.$eval('#title', (e) => e.value);
  check(same_bytes(replaced.bytes, tool_output(listpack, ['--replace-unknown', '-w', title, unknown_file],
    path.join(scratch, 'unknown.mzt'))), 'image with replaced characters is listpack --replace-unknown\'s');
  await shot(page, 'warnings');

  // A recording rendered by beepcast, read back through the page's controls.
  if (beepread) {
    check(await page.evaluate(() => typeof tapetools.readRecording === 'function'), 'the page reads recordings');
    const first = path.basename(listings[0].file, '.bas');
    const recording = path.join(scratch, `${first}-44k.wav`);
    tool_output(beepcast, ['-r', '44100', '-q', '16', '-s', '1', path.join(scratch, first + '.mzt')], recording);
    await page.click('#read-verbose');
    await read_recording(page, recording);
    const rows = await page.$$eval('#found tbody tr', (trs) => trs.map((tr) =>
      [...tr.cells].slice(0, 3).map((td) => td.textContent)));
    const expected_read = tool_output(beepread, [recording], path.join(scratch, 'read.mzt'));
    const read_name = `01-${first.toUpperCase()}.mzt`;
    check(JSON.stringify(rows) === JSON.stringify([[read_name, `${expected_read.length} bytes`, 'checksums good']]),
      `recording: files found ${JSON.stringify(rows)}`);
    const report = await page.$$eval('#read-messages li', (items) => items.map((i) => [i.className, i.textContent]));
    check(report.length === 2 && report.every(([kind]) => kind === 'report') &&
      report[1][1].startsWith('file 1 at '), `recording: report shown ${JSON.stringify(report)}`);
    const read_image = await download(page, '#found tbody tr a');
    check(read_image.name === read_name && same_bytes(read_image.bytes, expected_read),
      `recording: downloaded ${read_image.name} is beepread's image (${read_image.bytes.length} bytes)`);
    const drawn = await check_picture(page, 'tape-picture', tool_picture(['-v'], recording), 'recording');
    check(drawn.files === 1, `recording: the picture draws the one file (${drawn.files})`);
    await shot(page, 'recording');

    // The picture scales to a phone's width.
    await page.setViewport(phone);
    await page.$eval('#tape-picture', (f) => f.scrollIntoView());
    await shot(page, 'recording-phone');
    const picture_fit = await page.evaluate(() => ({
      overflow: document.documentElement.scrollWidth - window.innerWidth,
      right: Math.round(document.querySelector('#tape-picture img').getBoundingClientRect().right),
      width: window.innerWidth,
    }));
    check(picture_fit.overflow <= 0 && picture_fit.right <= picture_fit.width,
      `recording: the picture fits a phone screen ${JSON.stringify(picture_fit)}`);
    await page.setViewport({ width: 1200, height: 900 });

    await page.select('#list-encoding', 'utf-8');
    await page.click('#found tbody tr button');
    await page.waitForFunction(() => document.getElementById('listed').value !== '');
    const read_listing = await download(page, '#download-listing');
    const expected_read_listing = tool_output(tapelist, ['-w', path.join(scratch, 'read.mzt')],
      path.join(scratch, 'read.listed'));
    check(same_bytes(read_listing.bytes, expected_read_listing), 'recording: "List it" lists the image read');

    const silence = path.join(scratch, 'silence.wav');
    fs.writeFileSync(silence, silence_wav());
    await page.click('#read-verbose');
    await read_recording(page, silence);
    const failure = await page.$$eval('#read-messages li', (items) => items.map((i) => [i.className, i.textContent]));
    const expected_failure = tool_failure(beepread, ['silence.wav', 'silence.mzt'], scratch).replace(/\n$/, '');
    check(JSON.stringify(failure) === JSON.stringify([['error', expected_failure]]) &&
      await page.$eval('#found', (e) => e.hidden), `recording without a tape: ${JSON.stringify(failure)}`);
    await check_picture(page, 'tape-picture', tool_picture([], silence), 'recording without a tape');

    // A recording that ends inside the data block: the file fails, and
    // the picture shows where.
    const whole = fs.readFileSync(recording);
    const cut = path.join(scratch, `${first}-cut.wav`);
    fs.writeFileSync(cut, whole.subarray(0, whole.length - 3000));
    await read_recording(page, cut);
    const cut_messages = await page.$$eval('#read-messages li.error', (items) => items.map((i) => i.textContent));
    check(cut_messages.length === 1 && cut_messages[0].includes('the recording ends inside the data block'),
      `cut recording: ${JSON.stringify(cut_messages)}`);
    const cut_drawn = await check_picture(page, 'tape-picture', tool_picture([], cut), 'cut recording');
    check(cut_drawn.files === 1, `cut recording: the picture draws the failed file (${cut_drawn.files})`);
    await shot(page, 'recording-failed');
    await read_recording(page, listings[0].file);
    const not_audio = await page.$$eval('#read-messages li.error', (items) => items.map((i) => i.textContent));
    check(JSON.stringify(not_audio) ===
      JSON.stringify([`cannot read ${path.basename(listings[0].file)}: not a WAV file (this build reads WAV only)`]),
      `a listing opened as a recording: ${JSON.stringify(not_audio)}`);
    check(await page.$eval('#tape-picture', (f) => f.hidden), 'no picture of a file that is no recording');
    await shot(page, 'recording-refused');
  }

  if (beepread) {
    // The capture through listen(): both programs as they pass, and the WAV
    // of it, which beepread reads back to the same images.
    const heard = await page.evaluate(async (seconds) => {
      const media = navigator.mediaDevices;
      const original = media.getUserMedia;
      const asked = [];
      media.getUserMedia = (constraints) => {
        asked.push(constraints);
        return original.call(media, constraints);
      };
      const on_file = [];
      let levels = 0, latest = 0;
      const session = tapetools.listen({
        seconds,
        picture: true,
        onFile: (f) => on_file.push({ name: f.name, image: btoa(String.fromCharCode(...f.image)), seconds: latest }),
        onLevel: (level) => { levels++; latest = level.seconds; },
      });
      const r = await session.done;
      media.getUserMedia = original;
      let wav = '';
      for (let i = 0; i < r.wav.length; i += 0x8000) wav += String.fromCharCode(...r.wav.subarray(i, i + 0x8000));
      const svg = r.picture && new DOMParser().parseFromString(new TextDecoder().decode(r.picture), 'image/svg+xml');
      const picture = svg && { faults: svg.getElementsByTagName('parsererror').length,
        titles: [...svg.querySelectorAll('g[id^="file-"] > text:first-child')].map((t) => t.textContent) };
      return {
        asked, on_file, levels, status: r.status, messages: r.messages, dropouts: r.dropouts, wav: btoa(wav), picture,
        files: r.files.map((f) => ({ name: f.name, image: btoa(String.fromCharCode(...f.image)), verified: f.verified })),
      };
    }, capture.seconds + 1);
    const audio = heard.asked.length === 1 && heard.asked[0].audio;
    check(audio && audio.echoCancellation === false && audio.noiseSuppression === false &&
      audio.autoGainControl === false && audio.channelCount !== undefined,
    `listen: the input asked for without voice processing ${JSON.stringify(heard.asked)}`);
    const bytes = (b64) => Buffer.from(b64, 'base64');
    const expected_names = ['01-HELLO.mzt', '02-SECOND.mzt'];
    check(heard.on_file.length === 2 && heard.on_file.every((f, i) => f.name === expected_names[i] &&
      same_bytes(bytes(f.image), capture.images[i])),
    `listen: onFile gave each program once, byte for byte ${JSON.stringify(heard.on_file.map((f) => [f.name, f.seconds]))}`);
    check(heard.on_file.length > 0 && heard.on_file[0].seconds < capture.second_starts,
      `listen: the first program given before the second began (${capture.second_starts.toFixed(1)} s)`);
    check(heard.status === 0 && heard.messages.length === 0 && heard.files.length === 2 &&
      heard.files.every((f, i) => f.verified && f.name === expected_names[i] && same_bytes(bytes(f.image), capture.images[i])),
    `listen: done gives both files ${JSON.stringify([heard.status, heard.messages, heard.files.map((f) => f.name)])}`);
    check(heard.levels > 0 && Number.isInteger(heard.dropouts), `listen: ${heard.levels} levels, ${heard.dropouts} dropouts`);
    check(heard.picture && heard.picture.faults === 0 && heard.picture.titles.length === 2 &&
      heard.picture.titles.every((t, i) => t.startsWith(`file ${i + 1} ("${['HELLO', 'SECOND'][i]}"), `)),
    `listen: the picture of the capture draws both files ${JSON.stringify(heard.picture)}`);
    const kept = path.join(scratch, 'kept.wav');
    fs.writeFileSync(kept, bytes(heard.wav));
    const reread = path.join(scratch, 'reread');
    fs.mkdirSync(reread);
    execFileSync(beepread, [kept, reread], { stdio: ['ignore', 'ignore', 'pipe'] });
    const reread_files = fs.readdirSync(reread).sort();
    check(JSON.stringify(reread_files) === JSON.stringify(expected_names) &&
      reread_files.every((f, i) => same_bytes(fs.readFileSync(path.join(reread, f)), capture.images[i])),
    `listen: beepread reads the WAV of the capture back ${JSON.stringify(reread_files)}`);

    // The page's own controls on the silence after the tape: the live view
    // at both widths, and the end says there was no tape.
    await page.click('#listen');
    await page.waitForFunction(() => document.getElementById('listen-time').textContent !== '0:00', { timeout: 10000 });
    await shot(page, 'listening');
    await page.setViewport(phone);
    await shot(page, 'listening-phone');
    const listening_overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    check(listening_overflow <= 0, `listening fits a phone screen (overflow ${listening_overflow} px)`);
    await page.click('#listen-stop');
    await page.waitForFunction(() => !document.getElementById('listen-section').dataset.listening, { timeout: 10000 });
    const quiet = await page.$$eval('#listen-messages li', (items) => items.map((i) => [i.className, i.textContent]));
    check(quiet.length === 1 && quiet[0][0] === 'error' && quiet[0][1].startsWith('no tape signal found'),
      `listen: silence ends with ${JSON.stringify(quiet)}`);
    await check_picture(page, 'listen-picture', null, 'listen: silence');
    await page.$eval('#listen-picture', (f) => f.scrollIntoView());
    await shot(page, 'listened-phone');
    const listened_overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    check(listened_overflow <= 0, `listen: the picture fits a phone screen (overflow ${listened_overflow} px)`);
    check(await page.$eval('#download-capture', (e) => e.getAttribute('aria-disabled') === 'false'),
      'listen: the recording can be saved');
    await page.setViewport({ width: 1200, height: 900 });

    // An input refused or missing: the page says what to do.
    for (const [error, start] of [['NotAllowedError', 'the microphone was refused: allow it'],
      ['NotFoundError', 'no audio input found: connect']]) {
      await page.evaluate((name) => {
        window.real_media = navigator.mediaDevices.getUserMedia;
        navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('denied', name));
      }, error);
      await page.click('#listen');
      await page.waitForFunction(() => !document.getElementById('listen-section').dataset.listening &&
        document.querySelector('#listen-messages li'));
      const said = await page.$$eval('#listen-messages li', (items) => items.map((i) => [i.className, i.textContent]));
      await page.evaluate(() => { navigator.mediaDevices.getUserMedia = window.real_media; });
      check(said.length === 1 && said[0][0] === 'error' && said[0][1].startsWith(start),
        `listen: ${error} ends with ${JSON.stringify(said)}`);
    }
  }

  await page.setViewport(phone);
  await shot(page, 'phone');
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  check(overflow <= 0, `fits a phone screen (overflow ${overflow} px)`);
  const cut = await page.$$eval('.found button, .found a', (controls) => controls
    .filter((c) => c.getBoundingClientRect().right > c.closest('.found-box').getBoundingClientRect().right + 0.5)
    .map((c) => c.getAttribute('aria-label')));
  check(cut.length === 0, `no button of a file is cut off on a phone ${JSON.stringify(cut)}`);
  const apart = await page.$eval('#replace-unknown', (box) =>
    Math.abs(box.getBoundingClientRect().top - box.labels[0].getBoundingClientRect().top));
  check(apart < 8, `the "Store ?" box sits beside its label on a phone (${apart.toFixed(0)} px apart)`);

  const unlabelled = await page.$$eval('input, select, textarea, button', (controls) =>
    controls.filter((c) => c.type !== 'hidden' && !(c.labels && c.labels.length) &&
      !c.getAttribute('aria-label') && !c.textContent.trim()).map((c) => c.id || c.outerHTML));
  check(unlabelled.length === 0, `every control has a label ${JSON.stringify(unlabelled)}`);
  check(page_errors.length === 0, `no script errors or network requests ${JSON.stringify(page_errors)}`);

  const page_bytes = fs.readdirSync(page_dir).filter((f) => !f.startsWith('screenshot-'))
    .reduce((sum, f) => sum + fs.statSync(path.join(page_dir, f)).size, 0);
  check(page_bytes < size_limit, `page and WebAssembly: ${page_bytes} bytes`);
  console.log(`time from page load to the first finished conversion: ${first_conversion_ms.toFixed(0)} ms ` +
    `(tools ready after ${ready_ms.toFixed(0)} ms; ${page_clock_ms.toFixed(0)} ms by the page's own clock)`);
} finally {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
process.exit(failures ? 1 : 0);
