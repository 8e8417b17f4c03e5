#!/usr/bin/env python3
"""Speed and memory of listpack, tapelist and beepcast against the physical
limits of this machine, measured in one run and printed as one table.

    python3 bench/run.py [--build-dir DIR] [--repeat N]

Builds optimised binaries, generates a maximal listing (an image of about
64 KiB) and one ten times smaller, converts them, renders the images, and
compares each tool with a plain program doing the same amount of I/O:
listpack with iconv decoding the same listing, beepcast with a plain copy
writing the same number of bytes. tapelist lists the images and is compared
with listpack converting the same program.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IMAGE_LIMIT = 65520

# Lines that exercise every path of the tokenizer: keywords, constants of
# every type, line-number references, strings with shifted runs and kana,
# DATA and REM text, hex escapes.
LINE_SHAPES = [
    '{n} FOR I=1 TO 100 STEP 2:A(I)=I*3.14159+&HFF:NEXT I',
    '{n} PRINT "Hello, world! カタカナ ひらがな";X$;TAB(10)',
    '{n} IF A>=10 THEN 100 ELSE GOSUB 2000',
    '{n} DATA 12345678,1.5E10,"abc",&B1011,-32768',
    "{n} REM the quick brown fox jumps over the lazy dog",
    '{n} X=SIN(Y)*COS(Z)/SQR(2)+1234567#:POKE &HD000,{{C30012}}',
    "{n} ON K GOTO 10,20,30,40:' menu dispatch がっこう",
    '{n} LOCATE 0,0:PRINT CHR$(65);STR$(12.5);"ﾃｽﾄ";LEFT$(A$,3)',
]


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DTAPETOOLS_TESTS=OFF",
                    "-DTAPETOOLS_BENCH=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target",
                    "listpack", "tapelist", "beepcast", "bench_measure"],
                   check=True, stdout=subprocess.DEVNULL)
    return {"listpack": os.path.join(build_dir, "listpack", "listpack"),
            "tapelist": os.path.join(build_dir, "tapelist", "tapelist"),
            "beepcast": os.path.join(build_dir, "beepcast", "beepcast"),
            "measure": os.path.join(build_dir, "bench", "bench_measure")}


def listing(lines):
    text = []
    for i in range(lines):
        text.append(LINE_SHAPES[i % len(LINE_SHAPES)].format(n=10 + i % 65000))
    return ("\n".join(text) + "\n").encode("utf-8")


def best_with_cpu(measure, argv, repeat):
    """Shortest wall time (s), largest peak memory (KiB) and shortest
    processor time, user and system (s), of `repeat` runs."""
    out = subprocess.run([measure, str(repeat)] + argv, check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    seconds, peak, cpu = out.split()
    return float(seconds), int(peak), float(cpu)


def best(measure, argv, repeat):
    """Shortest wall time (s) and largest peak memory (KiB) of `repeat` runs."""
    seconds, peak, _ = best_with_cpu(measure, argv, repeat)
    return seconds, peak


def maximal_listing(listpack, work):
    """The longest listing of LINE_SHAPES whose image still fits."""
    path, image = os.path.join(work, "max.bas"), os.path.join(work, "probe.mzt")
    low, high = 1, 4096
    while low < high:
        mid = (low + high + 1) // 2
        with open(path, "wb") as f:
            f.write(listing(mid))
        ok = subprocess.run([listpack, "-w", "bench", path, image],
                            stdout=subprocess.DEVNULL).returncode == 0
        low, high = (mid, high) if ok else (low, mid - 1)
    return low


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    tools = build(args.build_dir)
    work = tempfile.mkdtemp(prefix="tapetools-bench-")
    rows = []
    try:
        lines = maximal_listing(tools["listpack"], work)
        sizes = {"max": lines, "tenth": max(1, lines // 10)}
        files = {}
        for label, n in sizes.items():
            bas = os.path.join(work, label + ".bas")
            mzt = os.path.join(work, label + ".mzt")
            with open(bas, "wb") as f:
                f.write(listing(n))
            t, rss = best(tools["measure"], [tools["listpack"], "-w", "bench", bas, mzt], args.repeat)
            files[label] = (bas, mzt)
            if label == "max":
                iconv_t, _ = best(tools["measure"], ["iconv", "-f", "UTF-8", "-t", "UTF-16LE",
                                                        "-o", os.path.join(work, "copy.txt"), bas],
                                 args.repeat)
                rows.append(("listpack", "maximal listing (%d lines, image %d bytes)"
                             % (n, os.path.getsize(mzt)),
                             "%.2f ms" % (t * 1e3), "%.2fx iconv" % (t / iconv_t), "%d KiB" % rss))
            else:
                rows.append(("listpack", "tenth listing (%d lines)" % n,
                             "%.2f ms" % (t * 1e3), "", "%d KiB" % rss))
            listed = os.path.join(work, label + ".listed.bas")
            list_t, list_rss = best(tools["measure"], [tools["tapelist"], "-w", mzt, listed],
                                    args.repeat)
            rows.append(("tapelist", "%s image listed" % label, "%.2f ms" % (list_t * 1e3),
                         "%.2fx listpack" % (list_t / t), "%d KiB" % list_rss))

        wav = os.path.join(work, "out.wav")
        copy = os.path.join(work, "copy.wav")
        for options in ([], ["-r", "44100", "-q", "16", "-c", "2"]):
            for label in ("max", "tenth"):
                mzt = files[label][1]
                t, rss = best(tools["measure"], [tools["beepcast"]] + options + [mzt, wav], args.repeat)
                size = os.path.getsize(wav)
                copy_t, _ = best(tools["measure"], ["cp", wav, copy], args.repeat)
                setting = " ".join(options) or "defaults"
                rows.append(("beepcast", "%s image, %s (%.1f MB out)" % (label, setting, size / 1e6),
                             "%.1f MB/s" % (size / t / 1e6),
                             "%.2fx plain copy" % (t / copy_t), "%d KiB" % rss))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    header = ("tool", "case", "speed", "ratio", "peak memory")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())


if __name__ == "__main__":
    main()
