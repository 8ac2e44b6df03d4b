#!/usr/bin/env python3
"""The door's figures beside their anchors, measured in one run on the same files.

    bench/bench.py BUILD_DIR [--quick]

Each row prints the door's figure, the anchor's, their ratio and the target. Medians of
several runs. --quick uses a smaller log and fewer runs, to try the script itself.
"""
import os
import pty
import re
import resource
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
QUICK = "--quick" in sys.argv
DOOR = os.path.join(BUILD, "app", "vok_door")
OUTPUT_COST = os.path.join(BUILD, "bench", "bench_output_cost")
WORK = os.path.join(os.path.dirname(BUILD), "build-bench")
RUNS = 3 if QUICK else 5
LOG_BYTES = (64 if QUICK else 1024) * 1024 * 1024
NEEDLE = "qwertyzz"


def dos_lines(lines):
    return "".join(line + "\r\n" for line in lines).encode()


def node(log_path, baud="38400", ansi="1", minutes="60"):
    """A node directory for one caller on COM1, searching `log_path` as the download log."""
    directory = tempfile.mkdtemp(prefix="node-", dir=WORK)
    with open(os.path.join(directory, "DORINFO1.DEF"), "wb") as f:
        f.write(dos_lines(["BENCH BBS", "SYS", "OP", "COM1", baud + " BAUD,N,8,1", " 0", "JOHN",
                           "SMITH", "BENCHTOWN", ansi, "100", minutes]))
    with open(os.path.join(directory, "vok_door.cfg"), "wb") as f:
        f.write(dos_lines([log_path, log_path]))
    with open(os.path.join(directory, "ignore.cfg"), "wb") as f:
        f.write(dos_lines(["D:\\FILES\\SYSOP\\"]))
    return directory


def log_line(i):
    areas = ["GAMES", "UTILS", "COMMS", "TEXT", "GRAPHICS", "SYSOP", "PRIVATE"]
    users = ["PETER PAN", "JOHN SMITH", "MARY-ANN O'NEIL", "ALICE COOPER", "BOB DYLAN",
             "SUE STORM", "JEAN-LUC PICARD", "RALPH WIGGUM"]
    return "%02d/%02d/19%02d D:\\FILES\\%s\\FILE%06d.ZIP - %s\r\n" % (
        i % 12 + 1, i % 28 + 1, 90 + i % 10, areas[i % 7], i, users[i % 8])


def make_big_log():
    """A log of realistic lines with 15 matches spread through it, made once and kept."""
    path = os.path.join(WORK, "big-%d.log" % LOG_BYTES)
    if os.path.exists(path) and os.path.getsize(path) >= LOG_BYTES:
        return path
    chunk = "".join(log_line(i) for i in range(10000)).encode()
    lines_per_match = LOG_BYTES // len(chunk) * 10000 // 15
    with open(path + ".tmp", "wb") as f:
        written, n = 0, 0
        while written < LOG_BYTES:
            f.write(chunk)
            written += len(chunk)
            n += 10000
            if n // lines_per_match > (n - 10000) // lines_per_match and n // lines_per_match <= 15:
                f.write(("01/01/1999 D:\\FILES\\GAMES\\%s%d.ZIP - FINDER\r\n" % (NEEDLE.upper(), n)).encode())
    os.rename(path + ".tmp", path)
    return path


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def read_until(fd, pattern, deadline=600, collect=None):
    """Reads from `fd` until `pattern` has come; returns everything read."""
    data = bytearray()
    end = time.monotonic() + deadline
    while pattern not in data:
        ready, _, _ = select.select([fd], [], [], max(0, end - time.monotonic()))
        if not ready:
            raise RuntimeError("timed out waiting for %r" % pattern)
        try:
            chunk = os.read(fd, 1 << 16)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return bytes(data)


def pty_pair():
    master, slave = pty.openpty()
    import termios
    import tty
    tty.setraw(slave)
    return master, slave, os.ttyname(slave)


