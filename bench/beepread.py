#!/usr/bin/env python3
"""Benchmark of beepread: decoding a ten-minute recording (44.1 kHz, 16-bit,
mono) against `sox in.wav -n`, which reads the same file and discards it,
measured side by side; and the peak memory for recordings of 2.5, 5 and 10
minutes, which must not grow with the length.

    python3 bench/beepread.py [--build-dir build-bench] [--repeat 5]

Prints the table as README shows it, indented, after a line with the date
and the load average at the start. Besides the wall time each row has the
processor time (user and system), which a busy machine disturbs far less.
"""
import argparse
import datetime
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run as bench  # noqa: E402  the build and the launcher of the main benchmark

BYTES_PER_MINUTE = 8900  # random bytes that beepcast renders in a minute at the default width
ROW = "    %-10s %-40s %-10s %-10s %-20s %s"


def recording(beepcast, work, minutes):
    data = os.path.join(work, "data%g.bin" % minutes)
    random.seed(minutes)
    with open(data, "wb") as out:
        out.write(bytes(random.getrandbits(8) for _ in range(int(BYTES_PER_MINUTE * minutes))))
    wav = os.path.join(work, "rec%g.wav" % minutes)
    subprocess.run([beepcast, "-d", "-r", "44100", "-q", "16", data, wav], check=True, stdout=subprocess.DEVNULL)
    return wav


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=os.path.join(bench.ROOT, "build-bench"))
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    tools = bench.build(args.build_dir)
    subprocess.run(["cmake", "--build", args.build_dir, "--target", "beepread"], check=True,
                   stdout=subprocess.DEVNULL)
    beepread = os.path.join(args.build_dir, "beepread", "beepread")
    load = ", ".join("%.2f" % x for x in os.getloadavg())
    print("    %s, load average %s, --repeat %d" % (datetime.date.today().isoformat(), load, args.repeat))
    print(ROW % ("tool", "case", "time", "cpu", "ratio (time, cpu)", "peak memory"))
    with tempfile.TemporaryDirectory() as work:
        for minutes in (10, 5, 2.5):
            wav = recording(tools["beepcast"], work, minutes)
            seconds = os.path.getsize(wav) / 2 / 44100
            out = os.path.join(work, "out.bin")
            # Side by side, in the same run and on the same file.
            t, rss, cpu = bench.best_with_cpu(tools["measure"], [beepread, "-d", wav, out], args.repeat)
            sox_t, sox_rss, sox_cpu = bench.best_with_cpu(tools["measure"], ["sox", wav, "-n"], args.repeat)
            case = "%.1f min recording, 44.1 kHz 16-bit mono" % (seconds / 60)
            ratio = "%.2fx, %.2fx sox" % (t / sox_t, cpu / sox_cpu)
            print(ROW % ("beepread", case, "%.3f s" % t, "%.3f s" % cpu, ratio, "%d KiB" % rss))
            print(ROW % ("sox -n", case, "%.3f s" % sox_t, "%.3f s" % sox_cpu, "", "%d KiB" % sox_rss))


if __name__ == "__main__":
    main()
