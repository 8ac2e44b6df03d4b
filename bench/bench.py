#!/usr/bin/env python3
"""The door's figures beside their anchors, measured in one run on the same files.

    bench/bench.py BUILD_DIR [--quick]

Each row prints the door's figure, the anchor's, their ratio and the target. Medians of
several runs, the door's and the anchor's taken in turn. --quick uses smaller logs and fewer
runs, to try the script itself. BENCH_ONLY picks groups of rows, by name, separated by commas:
scan (the scan against its anchors, and the log's fuzz rate), listing (the 1% and 10% listings
against their replays), line (the line's thread and the system calls per page), long (the
20,000 rows over a pty, with the console drawn and for a UTF-8 caller); the rest run only when
it is unset. BENCH_RUNS sets the rounds of each row.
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
ROUND_TRIPS = os.path.join(BUILD, "bench", "bench_round_trips")
BUSY_DOOR = os.path.join(BUILD, "bench", "bench_busy_door")
SCAN_FLOOR = os.path.join(BUILD, "bench", "bench_scan_floor")
WORK = os.path.join(os.path.dirname(BUILD), "build-bench")
RUNS = int(os.environ.get("BENCH_RUNS", 3 if QUICK else 5))  # rounds of each row
LOG_BYTES = (64 if QUICK else 1024) * 1024 * 1024
# The scan's sizes; BENCH_SCAN_MIB="1024 4096" picks others.
SCAN_BYTES = [int(m) << 20 for m in os.environ.get(
    "BENCH_SCAN_MIB", "64" if QUICK else "1024 4096").split()]
SHARE_BYTES = (16 if QUICK else 256) * 1024 * 1024  # the logs where 1% and 10% of lines match
NEEDLE = "qwertyzz"
PROMPT = b"to Quit, any other key to continue..."


def dos_lines(lines):
    return "".join(line + "\r\n" for line in lines).encode()


def node(log_path, baud="38400", ansi="1", minutes="60", ignore="D:\\FILES\\SYSOP\\"):
    """A node directory for one caller on COM1, searching `log_path` as the download log."""
    directory = tempfile.mkdtemp(prefix="node-", dir=WORK)
    with open(os.path.join(directory, "DORINFO1.DEF"), "wb") as f:
        f.write(dos_lines(["BENCH BBS", "SYS", "OP", "COM1", baud + " BAUD,N,8,1", " 0", "JOHN",
                           "SMITH", "BENCHTOWN", ansi, "100", minutes]))
    with open(os.path.join(directory, "vok_door.cfg"), "wb") as f:
        f.write(dos_lines([log_path, log_path]))
    with open(os.path.join(directory, "ignore.cfg"), "wb") as f:
        f.write(dos_lines([ignore]))
    return directory


def log_line(i):
    areas = ["GAMES", "UTILS", "COMMS", "TEXT", "GRAPHICS", "SYSOP", "PRIVATE"]
    users = ["PETER PAN", "JOHN SMITH", "MARY-ANN O'NEIL", "ALICE COOPER", "BOB DYLAN",
             "SUE STORM", "JEAN-LUC PICARD", "RALPH WIGGUM"]
    return "%02d/%02d/19%02d D:\\FILES\\%s\\FILE%06d.ZIP - %s\r\n" % (
        i % 12 + 1, i % 28 + 1, 90 + i % 10, areas[i % 7], i, users[i % 8])


def make_big_log(size):
    """A log of realistic lines with 15 matches spread through it, made once and kept."""
    path = os.path.join(WORK, "big-%d.log" % size)
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return path
    chunk = "".join(log_line(i) for i in range(10000)).encode()
    lines_per_match = size // len(chunk) * 10000 // 15
    with open(path + ".tmp", "wb") as f:
        written, n = 0, 0
        while written < size:
            f.write(chunk)
            written += len(chunk)
            n += 10000
            if n // lines_per_match > (n - 10000) // lines_per_match and n // lines_per_match <= 15:
                f.write(("01/01/1999 D:\\FILES\\GAMES\\%s%d.ZIP - FINDER\r\n" % (NEEDLE.upper(), n)).encode())
    os.rename(path + ".tmp", path)
    return path


def make_share_log(every):
    """A log where one line in `every` holds the needle in its file name."""
    path = os.path.join(WORK, "share-%d-%d.log" % (every, SHARE_BYTES))
    if os.path.exists(path) and os.path.getsize(path) >= SHARE_BYTES:
        return path
    lines = []
    for i in range(10000):
        line = log_line(i)
        if i % every == every - 1:
            line = line.replace("FILE%06d" % i, "%s%06d" % (NEEDLE.upper(), i))
        lines.append(line)
    chunk = "".join(lines).encode()
    with open(path + ".tmp", "wb") as f:
        written = 0
        while written < SHARE_BYTES:
            f.write(chunk)
            written += len(chunk)
    os.rename(path + ".tmp", path)
    return path


def last_match(log):
    """The file name of the big log's last match."""
    with open(log, "rb") as f:
        f.seek(max(0, os.path.getsize(log) - (64 << 20)))
        names = re.findall(rb"\\(%s\d+)\.ZIP" % NEEDLE.upper().encode(), f.read())
    return names[-1].decode()


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def read_until(fd, pattern, deadline=600):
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


