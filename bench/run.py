#!/usr/bin/env python3
"""Speed and memory of listpack, tapelist and beepcast against the physical
limits of this machine, measured in one run and printed as one table.

    python3 bench/run.py [--build-dir DIR] [--repeat N]

Builds optimised binaries, generates a maximal listing (an image of about
64 KiB) and one ten times smaller, converts them, renders the images, and
compares each tool with a plain program doing the same amount of I/O:
listpack with iconv decoding the same listing, beepcast with `dd bs=64k`
copying the same WAV from the page cache (run side by side, one run of each
in turn; wall and processor time). tapelist lists the images and is
compared with listpack converting the same program. Prints the table as
README shows it, indented, after a line with the date and the load average
at the start.
"""
import argparse
import datetime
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


def side_by_side(measure, argv, other, repeat):
    """(wall time, peak memory, processor time) of two commands, one run of
    each in turn so that both meet the same load: the shortest times and
    the largest peak of `repeat` runs each."""
    out = subprocess.run([measure, str(repeat)] + argv + ["--vs"] + other, check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    figures = []
    for line in out.splitlines():
        seconds, peak, cpu = line.split()
        figures.append((float(seconds), int(peak), float(cpu)))
    return figures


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
                render = [tools["beepcast"]] + options + [mzt, wav]
                # The WAV that dd copies, then read from the page cache: each
                # render writes it anew just before dd reads it.
                subprocess.run(render, check=True)
                (t, rss, cpu), (dd_t, dd_rss, dd_cpu) = side_by_side(
                    tools["measure"], render,
                    ["dd", "bs=64k", "if=" + wav, "of=" + copy, "status=none"], args.repeat)
                size = os.path.getsize(wav)
                setting = " ".join(options) or "defaults"
                rows.append(("beepcast", "%s image, %s (%.1f MB out)" % (label, setting, size / 1e6),
                             "%.1f MB/s" % (size / t / 1e6),
                             "%.2fx, %.2fx dd" % (t / dd_t, cpu / dd_cpu), "%d KiB" % rss))
                rows.append(("dd bs=64k", "copy of that WAV from the page cache",
                             "%.1f MB/s" % (size / dd_t / 1e6), "", "%d KiB" % dd_rss))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    load = ", ".join("%.2f" % x for x in os.getloadavg())
    print("    %s, load average %s, --repeat %d" % (datetime.date.today().isoformat(), load, args.repeat))
    header = ("tool", "case", "speed", "ratio (time, cpu)", "peak memory")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("    " + "  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())


if __name__ == "__main__":
    main()
