#!/usr/bin/python3
"""The mutation trial of VideoSource: small video files of several codecs and containers, made by
the ffmpeg tool, are damaged in many ways (flipped bits, overwritten and deleted runs of bytes,
duplicated runs, cut ends), and the runner reads each damaged file three ways: in order on one
worker, in order on four, and a range from the middle. Every run must end with status 0, or with
status 1 and one message; no crash, no sanitizer report, no hang. The three readings must agree:
the same bytes and the same message on one worker and on four (but for the decoder's own words),
and the frames of the range the same as those frames read in order. With damaged="conceal" the two
in-order readings must give the same bytes too.

Usage: fuzz/mutation_trial.py [--runner PATH] [--files N] [--jobs N] [--seed N] [--out DIR]
The runner defaults to build-asan/pellix (the sanitizer build of scripts/test.sh), else
build/pellix. Files whose runs break a rule are kept in DIR/findings with the runs' messages.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PATTERN = ["-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "30"]
SOURCES = {
    "ffv1.mkv": ["-c:v", "ffv1", "-level", "3", "-slicecrc", "1", "-g", "6"],
    "ffv1-intra.mkv": ["-c:v", "ffv1", "-level", "3", "-g", "1"],
    "mjpeg.avi": ["-c:v", "mjpeg"],
    "mpeg2.mpg": ["-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-f", "mpeg"],
    "h264.mp4": ["-c:v", "libx264", "-bf", "3", "-g", "12"],
    "mpeg4.avi": ["-c:v", "mpeg4", "-bf", "2", "-g", "10"],
    "mpeg2.ts": ["-c:v", "mpeg2video", "-bf", "2", "-g", "12"],
    "vp9.webm": ["-c:v", "libvpx-vp9", "-g", "10", "-deadline", "realtime"],
    "yuv.y4m": ["-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe"],
}
TIMEOUT = 60
SANITIZER = re.compile(r"ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|terminate called")


def mutate(data, rng):
    """One to three damages of one of five kinds, anywhere in the file."""
    data = bytearray(data)
    for _ in range(rng.randint(1, 3)):
        kind = rng.randrange(5)
        at = rng.randrange(len(data))
        if kind == 0:
            data[at] ^= 1 << rng.randrange(8)
        elif kind == 1:
            length = rng.randint(1, 16)
            data[at:at + length] = bytes(rng.randrange(256) for _ in range(min(length, len(data) - at)))
        elif kind == 2:
            del data[at:at + rng.randint(1, 64)]
        elif kind == 3:
            length = rng.randint(1, 256)
            data[at:at] = data[at:at + length]
        else:
            del data[rng.randint(len(data) // 2, len(data)):]
        if not data:
            data = bytearray(b"\0")
    return bytes(data)


def run(runner, script, extra):
    started = time.monotonic()
    try:
        r = subprocess.run([runner, "run", "-e", script, "--quiet", *extra], capture_output=True, timeout=TIMEOUT)
        return r.returncode, r.stdout, r.stderr.decode(errors="replace"), time.monotonic() - started
    except subprocess.TimeoutExpired:
        return "hang", b"", "", TIMEOUT


def frames(y4m):
    """The planes of each frame of a YUV4MPEG2 stream of 8-bit samples."""
    end = y4m.find(b"\n")
    if end < 0:
        return []
    tags = y4m[:end].split()
    size = dict((t[:1], t[1:]) for t in tags[1:])
    width, height = int(size.get(b"W", 0)), int(size.get(b"H", 0))
    chroma = {b"444": 2 * width * height, b"422": width * height, b"mono": 0}
    tag = size.get(b"C", b"420")
    frame = width * height + chroma.get(tag, 2 * (width // 2) * (height // 2))
    result, at = [], end + 1
    while True:
        line = y4m.find(b"\n", at)
        if line < 0 or not y4m.startswith(b"FRAME", at):
            return result
        result.append(y4m[line + 1:line + 1 + frame])
        at = line + 1 + frame


def message(err):
    lines = [l for l in err.splitlines() if l.startswith("pellix: ") and "warning:" not in l]
    return lines[-1] if lines else ""


def told(err):
    """The message without the decoder's own words: for codecs whose keyframes need not reset the
    decoder (MPEG-4, H.264, MPEG-2), those may carry numbers of its state ("score= -23")."""
    return re.sub(r"damaged \(.*?\); VideoSource", "damaged; VideoSource", message(err))


def trial(runner, path):
    """The runs of one damaged file and the rules they break."""
    broken = []
    source = 'VideoSource("%s")' % path
    conceal = 'VideoSource("%s", damaged="conceal")' % path
    one = run(runner, source, ["--threads", "1"])
    four = run(runner, source, ["--threads", "4"])
    part = run(runner, source, ["--start", "10", "--count", "8", "--threads", "2"])
    hidden = [run(runner, conceal, ["--threads", t]) for t in ("1", "4")]
    runs = [one, four, part] + hidden
    for status, _, err, _ in runs:
        if status == "hang":
            broken.append("hang")
        elif status not in (0, 1) or SANITIZER.search(err):
            broken.append("crash (status %s): %s" % (status, err[-400:]))
        elif status == 1 and not message(err):
            broken.append("status 1 without a message")
    if one[0] in (0, 1) and four[0] in (0, 1):
        if one[1] != four[1] or told(one[2]) != told(four[2]):
            broken.append("one worker and four differ: %s / %s" % (message(one[2]), message(four[2])))
    if one[0] in (0, 1) and part[0] in (0, 1):
        whole, some = frames(one[1]), frames(part[1])
        for i, f in enumerate(some):
            if 10 + i < len(whole) and whole[10 + i] != f:
                broken.append("frame %d differs between the range and the whole" % (10 + i))
                break
        stopped = re.search(r"': frame (\d+) ", message(part[2]))
        if part[0] == 1 and stopped and int(stopped.group(1)) < len(whole) and one[0] == 0:
            broken.append("the range stops at frame %s, which the whole gives: %s" % (stopped.group(1), message(part[2])))
    if all(h[0] in (0, 1) for h in hidden) and (hidden[0][1] != hidden[1][1]):
        broken.append("concealed frames differ between one worker and four")
    return runs, broken


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    default = os.path.join(ROOT, "build-asan", "pellix")
    parser.add_argument("--runner", default=default if os.path.exists(default) else os.path.join(ROOT, "build", "pellix"))
    parser.add_argument("--files", type=int, default=900, help="damaged files in all (default 900)")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", default=os.path.join(ROOT, "build-trial"))
    args = parser.parse_args()
    if shutil.which("ffmpeg") is None:
        sys.exit("the trial needs the ffmpeg tool (PELLIX_WITH_FFMPEG=1 scripts/setup.sh)")
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=1")
    sources_dir = os.path.join(args.out, "sources")
    damaged_dir = os.path.join(args.out, "damaged")
    findings_dir = os.path.join(args.out, "findings")
    for d in (sources_dir, damaged_dir, findings_dir):
        os.makedirs(d, exist_ok=True)
    sources = []
    for name, options in SOURCES.items():
        path = os.path.join(sources_dir, name)
        made = subprocess.run(["ffmpeg", "-v", "error", "-y", "-nostdin", *PATTERN, *options, path], capture_output=True)
        if made.returncode == 0:
            sources.append(path)
        else:
            print("ffmpeg could not make %s; it is left out" % name, file=sys.stderr)
    rng = random.Random(args.seed)
    damaged = []
    for i in range(args.files):
        source = sources[i % len(sources)]
        data = mutate(open(source, "rb").read(), rng)
        path = os.path.join(damaged_dir, "%05d-%s" % (i, os.path.basename(source)))
        with open(path, "wb") as f:
            f.write(data)
        damaged.append(path)

    started = time.monotonic()
    counts = {"runs": 0, "status 0": 0, "status 1": 0, "slowest": 0.0}
    findings = []
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for path, (runs, broken) in zip(damaged, pool.map(lambda p: trial(args.runner, p), damaged)):
            for status, _, _, seconds in runs:
                counts["runs"] += 1
                if status in (0, 1):
                    counts["status %d" % status] += 1
                counts["slowest"] = max(counts["slowest"], seconds)
            if broken:
                findings.append((path, broken))
                shutil.copy(path, findings_dir)
                with open(os.path.join(findings_dir, os.path.basename(path) + ".txt"), "w") as f:
                    f.write("\n".join(broken) + "\n")
    elapsed = time.monotonic() - started
    print("runner           %s" % args.runner)
    print("damaged files    %d (of %d sources: %s)" % (len(damaged), len(sources), ", ".join(map(os.path.basename, sources))))
    print("runs             %d (%d ended with status 0, %d with status 1 and a message)" %
          (counts["runs"], counts["status 0"], counts["status 1"]))
    print("slowest run      %.1f s; the trial took %.0f s on %d jobs" % (counts["slowest"], elapsed, args.jobs))
    print("files breaking a rule: %d" % len(findings))
    for path, broken in findings[:20]:
        print("  %s: %s" % (os.path.basename(path), broken[0][:200]))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