def row(name, door, anchor, unit, target, anchor_name="anchor"):
    ratio = door / anchor if anchor else float("nan")
    print("%-38s door %10.4f %-3s %-6s %10.4f %-3s ratio %6.3f   target: %s" % (
        name, door, unit, anchor_name, anchor, unit, ratio, target))
    sys.stdout.flush()


def timed(command, **kwargs):
    start = time.monotonic()
    result = subprocess.run(command, **kwargs)
    return time.monotonic() - start, result


def scan_once(directory, needle):
    """One whole search on a stdio line: its time from start to the total, the bytes and peak."""
    r, w = os.pipe()
    start = time.monotonic()
    door = spawn_door(directory, {"DOOR_COM1": "stdio"}, stdin=r, stdout=subprocess.PIPE)
    os.close(r)
    os.write(w, ("D" + needle + "\r").encode())
    out = read_until(door.stdout.fileno(), b"Press any key")
    elapsed = time.monotonic() - start
    peak = peak_kib(door.pid)
    os.write(w, b" ")
    wait_usage(door)
    os.close(w)
    return elapsed, out, peak


def spread(ratios):
    return "min %.3f median %.3f max %.3f" % (min(ratios), statistics.median(ratios), max(ratios))


def ratio_row(name, door, anchor, anchor_name, target):
    """A row of medians with the spread of the per-round ratios (each round ran both)."""
    ratios = [d / a for d, a in zip(door, anchor)]
    print("%-38s door %8.4f s  %-6s %8.4f s  ratio %s   target: %s" % (
        name, statistics.median(door), anchor_name, statistics.median(anchor), spread(ratios),
        target))
    sys.stdout.flush()


def bench_log_scan(size):
    """The whole log searched by the door on a stdio line, against its floors (every byte
    looked at once, mapped or read, with memchr) and rg and grep counting; every anchor runs
    in each round, and the order turns round by round."""
    log = make_big_log(size)
    warm(log)
    directory = node(log, ansi="0")
    peak = 0
    times = {"door": [], "map": [], "read": [], "rg": [], "grep": []}
    have_rg = shutil.which("rg") is not None

    def door():
        nonlocal peak
        elapsed, out, kib = scan_once(directory, NEEDLE)
        peak = max(peak, kib)
        matches = re.search(rb"Total matches found: (\d+)", out)
        assert matches and int(matches.group(1)) == 15, out[-200:]
        return elapsed

    def counted(command, expected):
        elapsed, result = timed(command, capture_output=True)
        assert int(result.stdout) == expected, (command, result.stdout)
        return elapsed

    # The floors count the lines holding the needle's first letter: only the matches do.
    first = NEEDLE[0].upper()
    runners = {
        "door": door,
        "map": lambda: counted([SCAN_FLOOR, "map", log, first], 15),
        "read": lambda: counted([SCAN_FLOOR, "read", log, first], 15),
        "grep": lambda: counted(["grep", "-F", "-i", "-c", NEEDLE, log], 15),
    }
    if have_rg:
        runners["rg"] = lambda: counted(["rg", "-F", "-i", "-c", NEEDLE, log], 15)
    order = list(runners)
    for run in range(RUNS):
        for key in order[run % len(order):] + order[:run % len(order)]:
            times[key].append(runners[key]())
    name = "scan (%d MiB, 15 matches)" % (size >> 20)
    ratio_row(name, times["door"], times["map"], "map", "at most 1.1 x mapped read + memchr")
    ratio_row("", times["door"], times["read"], "read", "the 256 KiB read + memchr floor")
    if have_rg:
        ratio_row("", times["door"], times["rg"], "rg", "at most 0.8 x rg -F -i -c")
    else:
        print("%-38s rg is not installed" % "")
    ratio_row("", times["door"], times["grep"], "grep", "well under grep")
    print("%-38s %.2f MiB peak resident" % ("", peak / 1024))
    return peak


