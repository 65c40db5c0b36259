#!/usr/bin/env python3
"""The desktop game at rest: CPU of its main thread while a question waits for its answer.

Runs inside an X server (xvfb-run): starts the desktop program, taps Play through the XTest extension
once the menu stands, waits until question 1 waits for its answer, then reads the main thread's CPU
time (utime + stime of /proc/PID/task/PID/stat) over WINDOW seconds and the whole process's, and asks
the program to quit (SIGTERM, which SDL turns into its quit event). Prints one line of key=value.

  xvfb-run -a bench/desktop_rest.py build/bench/app/howzat [WINDOW]
"""
import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import time

WINDOW_SIZE = (1136, 640)
DESIGN = (1024, 768)
PLAY = (512, 200)  # the menu's play button, in design units (origin bottom-left)


def cpu_seconds(pid, tid=None):
    path = f"/proc/{pid}/task/{tid}/stat" if tid else f"/proc/{pid}/stat"
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the line; here counted from field 3.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def window_origin(title):
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if f'"{title}"' in line:
            wid = line.split()[0]
            info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
            x = int(info.split("Absolute upper-left X:")[1].split()[0])
            y = int(info.split("Absolute upper-left Y:")[1].split()[0])
            return x, y
    return None


def tap(x, y):
    xlib = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("desktop_rest: no X display")
    display = ctypes.c_void_p(display)
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    xlib.XFlush(display)
    time.sleep(0.1)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xlib.XFlush(display)
    time.sleep(0.1)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)


def main():
    program = sys.argv[1]
    window = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    settings = tempfile.NamedTemporaryFile(suffix=".txt", delete=False).name
    os.unlink(settings)
    proc = subprocess.Popen([program, "--stats", "--echo-log", "--settings", settings, "--window", "%dx%d" % WINDOW_SIZE],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        origin = None
        for _ in range(100):
            origin = window_origin("Howzat")
            if origin:
                break
            time.sleep(0.1)
        if not origin:
            sys.exit("desktop_rest: the window did not open")
        time.sleep(5)  # the splash, then the menu's play button flies in
        px = origin[0] + PLAY[0] * WINDOW_SIZE[0] // DESIGN[0]
        py = origin[1] + (DESIGN[1] - PLAY[1]) * WINDOW_SIZE[1] // DESIGN[1]
        tap(px, py)
        time.sleep(13)  # the fade, the reveal, the bottom panel: the question waits for its answer
        main0, all0, t0 = cpu_seconds(proc.pid, proc.pid), cpu_seconds(proc.pid), time.monotonic()
        time.sleep(window)
        main1, all1, t1 = cpu_seconds(proc.pid, proc.pid), cpu_seconds(proc.pid), time.monotonic()
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            _, err = proc.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            _, err = proc.communicate()
        if os.path.exists(settings):
            os.unlink(settings)
    minutes = (t1 - t0) / 60
    stats = [l for l in err.splitlines() if "frames ticked" in l]
    reached = any("Generate Right Answer" in l for l in err.splitlines())
    print("question_reached=%d " % reached, end="")
    print("main_cpu_s_per_min=%.3f process_cpu_s_per_min=%.3f window_s=%.1f %s" %
          ((main1 - main0) / minutes, (all1 - all0) / minutes, t1 - t0, stats[-1] if stats else "no-stats"))


if __name__ == "__main__":
    main()
