#!/usr/bin/python3
# pellix-farm against a Dask scheduler and two workers of the test's own on 127.0.0.1: the farmed
# file decodes to the frames of one pellix run for every segment length (a temporal filter
# included), also when a worker's whole process group is killed in the middle of a segment; a
# segment that keeps failing ends the job with the reason and leaves the old output as it was;
# no segment file is left behind in any case. Exit status 77 (skipped) where Dask is missing.
import argparse
import logging
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

SKIPPED = 77

ARGS = None


def program(name):
    return shutil.which(name) or shutil.which(name, path="/usr/bin")


def missing_dask():
    try:
        import distributed  # noqa: F401
    except ImportError as e:
        return f"Dask's distributed is not installed for {sys.executable} ({e}; Debian: python3-distributed)"
    for name in ("dask-scheduler", "dask-worker"):
        if not program(name):
            return f"{name} is not installed (Debian: python3-distributed)"
    return ""


def group_members(group):
    """The processes of a process group, as (pid, command name)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) == group and fields[0] != "Z":
            found.append((int(entry), name))
    return found


def end_group(process):
    """Ends a process started in a session of its own, with everything it started."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            break
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            continue
        deadline = time.monotonic() + 5
        while group_members(process.pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        if not group_members(process.pid):
            break
    if process.poll() is None:
        process.wait()


class Cluster:
    def __init__(self, folder):
        self.folder = folder
        self.scheduler_file = os.path.join(folder, "scheduler.json")
        self.processes = []
        self.log = open(os.path.join(folder, "cluster.log"), "wb")
        self.scheduler = self.start([program("dask-scheduler"), "--host", "127.0.0.1", "--port", "0",
                                     "--no-dashboard", "--scheduler-file", self.scheduler_file])
        deadline = time.monotonic() + 60
        while not os.path.exists(self.scheduler_file):
            if time.monotonic() > deadline or self.scheduler.poll() is not None:
                raise RuntimeError("the scheduler did not start:\n" + self.log_text())
            time.sleep(0.1)
        import json
        with open(self.scheduler_file) as f:
            self.address = json.load(f)["address"]
        self.workers = [self.add_worker(f"w{i}") for i in range(2)]
        self.wait_for_workers(2)

    def start(self, command):
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                   start_new_session=True, cwd=self.folder)
        self.processes.append(process)
        return process

    def add_worker(self, name):
        return self.start([program("dask-worker"), self.address, "--name", name, "--nthreads", "1",
                           "--host", "127.0.0.1", "--no-dashboard", "--memory-limit", "0",
                           "--local-directory", os.path.join(self.folder, name)])

    def wait_for_workers(self, count):
        from distributed import Client
        with Client(self.address, timeout=30) as client:
            client.wait_for_workers(count, timeout=60)

    def log_text(self):
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read()[-4000:]

    def close(self):
        for process in reversed(self.processes):
            end_group(process)
        self.log.close()


