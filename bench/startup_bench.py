#!/usr/bin/env python3
"""The program's start-up and idle cost as a person meets them, run by hand (not by CI).

Each run starts a fresh copy of the built program (new home folder, a fresh program folder, so a
first start) on a virtual display of its own and times, from the moment it is started:
  - the main window on the screen,
  - the preference-set chooser on the screen (it is answered with its default at once),
  - the main window on the simulated controller (its title ends in "SIMULATION"),
then measures the program's CPU over a minute with no window open but the main ones, as a percent
of one core (all its threads, the simulated controller's included, to the nanosecond), with the threads that spent
most, each with its wake-ups a second. Windows are seen through the
display's own map events, so the times are not those of a polling step.

usage (from the project's root, after a build): bench/startup_bench.py [runs] [idle seconds]
Pin it as the other benchmarks, e.g. taskset -c 0,1 bench/startup_bench.py 3
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BIN = os.path.abspath(os.environ.get("QUORRA_BUILD_BIN", "build/bin"))
MAIN_TITLE = "Veltrane Corporation: Tarvix"
CHOOSER_TITLE = "Tarvix"


def window_name(display, window):
    out = subprocess.run(["xprop", "-display", display, "-id", window, "WM_NAME"], capture_output=True,
                         text=True).stdout
    return out.split("=", 1)[1].strip().strip('"') if "=" in out else ""


def start_display():
    """A virtual display on the first number whose lock and socket are free, once it listens."""
    for number in range(40, 200):
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1600x1000x24"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if xvfb.poll() is not None or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                break
            time.sleep(0.05)
        if xvfb.poll() is None and os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return xvfb, f":{number}"
        xvfb.kill()
        xvfb.wait()
    raise RuntimeError("no free display")


def cpu_seconds(pid, task):
    """A thread's time on a CPU, to the nanosecond (the clock ticks of /proc/PID/stat are too coarse
    for an idle figure of a few ticks a second)."""
    with open(f"/proc/{pid}/task/{task}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def thread_seconds(pid):
    """Each live thread by id: (name, CPU seconds, wake-ups so far)."""
    out = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                name = f.read().strip() + (" (main)" if task == str(pid) else "")
            with open(f"/proc/{pid}/task/{task}/status") as f:
                wakes = sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
            out[task] = (name, cpu_seconds(pid, task), wakes)
        except OSError:
            pass  # the thread ended meanwhile
    return out


def one_run(idle_seconds):
    work = tempfile.mkdtemp(prefix="quorra-startup-bench.")
    home, program = os.path.join(work, "home"), os.path.join(work, "bin")
    os.makedirs(home, mode=0o700)
    os.makedirs(os.path.join(work, "xdg", "Veltrane"))
    shutil.copytree(BIN, program, symlinks=True,
                    ignore=lambda d, names: [n for n in names if n.endswith("_tests") or "_tests_" in n
                                             or n.endswith("_bench") or n == "program"])
    subprocess.run([os.path.join(BIN, "quorra_program_folder"), os.path.join(program, "program")],
                   stdout=subprocess.DEVNULL, check=True)
    with open(os.path.join(work, "xdg", "Veltrane", "Tarvix5.ini"), "w") as f:
        f.write(f"[General]\nInitialDir={program}/program/\n")

    xvfb, display = start_display()
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_RUNTIME_DIR=home, XDG_CONFIG_DIRS=os.path.join(work, "xdg"),
               QUORRA_INSTANCE_NAME="bench-" + os.path.basename(work))
    env.pop("QT_QPA_PLATFORM", None)
    # Every top-level window mapped on the display, as it happens.
    xev = subprocess.Popen(["stdbuf", "-oL", "xev", "-display", display, "-root", "-event", "substructure"],
                           stdout=subprocess.PIPE, text=True)
    time.sleep(0.3)
    if xev.poll() is not None:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
        raise RuntimeError(f"no display {display}")
    mapped = []  # (seconds since the start, window id)
    started = threading.Event()
    t0 = [0.0]

    def watch():
        for line in xev.stdout:
            if line.startswith("MapNotify"):
                stamp = time.monotonic() - t0[0]
                line = next(xev.stdout, "")
                window = line.split("window ")[1].split(",")[0] if "window " in line else ""
                if window and started.is_set():
                    mapped.append((stamp, window))

    threading.Thread(target=watch, daemon=True).start()
    log = open(os.path.join(work, "quorra.log"), "w")
    t0[0] = time.monotonic()
    started.set()
    proc = subprocess.Popen([os.path.join(program, "quorra")], cwd=program, env=env, stdout=log,
                            stderr=subprocess.STDOUT)
    figures = {}
    seen = 0
    main_window = None
    deadline = time.monotonic() + 120
    try:
        while time.monotonic() < deadline and "simulation" not in figures:
            if proc.poll() is not None:
                raise RuntimeError(f"the program ended at start-up with status {proc.returncode}")
            while seen < len(mapped):
                stamp, window = mapped[seen]
                seen += 1
                name = window_name(display, window)
                if name.startswith(MAIN_TITLE) and "main window" not in figures:
                    figures["main window"] = stamp
                    main_window = window
                elif name == CHOOSER_TITLE and "chooser" not in figures:
                    figures["chooser"] = stamp
                    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Return"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if main_window and window_name(display, main_window).endswith("SIMULATION"):
                figures["simulation"] = time.monotonic() - t0[0]
            time.sleep(0.01)
        if "simulation" not in figures:
            raise RuntimeError(f"no main window on the simulated controller; seen {figures}")
        time.sleep(5)  # start-up's own deferred work settles
        w0, t0s = time.monotonic(), thread_seconds(proc.pid)
        time.sleep(idle_seconds)
        t1s, wall = thread_seconds(proc.pid), time.monotonic() - w0
        # Every thread's time; one that ended meanwhile counts up to its last look, one that began
        # counts whole.
        figures["idle cpu"] = 100.0 * sum(t1s[t][1] - (t0s[t][1] if t in t0s else 0.0) for t in t1s) / wall
        # The threads that spent most, so that a person sees where an idle figure comes from.
        spent = sorted(((100.0 * (t1s[t][1] - t0s[t][1]) / wall, (t1s[t][2] - t0s[t][2]) / wall, t1s[t][0])
                        for t in t1s if t in t0s), reverse=True)
        figures["threads"] = ", ".join(f"{name} {p:.2f} % {w:.0f}/s" for p, w, name in spent[:5] if p > 0 or w >= 1)
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        xev.kill()
        xvfb.kill()
        xev.wait()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    return figures


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    idle = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    results = []
    for k in range(runs):
        for attempt in range(3):  # another virtual display starting at the same moment can take ours
            try:
                f = one_run(idle)
                break
            except RuntimeError as e:
                print(f"run {k + 1}: {e}", flush=True)
        else:
            sys.exit(1)
        results.append(f)
        print(f"run {k + 1}: main window {f['main window']:.3f} s, chooser {f['chooser']:.3f} s, "
              f"on the simulated controller {f['simulation']:.3f} s, idle CPU {f['idle cpu']:.2f} % of a core"
              f" ({f['threads'] or 'no thread measurable'})", flush=True)
    med = {key: statistics.median(r[key] for r in results) for key in results[0] if key != "threads"}
    print(f"median of {runs}: main window {med['main window']:.3f} s, chooser {med['chooser']:.3f} s, "
          f"on the simulated controller {med['simulation']:.3f} s, idle CPU over {idle:.0f} s "
          f"{med['idle cpu']:.2f} % of a core")


if __name__ == "__main__":
    main()