def spawn_door(directory, env_extra, stdin=None, stdout=None):
    env = dict(os.environ)
    env.update({"DOOR_CONSOLE": "none"})
    env.update(env_extra)
    return subprocess.Popen([DOOR], cwd=directory, env=env, stdin=stdin or subprocess.DEVNULL,
                            stdout=stdout or subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def peak_kib(pid):
    """The high-water mark of resident memory since exec, in KiB."""
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def wait_usage(process):
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return usage


def row(name, door, anchor, unit, target):
    ratio = door / anchor if anchor else float("nan")
    print("%-34s door %10.4f %-4s  anchor %10.4f %-4s  ratio %6.2f   target: %s" % (
        name, door, unit, anchor, unit, ratio, target))
    sys.stdout.flush()


def bench_log_scan(log):
    """The whole log searched by the door on a stdio line, against grep -F -i -c."""
    warm(log)
    directory = node(log, ansi="0")
    door_times, peak = [], 0
    for _ in range(RUNS):
        r, w = os.pipe()
        start = time.monotonic()
        door = spawn_door(directory, {"DOOR_COM1": "stdio"}, stdin=r, stdout=subprocess.PIPE)
        os.close(r)
        os.write(w, ("D" + NEEDLE + "\r").encode())
        out = read_until(door.stdout.fileno(), b"Press any key")
        door_times.append(time.monotonic() - start)
        peak = max(peak, peak_kib(door.pid))
        os.write(w, b" ")
        wait_usage(door)
        os.close(w)
        matches = re.search(rb"Total matches found: (\d+)", out)
        assert matches and int(matches.group(1)) == 15, out[-200:]
    grep_times = []
    for _ in range(RUNS):
        start = time.monotonic()
        count = subprocess.run(["grep", "-F", "-i", "-c", NEEDLE, log], capture_output=True).stdout
        grep_times.append(time.monotonic() - start)
        assert int(count) == 15
    row("log scan (%d MiB, 15 matches)" % (LOG_BYTES >> 20), statistics.median(door_times),
        statistics.median(grep_times), "s", "within 1.5 x grep")
    return peak


def answer_prompts(master):
    """Reads a listing from the pty, answering every page prompt at once; all bytes read."""
    data = bytearray()
    scanned, answered = 0, 0
    while b"Press any key" not in data[-300:]:
        ready, _, _ = select.select([master], [], [], 120)
        if not ready:
            raise RuntimeError("the listing stopped")
        data += os.read(master, 1 << 16)
        while True:
            at = data.find(b"to Quit", scanned)
            if at < 0:
                break
            scanned = at + 7
            answered += 1
            os.write(master, b" ")
        scanned = max(scanned, len(data) - 8)
    return bytes(data), answered


def bench_long_listing():
    """20,000 matches to a caller on a pty that answers every page prompt at once."""
    log = os.path.join(WORK, "listing.log")
    with open(log, "wb") as f:
        for i in range(20000):
            f.write(("%02d/01/1993 D:\\FILES\\GAMES\\GAME%05d.ZIP - LISTER %d\r\n" % (i % 12 + 1, i, i)).encode())
    directory = node(log)
    door_times, captured, peak = [], b"", 0
    for _ in range(RUNS):
        master, slave, name = pty_pair()
        start = time.monotonic()
        door = spawn_door(directory, {"DOOR_COM1": name})
        os.write(master, b"Dlister\r")
        captured, answered = answer_prompts(master)
        door_times.append(time.monotonic() - start)
        assert answered == 20000 // 15, answered
        peak = max(peak, peak_kib(door.pid))
        os.write(master, b" ")
        wait_usage(door)
        os.close(master)
        os.close(slave)
    # cat of the same bytes to a pty, drained the same way.
    path = os.path.join(WORK, "listing.bytes")
    with open(path, "wb") as f:
        f.write(captured)
    cat_times = []
    for _ in range(RUNS):
        master, slave, name = pty_pair()
        start = time.monotonic()
        with open(name, "wb") as out:
            cat = subprocess.Popen(["cat", path], stdout=out)
        got = 0
        while got < len(captured):
            ready, _, _ = select.select([master], [], [], 30)
            if not ready:
                break
            got += len(os.read(master, 1 << 16))
        cat.wait()
        cat_times.append(time.monotonic() - start)
        os.close(master)
        os.close(slave)
    row("long listing (20,000 rows)", statistics.median(door_times),
        statistics.median(cat_times), "s", "within 2 x cat")
    return peak


def bench_output_cost():
    """System calls per door_send of a short text and per idle poll, counted with strace."""
    if not shutil.which("strace"):
        print("output cost: strace is not installed")
        return
    repeat = 200
    directory = node(os.path.join(WORK, "listing.log"))
    master, slave, name = pty_pair()
    trace = os.path.join(directory, "trace")
    env = dict(os.environ, DOOR_COM1=name, DOOR_CONSOLE="none")
    drain = subprocess.Popen(["cat"], stdin=master, stdout=subprocess.DEVNULL)
    subprocess.run(["strace", "-o", trace, OUTPUT_COST, str(repeat)], cwd=directory, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    drain.kill()
    os.close(master)
    os.close(slave)
    calls = [line.split("(")[0] for line in open(trace) if "(" in line]
    calls = [call for call in calls if call not in ("nanosleep", "clock_nanosleep")]
    marks = [i for i, call in enumerate(calls) if call == "getppid"]
    phases = [calls[marks[i] + 1:marks[i + 1]] for i in range(3)]
    writes = [sum(1 for call in phase if call == "write") for phase in phases]
    print("%-34s burst: %.2f calls, %.2f writes per send; paced: %.2f calls, %.2f writes per send;"
          " idle poll: %.2f calls   target: one write per send, at most two calls per idle poll" % (
              "output cost", len(phases[0]) / repeat, writes[0] / repeat, len(phases[1]) / repeat,
              writes[1] / repeat, len(phases[2]) / repeat))


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def bench_waiting(seconds):
    """CPU used by doors that wait: at the first prompt on a pty, in a local session under
    tmux, and in chat with nobody typing. All three wait at once."""
    log = os.path.join(WORK, "listing.log")
    master, slave, name = pty_pair()
    remote = spawn_door(node(log), {"DOOR_COM1": name})
    read_until(master, b"(\"U\" or \"D\"): ")
    sessions = {"remote, first prompt": remote.pid}
    have_tmux = shutil.which("tmux") is not None
    socket = "bench-%d" % os.getpid()
    if have_tmux:
        for label, keys in (("local under tmux, first prompt", None), ("local, in chat", "M-c")):
            directory = node(log, baud="0")
            subprocess.run(["tmux", "-L", socket, "new-session", "-d", "-s", label.replace(" ", "_").replace(",", ""),
                            "-x", "80", "-y", "25", "-c", directory, DOOR], check=True)
        time.sleep(1)
        panes = subprocess.run(["tmux", "-L", socket, "list-panes", "-a", "-F", "#{session_name} #{pane_pid}"],
                               capture_output=True, text=True).stdout.split("\n")
        for pane in filter(None, panes):
            session, pid = pane.split()
            if session.startswith("local_in_chat"):
                subprocess.run(["tmux", "-L", socket, "send-keys", "-t", session, "M-c"])
                sessions["local, in chat"] = int(pid)
            else:
                sessions["local under tmux, first prompt"] = int(pid)
        time.sleep(1)
    before = {label: cpu_seconds(pid) for label, pid in sessions.items()}
    start = time.monotonic()
    time.sleep(seconds)
    for label, pid in sessions.items():
        used = cpu_seconds(pid) - before[label]
        print("%-34s %.3f s of CPU in %.0f s waiting   target: under 0.05 s" % (
            "waiting: " + label, used, time.monotonic() - start))
    remote.kill()
    remote.wait()
    os.close(master)
    os.close(slave)
    if have_tmux:
        subprocess.run(["tmux", "-L", socket, "kill-server"], stderr=subprocess.DEVNULL)


def bench_start_up():
    """Process start to the first byte on the line, against starting /bin/true."""
    directory = node(os.path.join(WORK, "listing.log"))
    door_times = []
    for _ in range(21):
        master, slave, name = pty_pair()
        start = time.monotonic()
        door = spawn_door(directory, {"DOOR_COM1": name})
        select.select([master], [], [], 10)
        door_times.append(time.monotonic() - start)
        door.kill()
        door.wait()
        os.close(master)
        os.close(slave)
    true_times = []
    for _ in range(21):
        start = time.monotonic()
        subprocess.run(["true"])
        true_times.append(time.monotonic() - start)
    row("start-up to the first byte", statistics.median(door_times) * 1000,
        statistics.median(true_times) * 1000, "ms", "under 5 ms (median)")


def main():
    if not os.path.exists(DOOR):
        sys.exit("no %s: build first" % DOOR)
    os.makedirs(WORK, exist_ok=True)
    log = make_big_log()
    peak = bench_log_scan(log)
    peak = max(peak, bench_long_listing())
    bench_output_cost()
    bench_start_up()
    bench_waiting(5 if QUICK else 30)
    print("%-34s %.2f MiB peak resident   target: under 4 MiB" % ("memory (whole sessions)", peak / 1024))


if __name__ == "__main__":
    main()