class Farm(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="pellix-farm-test-")
        cls.cluster = Cluster(cls.scratch)

    @classmethod
    def tearDownClass(cls):
        cls.cluster.close()
        for process in cls.cluster.processes:
            self_left = group_members(process.pid)
            assert not self_left, f"processes left behind: {self_left}"
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=self.scratch)

    def pellix(self, *args):
        done = subprocess.run([ARGS.pellix] + list(args), cwd=self.dir, capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        return done.stdout

    def farm(self, *args, check=True, pellix=None, input=""):
        command = [ARGS.farm, "--scheduler", self.cluster.address] + list(args)
        if "--progress" not in args:
            command.append("--quiet")
        if pellix:
            command += ["--pellix", pellix]
        done = subprocess.run(command, cwd=self.dir, input=input, capture_output=True, text=True, timeout=120)
        if check:
            self.assertEqual(done.returncode, 0, done.stderr + self.cluster.log_text())
        return done

    def frames_of(self, path):
        """The decoded frames, as YUV4MPEG2 bytes."""
        if path.endswith(".y4m"):
            with open(path, "rb") as f:
                return f.read()
        return self.pellix("run", "-e", f'VideoSource("{path}")', "--quiet")

    def assertOnlyFiles(self, names):
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(names))

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w") as f:
            f.write(text)

    # A source file read through a relative path (the workers run in the farm's folder), and a
    # script whose motion mask looks one frame back.
    def make_script(self, frames, size="64, 48"):
        self.pellix("run", "-e", f"TestClip(width={size.split(',')[0]}, height={size.split(',')[1]}, "
                    f"length={frames})", "-o", "source.y4m", "--quiet")
        self.write("job.pxs", 'Y4MSource("source.y4m")\n'
                              'px_merge(last, px_invert(), px_motion(thY1=2, thY2=40).px_expand())\n')

    def test_the_farmed_file_decodes_to_the_frames_of_one_run_for_every_segment_length(self):
        self.make_script(12)
        whole = self.pellix("run", "job.pxs", "--quiet")
        part = self.pellix("run", "job.pxs", "--start", "3", "--count", "7", "--quiet")
        cases = [  # segment frames, output, range
            (1, "out.y4m", []), (5, "out.y4m", []), (40, "out.y4m", []), (7, "out.mkv", []),
            (4, "out.nut", ["--start", "3", "--count", "7"]),
        ]
        for size, out, frame_range in cases:
            with self.subTest(segment_frames=size, output=out, range=frame_range):
                self.farm("job.pxs", "-o", out, "--segment-frames", str(size), *frame_range)
                self.assertEqual(self.frames_of(os.path.join(self.dir, out)), part if frame_range else whole)
                self.assertOnlyFiles(["job.pxs", "source.y4m", out])
                os.unlink(os.path.join(self.dir, out))

    def test_a_job_of_a_few_hundred_frames_matches_one_run(self):
        self.make_script(300)
        whole = self.pellix("run", "job.pxs", "--quiet")
        # The runner beside the farm, without --pellix; the default split of segments.
        done = self.farm("job.pxs", "-o", "out.mkv", "--progress")
        self.assertIn("segments", done.stderr)
        self.assertIn("time left", done.stderr)
        self.assertEqual(self.frames_of(os.path.join(self.dir, "out.mkv")), whole)
        self.assertOnlyFiles(["job.pxs", "source.y4m", "out.mkv"])

    def test_a_worker_killed_in_the_middle_of_a_segment_costs_nothing_but_time(self):
        self.make_script(300, "160, 120")
        whole = self.pellix("run", "job.pxs", "--quiet")
        victim = self.cluster.add_worker("victim")
        self.cluster.wait_for_workers(3)
        farm = subprocess.Popen([ARGS.farm, "--scheduler", self.cluster.address, "--quiet", "job.pxs",
                                 "-o", "out.mkv", "--segment-frames", "10", "--threads", "1"],
                                cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        killed = False
        deadline = time.monotonic() + 60
        while farm.poll() is None and time.monotonic() < deadline:
            # The victim's nanny, the worker and the run of its segment share its group.
            if any(name == "pellix" for _, name in group_members(victim.pid)):
                os.killpg(victim.pid, signal.SIGKILL)
                killed = True
                break
            time.sleep(0.005)
        out, err = farm.communicate(timeout=120)
        self.assertTrue(killed, "the victim never ran a segment")
        self.assertEqual(farm.returncode, 0, err + self.cluster.log_text())
        self.assertEqual(self.frames_of(os.path.join(self.dir, "out.mkv")), whole)
        self.assertOnlyFiles(["job.pxs", "source.y4m", "out.mkv"])
        victim.wait(timeout=10)
        self.assertEqual(group_members(victim.pid), [])

    def test_a_segment_that_keeps_failing_ends_the_job_and_the_old_output_stays(self):
        self.make_script(30)
        whole = self.pellix("run", "job.pxs", "--quiet")
        # A runner that fails for the segment from frame 10 on as often as the counter file says.
        wrapper = os.path.join(self.dir, "flaky-pellix")
        self.write("flaky-pellix", f"""#!/bin/sh
case " $* " in *" --start 10 "*)
  n=$(cat '{self.dir}/failures'); if [ "$n" -gt 0 ]; then
    echo $((n - 1)) > '{self.dir}/failures'; echo "pellix: the disk is on fire" >&2; exit 3; fi;;
esac
exec '{ARGS.pellix}' "$@"
""")
        os.chmod(wrapper, 0o755)
        files = ["job.pxs", "source.y4m", "flaky-pellix", "failures", "out.mkv"]
        cases = [  # failures, retries, succeeds
            (1, 1, True), (2, 1, False), (1, 0, False)]
        for failures, retries, succeeds in cases:
            with self.subTest(failures=failures, retries=retries):
                self.write("failures", str(failures))
                self.write("out.mkv", "the old output")
                done = self.farm("job.pxs", "-o", "out.mkv", "--segment-frames", "10", "--retries", str(retries),
                                 check=False, pellix=wrapper)
                if succeeds:
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertIn("segment 2 (frames 10 to 19) failed", done.stderr)
                    self.assertEqual(self.frames_of(os.path.join(self.dir, "out.mkv")), whole)
                else:
                    self.assertEqual(done.returncode, 1)
                    times = f"{retries + 1} time" + ("s" if retries else "")
                    self.assertIn(f"segment 2 (frames 10 to 19) failed {times}; the last time: "
                                  "pellix failed on", done.stderr)
                    self.assertIn("(exit status 3):\n  pellix: the disk is on fire", done.stderr)
                    with open(os.path.join(self.dir, "out.mkv")) as f:
                        self.assertEqual(f.read(), "the old output")
                self.assertOnlyFiles(files)

    def test_jobs_the_farm_refuses_before_any_segment(self):
        self.make_script(10)
        stream = "YUV4MPEG2 W8 H8 C420jpeg\nFRAME\n" + "x" * 96
        cases = [  # arguments, message
            (["job.pxs", "-o", "source.y4m"], "is the same file as the input of Y4MSource"),
            (["-e", 'Y4MSource("-")', "-o", "out.mkv"], "a stream whose length is known only at its end"),
            (["-e", '"text"', "-o", "out.mkv"], "the script's value is a string, not a clip"),
            (["job.pxs", "-o", "out.mkv", "--start", "10"], "--start 10 is past the last frame of the clip (9)"),
            (["job.pxs", "-o", "out.mkv", "--count", "11"], "--count 11 from frame 0 goes past the last frame"),
            (["job.pxs", "-o", "missing/out.mkv"], "does not exist"),
            (["job.pxs", "-o", "job.pxs", "-n"], "the output 'job.pxs' exists (--no-overwrite)"),
            # A fault of the job, not of a worker: said once, not tried again on every segment.
            (["job.pxs", "-o", "out.mkv", "--segment-frames", "2", "--encoder-option", "nonsense=1"],
             "3 segments failed alike before any was made: pellix: --encoder-option: the ffv1 encoder has no "
             "option 'nonsense'"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                done = self.farm(*args, check=False, input=stream if "Y4MSource(\"-\")" in args else "")
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertOnlyFiles(["job.pxs", "source.y4m"])


class LocalFarm(unittest.TestCase):
    def test_a_local_cluster_of_its_own(self):
        folder = tempfile.mkdtemp(prefix="pellix-farm-local-")
        try:
            script = 'TestClip(width=64, height=48, length=40).px_motion()'
            whole = subprocess.run([ARGS.pellix, "run", "-e", script, "--quiet"], capture_output=True,
                                   check=True).stdout
            done = subprocess.run([ARGS.farm, "--local", "2", "-e", script, "-o", "out.y4m", "--segment-frames",
                                   "9", "--quiet"], cwd=folder, capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(folder, "out.y4m"), "rb") as f:
                self.assertEqual(f.read(), whole)
            self.assertEqual(os.listdir(folder), ["out.y4m"])
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--farm", required=True)
    parser.add_argument("--pellix", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.farm, ARGS.pellix = os.path.abspath(ARGS.farm), os.path.abspath(ARGS.pellix)
    # Dask's own use of its event loop library, which says so on every client, and the loop's
    # word on a connection attempt the closed client left behind.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    logging.getLogger("asyncio").setLevel(logging.CRITICAL)
    why = missing_dask()
    if why:
        print(f"skipped: {why}")
        return SKIPPED
    result = unittest.main(argv=[sys.argv[0], "-v"] + rest, exit=False, warnings="").result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
