#!/usr/bin/env python3
"""Runs the Windows programs under Wine and the native ones on the same
cases and requires byte-identical results: standard output, standard error,
exit status and every file the run writes.

usage: compare.py NATIVE_BUILD WINDOWS_BUILD [CORPUS_LISTINGS]

Wine is taken from $WINE (default: wine64 from PATH or Debian's place). The
Wine prefix lives in WINDOWS_BUILD, so a first run takes half a minute more.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
ENCODINGS = {"-w": "utf-8", "-e": "euc_jp", "-s": "cp932"}
# Corpus listings in each of the three encodings, and their own encoding.
CORPUS = {
    "TinyGalaxy.bas": "-w",
    "super_star_trek.bas": "-w",
    "DIGICLC.bas": "-s",
    "fmedit.bas": "-s",
    "mmlply.bas": "-s",
    "CLOCK.bas": None,  # no encoding decodes it: the failure is compared
}
RENDER_SETTINGS = [
    [], ["-r", "44100"], ["-r", "48000", "-q", "16"], ["-r", "8000"], ["-q", "16", "-c", "2"],
    ["-c", "2"], ["-w", "200"], ["-w", "300", "-r", "22050"], ["-s", "3"], ["-s", "0"],
    ["-d"], ["-d", "-r", "11025", "-q", "16", "-c", "2"], ["-r", "96000", "-w", "249"],
]
# Renders that beepread reads back (a few: each takes a while under Wine).
READ_BACK_SETTINGS = [[], ["-q", "16", "-c", "2"], ["-w", "300", "-r", "22050"],
                      ["-d", "-r", "11025", "-q", "16", "-c", "2"]]


def find_wine():
    for candidate in (os.environ.get("WINE"), shutil.which("wine64"), shutil.which("wine"),
                      "/usr/lib/wine/wine64"):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    sys.exit("compare.py: no wine64 found (set WINE)")


class Runner:
    def __init__(self, native, windows, work):
        self.native = native
        self.windows = windows
        self.work = work
        self.wine = find_wine()
        self.env = dict(os.environ, WINEPREFIX=str(windows / "wine-prefix"), WINEDEBUG="-all",
                        LC_ALL="C.UTF-8")
        self.cases = 0
        self.failures = []
        # One Wine server for the whole run, and the prefix made before the
        # first case, so that no case pays for either or sees their messages.
        server = Path(self.wine).with_name("wineserver" + Path(self.wine).name[4:])
        self.server = str(server) if server.exists() else "wineserver"
        # Nothing Wine leaves running may hold a pipe of a case open.
        quiet = dict(env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The server starts only in an existing prefix folder; the first
        # program fills it.
        (windows / "wine-prefix").mkdir(parents=True, exist_ok=True)
        subprocess.run([self.server, "-p"], check=True, **quiet)
        subprocess.run(self.program("windows", "listpack") + ["--version"], check=True,
                       timeout=300, **quiet)

    def close(self):
        subprocess.run([self.server, "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def program(self, side, name):
        if side == "native":
            return [str(self.native / name / name)]
        return [self.wine, str(self.windows / name / (name + ".exe"))]

    def run_side(self, side, name, args, stdin, inputs):
        folder = self.work / side
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        for file, content in inputs.items():
            path = folder / file
            if content is None:
                path.mkdir()
            else:
                path.write_bytes(content)
        result = subprocess.run(self.program(side, name) + args, cwd=folder, input=stdin,
                                capture_output=True, env=self.env, timeout=120)
        files = {p.relative_to(folder).as_posix(): p.read_bytes()
                 for p in sorted(folder.rglob("*")) if p.is_file()}
        return result.returncode, result.stdout, result.stderr, files

    def case(self, label, name, args, inputs, stdin=b""):
        """Runs `name` with `args` in a folder holding `inputs` (name to
        bytes, None for a folder) on both sides."""
        self.cases += 1
        native = self.run_side("native", name, args, stdin, inputs)
        windows = self.run_side("windows", name, args, stdin, inputs)
        parts = ("exit status", "standard output", "standard error", "files")
        for part, a, b in zip(parts, native, windows):
            if a != b:
                shown = (lambda v: v[:300]) if part != "files" else (
                    lambda v: {k: (len(x), x[:16]) for k, x in v.items()})
                self.failures.append(f"{label}: {part} differs\n  native:  {shown(a)!r}\n"
                                     f"  windows: {shown(b)!r}")
                return native
        return native


    def windows_case(self, label, name, args, inputs, status, stream, text, whole=True):
        """Runs `name` on Windows alone, where its output differs from the
        native build's by design: the exit status, and `text` as the whole
        of `stream` ("out" or "err"), or within it."""
        self.cases += 1
        result = self.run_side("windows", name, args, b"", inputs)
        got = result[1] if stream == "out" else result[2]
        if result[0] != status or (got != text if whole else text not in got):
            self.failures.append(f"{label}: not as expected on Windows\n  status {result[0]}, "
                                 f"{stream}: {got[:300]!r}\n  wanted {status}, {text!r}")


def listing_cases(run, corpus):
    examples = sorted((SOURCE / "examples").glob("*.bas"))
    for example in examples:
        run.case(f"listpack {example.name}", "listpack",
                 ["-w", "EXAMPLE", "in.bas", "out.mzt"], {"in.bas": example.read_bytes()})
    fixtures = SOURCE / "tests" / "fixtures" / "listpack"
    for fixture, option in (("kana_utf8.bas", "-w"), ("kana_eucjp.bas", "-e"),
                            ("kana_sjis.bas", "-s")):
        run.case(f"listpack {fixture}", "listpack", [option, "KANA", "in.bas", "out.mzt"],
                 {"in.bas": (fixtures / fixture).read_bytes()})
    if not corpus:
        return
    for name, own in CORPUS.items():
        raw = (corpus / name).read_bytes()
        for option in ENCODINGS:
            run.case(f"listpack {option} {name}", "listpack", [option, "T", "in.bas", "out.mzt"],
                     {"in.bas": raw})
        if own is None:
            continue
        text = raw.decode(ENCODINGS[own])
        for option, codec in ENCODINGS.items():
            if option == own:
                continue
            try:
                listing = text.encode(codec)
            except UnicodeEncodeError:
                continue
            run.case(f"listpack {option} {name} (transcoded)", "listpack",
                     [option, "T", "in.bas", "out.mzt"], {"in.bas": listing})


def command_line_cases(run):
    hello = (SOURCE / "examples" / "hello.bas").read_bytes()
    run.case("listpack --version", "listpack", ["--version"], {})
    run.case("listpack usage", "listpack", [], {})
    run.case("listpack missing input", "listpack", ["-w", "T", "none.bas", "out.mzt"], {})
    run.case("listpack folder input", "listpack", ["-w", "T", "sub", "out.mzt"], {"sub": None})
    run.case("listpack output over input", "listpack", ["-w", "T", "in.bas", "in.bas"],
             {"in.bas": hello})
    run.case("listpack standard streams", "listpack", ["-w", "T", "-", "-"], {}, stdin=hello)
    run.case("listpack undecodable", "listpack", ["-w", "T", "in.bas", "out.mzt"],
             {"in.bas": b"10 PRINT \"\x82\xa0\"\n"})
    # Codes that code page 20932 reads but iconv refuses: a wrong second
    # byte, an unassigned cell, a user-defined row, a kana of the wrong byte.
    for label, code in (("BF 50", b"\xbf\x50"), ("A9 A1", b"\xa9\xa1"), ("F5 A1", b"\xf5\xa1"),
                        ("8E E0", b"\x8e\xe0"), ("A2 AF", b"\xa2\xaf")):
        run.case(f"listpack -e refuses {label}", "listpack", ["-e", "T", "in.bas", "out.mzt"],
                 {"in.bas": b"10 PRINT \"\xa4\xa2" + code + b"\"\n"})
    run.case("listpack names outside ASCII", "listpack",
             ["-w", "テスト", "かな.bas", "出力.mzt"], {"かな.bas": hello})
    image = run.case("listpack image for beepcast", "listpack", ["-w", "HELLO", "in.bas", "out.mzt"],
                     {"in.bas": hello})[3]["out.mzt"]
    kana = (SOURCE / "tests" / "fixtures" / "listpack" / "kana_utf8.bas").read_bytes()
    kana_image = run.case("listpack kana image for tapelist", "listpack",
                          ["-w", "KANA", "in.bas", "out.mzt"], {"in.bas": kana})[3]["out.mzt"]
    return image, kana_image


def render_cases(run, image):
    """Returns the native renders, by their settings."""
    renders = {}
    for settings in RENDER_SETTINGS:
        result = run.case(f"beepcast {' '.join(settings) or 'defaults'}", "beepcast",
                          settings + ["in.mzt", "out.wav"], {"in.mzt": image})
        renders[tuple(settings)] = result[3].get("out.wav", b"")
    run.case("beepcast to standard output", "beepcast", ["in.mzt", "-"], {"in.mzt": image})
    # 0x1A and 0x0A bytes early in the image: a text-mode stream would end or change there.
    marked = image[:6] + b"\x1a\x0a" + image[8:]
    run.case("beepcast standard input", "beepcast", ["-", "out.wav"], {}, stdin=marked)
    run.case("beepcast standard streams", "beepcast", ["-r", "8000", "-", "-"], {}, stdin=marked)
    run.case("beepcast names outside ASCII", "beepcast", ["テープ.mzt", "音.wav"],
             {"テープ.mzt": image})
    run.case("beepcast output over input", "beepcast", ["in.mzt", "in.mzt"], {"in.mzt": image})
    run.case("beepcast folder input", "beepcast", ["sub", "out.wav"], {"sub": None})
    run.case("beepcast missing input", "beepcast", ["none.mzt", "out.wav"], {})
    run.case("beepcast short image", "beepcast", ["in.mzt", "out.wav"], {"in.mzt": image[:100]})
    run.case("beepcast bad rate", "beepcast", ["-r", "100", "in.mzt", "out.wav"], {"in.mzt": image})
    run.case("beepcast usage", "beepcast", ["in.mzt"], {"in.mzt": image})
    return renders


def joined_wav(parts, gap_seconds=1):
    """The samples of WAV files of one format, one after another with
    silence between them, as one WAV file."""
    frames = []
    for part in parts:
        with wave.open(str(part), "rb") as w:
            params = w.getparams()
            frames.append(w.readframes(w.getnframes()))
    silence = (b"\x80" if params.sampwidth == 1 else b"\0\0") * params.framerate * gap_seconds
    out = Path(parts[0]).with_name("joined.wav")
    with wave.open(str(out), "wb") as w:
        w.setparams(params)
        w.writeframes(silence.join(frames))
    return out.read_bytes()


def read_back_cases(run, renders, kana_image, work):
    for settings in READ_BACK_SETTINGS:
        wav = renders[tuple(settings)]
        data_only = ["-d"] if "-d" in settings else []
        run.case(f"beepread {' '.join(settings) or 'defaults'}", "beepread",
                 data_only + ["in.wav", "out.mzt"], {"in.wav": wav})
    wav = renders[()]
    run.case("beepread standard input", "beepread", ["-", "out.mzt"], {}, stdin=wav)
    run.case("beepread -v, names outside ASCII", "beepread", ["-v", "音.wav", "テープ.mzt"],
             {"音.wav": wav})
    kana_wav = run.case("beepcast kana image for beepread", "beepcast", ["in.mzt", "out.wav"],
                        {"in.mzt": kana_image})[3]["out.wav"]
    (work / "a.wav").write_bytes(wav)
    (work / "b.wav").write_bytes(kana_wav)
    several = joined_wav([work / "a.wav", work / "b.wav", work / "a.wav"])
    run.case("beepread several files into a folder", "beepread", ["in.wav", "out"],
             {"in.wav": several, "out": None})
    run.case("beepread several files, the first", "beepread", ["in.wav", "out.mzt"],
             {"in.wav": several})
    run.case("beepread truncated", "beepread", ["in.wav", "out.mzt"], {"in.wav": wav[:-3000]})
    run.case("beepread output over input", "beepread", ["in.wav", "in.wav"], {"in.wav": wav})
    run.case("beepread --version", "beepread", ["--version"], {})
    run.windows_case("beepread FLAC", "beepread", ["in.flac", "out.mzt"],
                     {"in.flac": b"fLaC\0\0\0\x22" + bytes(34)}, 1, "err",
                     b"cannot read in.flac: not a WAV file (this build reads WAV only)\n")
    run.windows_case("beepread --help", "beepread", ["--help"], {}, 0, "out",
                     b"  recording: WAV file (this build reads WAV only), - for standard input\n",
                     whole=False)


def tape_listing_cases(run, image):
    run.case("tapelist to standard output", "tapelist", ["-w", "in.mzt"], {"in.mzt": image})
    for option in ENCODINGS:
        run.case(f"tapelist {option}", "tapelist", [option, "in.mzt", "out.bas"], {"in.mzt": image})
    run.case("tapelist --info", "tapelist", ["--info", "in.mzt"], {"in.mzt": image})
    run.case("tapelist standard input", "tapelist", ["-w", "-", "out.bas"], {}, stdin=image)
    run.case("tapelist names outside ASCII", "tapelist", ["-w", "テープ.mzt", "一覧.bas"],
             {"テープ.mzt": image})
    run.case("tapelist output over input", "tapelist", ["-w", "in.mzt", "in.mzt"], {"in.mzt": image})
    run.case("tapelist folder input", "tapelist", ["-w", "sub"], {"sub": None})
    run.case("tapelist short image", "tapelist", ["-w", "in.mzt"], {"in.mzt": image[:100]})


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    native, windows = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    corpus = Path(sys.argv[3]) if len(sys.argv) == 4 else None
    if corpus and not corpus.is_dir():
        sys.exit(f"compare.py: no corpus at {corpus}")
    with tempfile.TemporaryDirectory(prefix="tapetools-windows-") as work:
        run = Runner(native, windows, Path(work))
        listing_cases(run, corpus)
        image, kana_image = command_line_cases(run)
        renders = render_cases(run, image)
        tape_listing_cases(run, kana_image)
        read_back_cases(run, renders, kana_image, Path(work))
        run.close()
    for failure in run.failures:
        print(failure)
    print(f"{run.cases - len(run.failures)} of {run.cases} cases identical under Wine")
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