def bench_fuzz_log():
    """Inputs a second of the log's fuzz target, from its seeds, when the fuzz build is there."""
    target = os.path.join(os.path.dirname(BUILD), "build-fuzz", "fuzz", "fuzz_log")
    if not os.path.exists(target):
        print("%-38s no %s: make build-fuzz first" % ("fuzz_log", target))
        return
    seeds = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus",
                         "fuzz_log")
    rates = []
    for _ in range(3):
        corpus = tempfile.mkdtemp(prefix="fuzz-log-", dir=WORK)
        for seed in os.listdir(seeds):
            shutil.copy(os.path.join(seeds, seed), corpus)
        seconds = 5 if QUICK else 10
        result = subprocess.run([target, "-max_total_time=%d" % seconds, "-seed=1",
                                 "-print_final_stats=1", corpus], capture_output=True, text=True)
        shutil.rmtree(corpus)
        runs = int(re.search(r"stat::number_of_executed_units:\s+(\d+)", result.stderr).group(1))
        spent = int(re.search(r"stat::average_exec_per_sec:\s+(\d+)", result.stderr).group(1))
        rates.append(spent)
        assert runs > 0
    print("%-38s %8d inputs/s (min %d, max %d)   target: at least 1,000" % (
        "fuzz_log", statistics.median(rates), min(rates), max(rates)))
    sys.stdout.flush()


def bench_share(every, target, ansi="0"):
    """A listing of every matching line to a caller on a stdio line who answers each page
    prompt at once, against grep printing the same lines to a pipe; and against the floor
    any door meets there, the same bytes with the same round trips on pipes. `ansi` is the
    drop file's graphics field: "1" gives a caller whose rows come in colour."""
    log = make_share_log(every)
    warm(log)
    directory = node(log, ansi=ansi, ignore="D:\\NOWHERE\\")  # grep hides nothing either
    door_times, grep_times, floor_times, cpu_per_row, peak = [], [], [], [], 0
    captured = os.path.join(WORK, "share-%d-%s.bytes" % (every, ansi))
    for run in range(RUNS):
        r_in, w_in = os.pipe()
        start = time.monotonic()
        door = spawn_door(directory, {"DOOR_COM1": "stdio"}, stdin=r_in, stdout=subprocess.PIPE)
        os.close(r_in)
        os.write(w_in, ("D" + NEEDLE + "\r").encode())
        out, answered = answer_prompts(door.stdout.fileno(), w_in)
        door_times.append(time.monotonic() - start)
        peak = max(peak, peak_kib(door.pid))
        os.write(w_in, b" ")
        usage = wait_usage(door)
        os.close(w_in)
        grep = subprocess.Popen(["grep", "-F", "-i", NEEDLE, log], stdout=subprocess.PIPE)
        start = time.monotonic()
        lines = 0
        while True:
            chunk = grep.stdout.read(1 << 16)
            if not chunk:
                break
            lines += chunk.count(b"\n")
        grep.wait()
        grep_times.append(time.monotonic() - start)
        shown = int(re.search(rb"Total matches found: (?:\x1b\[[0-9;]*m)?(\d+)", out[-300:]).group(1))
        assert shown == lines and answered == (lines - 1) // 15, (shown, lines, answered)
        cpu_per_row.append((usage.ru_utime + usage.ru_stime) / shown * 1e6)
        if run == 0:
            with open(captured, "wb") as f:
                f.write(out)
        r_in, w_in = os.pipe()
        start = time.monotonic()
        anchor = subprocess.Popen([ROUND_TRIPS, captured, PROMPT.decode()], stdin=r_in,
                                  stdout=subprocess.PIPE)
        os.close(r_in)
        _, answered_floor = answer_prompts(anchor.stdout.fileno(), w_in)
        floor_times.append(time.monotonic() - start)
        anchor.wait()
        os.close(w_in)
        assert answered_floor == answered, answered_floor
    name = ("scan, %d%% of lines match (%d MiB)" if ansi == "0" else
            "ANSI caller, %d%% of lines (%d MiB)") % (100 // every, SHARE_BYTES >> 20)
    row(name, statistics.median(door_times), statistics.median(grep_times), "s", target, "grep")
    row("  the same bytes and round trips", statistics.median(door_times),
        statistics.median(floor_times), "s", "at most 1.08 x", "cat+rt")
    ratios = sorted(door / floor for door, floor in zip(door_times, floor_times))
    print("%-38s each run against its own: min %.3f, median %.3f, max %.3f" % (
        "", ratios[0], statistics.median(ratios), ratios[-1]))
    print("%-38s %.2f us of the door's CPU per row (both threads, round trips included)" % (
        "", statistics.median(cpu_per_row)))
    return peak


def bench_first_byte(log):
    """Enter to the first byte of the earliest-entry screen, where the only match is at the
    log's end, against the whole scan's time in the same run."""
    warm(log)
    needle = last_match(log)[:13]  # what the file name column keeps
    count = subprocess.run(["grep", "-F", "-c", needle, log], capture_output=True).stdout
    assert int(count) == 1, (needle, count)
    directory = node(log, ansi="0")
    first, whole = [], []
    for _ in range(RUNS):
        r, w = os.pipe()
        door = spawn_door(directory, {"DOOR_COM1": "stdio"}, stdin=r, stdout=subprocess.PIPE)
        os.close(r)
        fd = door.stdout.fileno()
        os.write(w, ("D" + needle).encode())
        read_until(fd, needle.encode())  # the echo of the last character has come
        start = time.monotonic()
        os.write(w, b"\r")
        out = read_until(fd, b"Earliest entry")
        first.append(time.monotonic() - start)
        out += read_until(fd, b"Press any key")
        whole.append(time.monotonic() - start)
        os.write(w, b" ")
        wait_usage(door)
        os.close(w)
        assert b"Total matches found: 1" in out, out[-200:]
    row("Enter to the first byte (%d MiB)" % (LOG_BYTES >> 20), statistics.median(first) * 1000,
        statistics.median(whole) * 1000, "ms", "at most 1/50 (0.020) of the scan", "scan")


def answer_prompts(source, answer=None, end=b"Press any key"):
    """Reads a listing from `source`, answering every page prompt at once on `answer` (the
    same descriptor when not given); all bytes read and the number of answers."""
    answer = source if answer is None else answer
    data = bytearray()
    scanned, answered = 0, 0
    while end not in data[-300:]:
        ready, _, _ = select.select([source], [], [], 120)
        if not ready:
            raise RuntimeError("the listing stopped")
        try:
            chunk = os.read(source, 1 << 16)
        except OSError:
            chunk = b""
        if not chunk:
            break
        data += chunk
        while True:
            at = data.find(PROMPT, scanned)
            if at < 0:
                break
            scanned = at + len(PROMPT)
            answered += 1
            os.write(answer, b" ")
        scanned = max(scanned, len(data) - len(PROMPT))
    return bytes(data), answered


def time_listing(directory, env):
    """Seconds for the whole listing of "lister" to a caller on a pty who answers every page
    prompt at once; `env` beside the line's setting."""
    master, slave, name = pty_pair()
    start = time.monotonic()
    door = spawn_door(directory, dict(env, DOOR_COM1=name))
    os.write(master, b"Dlister\r")
    _, answered = answer_prompts(master)
    seconds = time.monotonic() - start
    assert answered == 20000 // 15, answered
    os.write(master, b" ")
    wait_usage(door)
    os.close(master)
    os.close(slave)
    return seconds


def bench_long_listing():
    """20,000 matches to a caller on a pty that answers every page prompt at once, against
    the same bytes written to a pty with the same one-byte round trips."""
    log = os.path.join(WORK, "listing.log")
    with open(log, "wb") as f:
        for i in range(20000):
            f.write(("%02d/01/1993 D:\\FILES\\GAMES\\GAME%05d.ZIP - LISTER %d\r\n" % (i % 12 + 1, i, i)).encode())
    directory = node(log)
    path = os.path.join(WORK, "listing.bytes")
    door_times, anchor_times, peak = [], [], 0
    for run in range(RUNS):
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
        if run == 0:
            with open(path, "wb") as f:
                f.write(captured)
        master, slave, name = pty_pair()
        start = time.monotonic()
        anchor = subprocess.Popen([ROUND_TRIPS, path, PROMPT.decode()], stdin=slave, stdout=slave)
        _, answered_anchor = answer_prompts(master)
        anchor_times.append(time.monotonic() - start)
        anchor.wait()
        assert answered_anchor == answered, answered_anchor
        os.close(master)
        os.close(slave)
    row("long listing (20,000 rows, pty)", statistics.median(door_times),
        statistics.median(anchor_times), "s", "at most 1.5 x", "cat+rt")
    # The same with the sysop's console drawn on a terminal of its own (a pty read away).
    drawn_times = []
    for _ in range(RUNS):
        console_master, console_slave, console_name = pty_pair()
        import fcntl
        import struct
        import termios
        fcntl.ioctl(console_slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        reader = subprocess.Popen(["cat"], stdin=console_master, stdout=subprocess.DEVNULL)
        drawn_times.append(time_listing(directory, {"DOOR_CONSOLE": console_name,
                                                    "TERM": "xterm"}))
        reader.kill()
        reader.wait()
        for fd in (console_master, console_slave):
            os.close(fd)
    row("  with the sysop's console drawn", statistics.median(drawn_times),
        statistics.median(door_times), "s", "close to the door without it", "headless")
    return peak


def bench_utf8_listing():
    """The long listing with code page 437 letters and graphics in every row, to a caller whose
    terminal takes code page 437 and to one whose terminal takes UTF-8."""
    log = os.path.join(WORK, "listing437.log")
    with open(log, "wb") as f:
        for i in range(20000):
            f.write(("%02d/01/1993 D:\\FILES\\GAMES\\CAF\x90%05d.ZIP - LISTER %d \xda\xc4\xc4\xbf\r\n"
                     % (i % 12 + 1, i, i)).encode("latin-1"))
    directory = node(log)
    times = {}
    for charset in ("cp437", "utf-8"):
        times[charset] = statistics.median(
            [time_listing(directory, {"DOOR_CHARSET": charset}) for _ in range(RUNS)])
    row("  rows with graphics, UTF-8 caller", times["utf-8"], times["cp437"], "s",
        "close to the code page 437 caller", "cp437")


def thread_cpu(pid):
    """CPU seconds of each of a process's threads, by thread id (the scheduler's own count,
    finer than the clock ticks of /proc/PID/stat)."""
    used = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            used[int(tid)] = int(open("/proc/%d/task/%s/schedstat" % (pid, tid)).read().split()[0]) / 1e9
        except OSError:
            continue
    return used


def listing_on_stdio(directory, command=None):
    """Runs the door (or `command`, which runs it) through a listing on a stdio line, answering
    every page prompt at once, and stops it at the last prompt; then `at_end(door)` is called
    before the last key. The bytes and the number of pages answered."""
    r_in, w_in = os.pipe()
    door = subprocess.Popen(command or [DOOR], cwd=directory,
                            env=dict(os.environ, DOOR_CONSOLE="none", DOOR_COM1="stdio"),
                            stdin=r_in, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    os.close(r_in)
    os.write(w_in, ("D" + NEEDLE + "\r").encode())
    out, answered = answer_prompts(door.stdout.fileno(), w_in)
    return door, w_in, out, answered


def bench_line_thread(every=10):
    """The line's own thread while the door lists: its share of the door's CPU, and the
    system calls a page costs, counted by strace over both threads."""
    log = make_share_log(every)
    warm(log)
    directory = node(log, ansi="0", ignore="D:\\NOWHERE\\")
    name = "%d%% listing (%d MiB)" % (100 // every, SHARE_BYTES >> 20)
    shares = []
    for _ in range(RUNS):
        door, w_in, _, _ = listing_on_stdio(directory)
        used = thread_cpu(door.pid)  # at the last prompt: both threads still there
        os.write(w_in, b" ")
        wait_usage(door)
        os.close(w_in)
        total = sum(used.values())
        shares.append(100 * (total - used.get(door.pid, 0)) / total if total else 0)
    print("%-38s line thread %.2f%% of the door's CPU (min %.2f, max %.2f)"
          "   target: at most 5%%" % (name, statistics.median(shares), min(shares), max(shares)))
    if not shutil.which("perf"):
        print("%-38s perf is not installed" % "")
        return
    # Every system call of both threads, from the start to the last prompt's answer.
    kinds = ["write", "read", "poll", "ppoll", "futex"]
    counts = os.path.join(directory, "syscalls")
    events = ",".join(["syscalls:sys_enter_" + kind for kind in kinds] + ["raw_syscalls:sys_enter"])
    door, w_in, _, pages = listing_on_stdio(
        directory, ["perf", "stat", "-x", ",", "-o", counts, "-e", events, DOOR])
    os.write(w_in, b" ")
    door.wait()
    os.close(w_in)
    calls = {}
    for line in open(counts):
        fields = line.split(",")
        if len(fields) > 2 and fields[0].isdigit():
            calls[fields[2].split(":")[1].replace("sys_enter_", "")] = int(fields[0])
    waits = calls["poll"] + calls["ppoll"] + calls["futex"]
    others = calls["sys_enter"] - calls["write"] - calls["read"] - waits
    print("%-38s per page: %.2f writes, %.2f reads, %.2f waits (poll %.2f, ppoll %.2f, futex"
          " %.2f), %.2f other calls (%d pages, start-up and the log's reads included)"
          "   target: one write and one read, at most one wait" % (
              "", calls["write"] / pages, calls["read"] / pages, waits / pages,
              calls["poll"] / pages, calls["ppoll"] / pages, calls["futex"] / pages,
              others / pages, pages))


def bench_output_cost():
    """System calls per door_send of a short text and per idle poll, counted with strace: the
    door's own thread, and the driver's sender thread beside it."""
    if not shutil.which("strace"):
        print("output cost: strace is not installed")
        return
    repeat = 200
    directory = node(os.path.join(WORK, "listing.log"))
    master, slave, name = pty_pair()
    trace = os.path.join(directory, "trace")
    env = dict(os.environ, DOOR_COM1=name, DOOR_CONSOLE="none")
    drain = subprocess.Popen(["cat"], stdin=master, stdout=subprocess.DEVNULL)
    subprocess.run(["strace", "-f", "-o", trace, OUTPUT_COST, str(repeat)], cwd=directory, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    drain.kill()
    os.close(master)
    os.close(slave)
    calls = []  # (thread, call) in the order strace saw them
    for line in open(trace):
        match = re.match(r"(\d+)\s+(?:<\.\.\. )?(\w+)", line)
        if match and "resumed>" not in line[:60]:
            calls.append((int(match.group(1)), match.group(2)))
    door = calls[0][0]
    calls = [(thread, call) for thread, call in calls if call not in ("nanosleep", "clock_nanosleep")
             or thread != door]
    marks = [i for i, (thread, call) in enumerate(calls) if call == "getppid"]
    phases = [calls[marks[i] + 1:marks[i + 1]] for i in range(3)]

    def count(phase, thread_is_door, only=None):
        return sum(1 for thread, call in phase if (thread == door) == thread_is_door
                   and (only is None or call == only)) / repeat

    print("%-34s door: burst %.2f calls, %.2f writes per send; paced %.2f calls, %.2f writes per"
          " send; idle poll %.2f calls   target: one write per send, at most two calls per idle"
          " poll" % ("output cost", count(phases[0], True), count(phases[0], True, "write"),
                     count(phases[1], True), count(phases[1], True, "write"),
                     count(phases[2], True)))
    print("%-34s sender: burst %.2f calls, %.2f writes per send; paced %.2f calls, %.2f writes"
          " per send; idle poll %.2f calls" % (
              "", count(phases[0], False), count(phases[0], False, "write"),
              count(phases[1], False), count(phases[1], False, "write"), count(phases[2], False)))


def bench_busy_door():
    """A door that sends a byte and then computes for 20 ms without calling the kit: how long
    each byte takes to reach the caller's pty."""
    directory = node(os.path.join(WORK, "listing.log"))
    master, slave, name = pty_pair()
    repeat = 20 if QUICK else 100
    env = dict(os.environ, DOOR_COM1=name, DOOR_CONSOLE="none")
    door = subprocess.Popen([BUSY_DOOR, str(repeat), "20000"], cwd=directory, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    arrivals = []
    while len(arrivals) < repeat:
        ready, _, _ = select.select([master], [], [], 30)
        if not ready:
            break
        now = time.monotonic_ns() // 1000
        arrivals += [now] * os.read(master, 4096).count(b"x")
    sends = [int(line) for line in door.communicate()[1].split()]
    os.close(master)
    os.close(slave)
    late = sorted((arrived - sent) / 1000 for arrived, sent in zip(arrivals, sends))
    assert len(late) == repeat, (len(arrivals), len(sends))
    print("%-38s median %.2f ms, slowest %.2f ms of %d sends   target: within 5 ms" % (
        "bytes out while the door computes", statistics.median(late), late[-1], repeat))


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
    door_times, true_times = [], []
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
        true_times.append(timed(["true"])[0])
    door_ms, true_ms = statistics.median(door_times) * 1000, statistics.median(true_times) * 1000
    row("start-up to the first byte", door_ms, true_ms, "ms",
        "under 1.5 x true + 1 ms (%.2f ms)" % (1.5 * true_ms + 1), "true")


def main():
    if not os.path.exists(DOOR):
        sys.exit("no %s: build first" % DOOR)
    os.makedirs(WORK, exist_ok=True)
    only = set(filter(None, os.environ.get("BENCH_ONLY", "").split(",")))
    unknown = only - {"scan", "listing", "line", "long"}
    if unknown:
        sys.exit("BENCH_ONLY: no rows named %s" % ", ".join(sorted(unknown)))
    peak = 0
    if not only or "scan" in only:
        for size in SCAN_BYTES:
            peak = max(peak, bench_log_scan(size))
    if not only or "listing" in only:
        peak = max(peak, bench_share(100, "at most 1.0 x grep"))
        peak = max(peak, bench_share(10, "at most 2 x grep"))
        peak = max(peak, bench_share(10, "at most 2 x grep", ansi="1"))
    if not only or "line" in only:
        bench_line_thread()
    if only and "long" in only:
        peak = max(peak, bench_long_listing())
        bench_utf8_listing()
    if only:
        if "scan" in only:
            bench_fuzz_log()
        if peak:
            print("%-34s %.2f MiB peak resident   target: under 4 MiB" % (
                "memory (these sessions)", peak / 1024))
        return
    log = make_big_log(LOG_BYTES)
    bench_first_byte(log)
    peak = max(peak, bench_long_listing())
    bench_utf8_listing()
    bench_output_cost()
    bench_busy_door()
    bench_start_up()
    bench_waiting(5 if QUICK else 30)
    bench_fuzz_log()
    print("%-34s %.2f MiB peak resident   target: under 4 MiB" % ("memory (whole sessions)", peak / 1024))


if __name__ == "__main__":
    main()
