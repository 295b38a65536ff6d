"""What the whole games under each Wayland compositor share: the game's
window sizes, the client's protocol log, waiting, and the frame of a run."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from harness import Failure, stop  # noqa: E402

# Each window's design size, in logical pixels.
SIZES = {"title": (400, 300), "board": (300, 300), "results": (256, 240), "scene": (300, 192)}
PROTOCOL_LINE = re.compile(r"^\[ *\d+\.\d+\] ")


# ---- the client's protocol log ------------------------------------------------

class Toplevel:
    def __init__(self, seq, surface):
        self.seq = seq
        self.surface = surface  # wl_surface@N
        self.title = None
        self.min = self.max = None
        self.parent = None  # the Toplevel it was made transient for
        self.decoration = None  # 1 client side, 2 server side
        self.geometries = set()  # set_window_geometry sizes
        self.commits = []  # logical sizes of the buffers committed
        self.activations = 0
        self.shown_at = None  # the tree's con when it was played

    def kind(self):
        if self.title == "Pennavel":
            for name, size in SIZES.items():
                if self.min == size:
                    return name
            return "window"
        return "box"


class Log:
    """Follows the client's WAYLAND_DEBUG lines: object ids are reused once
    destroyed, so every line is read in order and names what is live now."""

    call = re.compile(r"^\[ *\d+\.\d+\] +(->)? *([a-z_0-9]+)@(\d+)\.([a-z_0-9]+)\((.*)\)$")

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.rest = ""
        self.toplevels = []
        self.by_object = {}  # "xdg_toplevel@N" -> Toplevel
        self.xdg_surface_of = {}  # xdg_surface@N -> wl_surface@M
        self.toplevel_of_xdg = {}  # xdg_surface@N -> Toplevel
        self.decoration_of = {}  # zxdg_toplevel_decoration_v1@N -> Toplevel
        self.buffers = {}  # wl_buffer@N -> (w, h)
        self.attached = {}  # wl_surface@N -> buffer size, till its commit
        self.scale = {}  # wl_surface@N -> buffer scale
        self.keyboard_on = None
        self.activations = 0
        self.other_lines = []

    def toplevel_on(self, surface):
        for t in reversed(self.toplevels):
            if t.surface == surface:
                return t
        return None

    def read(self):
        with open(self.path, "r", errors="replace") as f:
            f.seek(self.offset)
            data = f.read()
            self.offset = f.tell()
        lines = (self.rest + data).split("\n")
        self.rest = lines.pop()
        for line in lines:
            self.line(line)

    def line(self, line):
        m = self.call.match(line)
        if not m:
            if not PROTOCOL_LINE.match(line) and line.strip():
                self.other_lines.append(line)
            return
        _, iface, num, method, args = m.groups()
        obj = f"{iface}@{num}"
        a = [x.strip() for x in args.split(",")] if args else []
        new_id = re.search(r"new id ([a-z_0-9]+@\d+)", args)
        if iface == "xdg_wm_base" and method == "get_xdg_surface":
            self.xdg_surface_of[new_id.group(1)] = a[1]
        elif iface == "xdg_surface" and method == "get_toplevel":
            t = Toplevel(len(self.toplevels) + 1, self.xdg_surface_of.get(obj))
            self.toplevels.append(t)
            self.by_object[new_id.group(1)] = t
            self.toplevel_of_xdg[obj] = t
        elif iface == "xdg_toplevel" and obj in self.by_object:
            t = self.by_object[obj]
            if method == "set_title" and t.title is None:
                t.title = json.loads(a[0]) if a[0].startswith('"') else a[0]
            elif method in ("set_min_size", "set_max_size"):
                setattr(t, method[4:7], (int(a[0]), int(a[1])))
            elif method == "set_parent":
                t.parent = self.by_object.get(a[0])
        elif iface == "xdg_surface" and method == "set_window_geometry" and obj in self.toplevel_of_xdg:
            self.toplevel_of_xdg[obj].geometries.add((int(a[2]), int(a[3])))
        elif iface == "zxdg_decoration_manager_v1" and method == "get_toplevel_decoration":
            t = self.by_object.get(a[1])
            if t:
                self.decoration_of[new_id.group(1)] = t
        elif iface == "zxdg_toplevel_decoration_v1" and method == "configure" and obj in self.decoration_of:
            self.decoration_of[obj].decoration = int(a[0])
        elif iface == "wl_shm_pool" and method == "create_buffer":
            self.buffers[new_id.group(1)] = (int(a[2]), int(a[3]))
        elif iface == "wl_surface" and method == "attach":
            self.attached[obj] = self.buffers.get(a[0]) if a[0] != "nil" else None
        elif iface == "wl_surface" and method == "set_buffer_scale":
            self.scale[obj] = int(a[0])
        elif iface == "wl_surface" and method == "commit" and obj in self.attached:
            size = self.attached.pop(obj)
            t = self.toplevel_on(obj)
            if size and t:
                s = self.scale.get(obj, 1)
                t.commits.append((size[0] // s, size[1] // s))
        elif iface == "xdg_activation_v1" and method == "activate":
            self.activations += 1
            t = self.toplevel_on(a[1])
            if t:
                t.activations += 1
        elif iface == "wl_keyboard" and method == "enter":
            self.keyboard_on = a[1]
        elif iface == "wl_keyboard" and method == "leave":
            self.keyboard_on = None
        elif iface == "wl_surface" and method == "destroy" and obj == self.keyboard_on:
            # No leave comes for a surface the client destroys, and its id
            # goes to the next surface made.
            self.keyboard_on = None


class Compositor:
    """A compositor and its helpers: start(*args) starts them, each through
    started(), so that a start-up failing half way stops what it started."""

    def __init__(self, *args):
        self.processes = []
        try:
            self.start(*args)
        except BaseException:
            self.stop()
            raise

    def started(self, process):
        self.processes.append(process)
        return process

    def start_session_bus(self):
        """A session bus of its own, in self.env."""
        bus = self.started(subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env,
                                            text=True))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

    def stop(self):
        stop(*reversed(self.processes), grace=10)


def wait_for(secs, what, message, every=0.05):
    end = time.monotonic() + secs
    while True:
        r = what()
        if r:
            return r
        if time.monotonic() > end:
            raise Failure(message)
        time.sleep(every)


def print_tail(title, path, lines=8, keep=lambda line: True):
    with open(path, errors="replace") as f:
        print(f"--- {title}:", *[l for l in f.read().splitlines() if keep(l)][-lines:], sep="\n")


def run_game(prefix, start_compositor, start_game, play, timeout=None):
    """A whole game in a work folder of its own; the exit status.
    start_compositor(work) starts the compositor, start_game(work, compositor)
    the program under it, and play(game) plays the game out, raising a
    Failure at the first fault. Both have stop() and report(), and the game
    its protocol log as .log. A Failure, or `timeout` seconds gone by, ends
    the run with the program's last lines, its windows and the compositor's
    own report; the compositor, the program and the folder go either way."""
    work = tempfile.mkdtemp(prefix=prefix)
    compositor = game = None

    # Within the suite's time-out, so that the compositor and the program go with the test.
    def too_long(*_):
        raise Failure(f"no end after {timeout} s")
    if timeout:
        signal.signal(signal.SIGALRM, too_long)
        signal.alarm(timeout)
    try:
        compositor = start_compositor(work)
        game = start_game(work, compositor)
        play(game)
        return 0
    except Failure as e:
        print(f"FAIL: {e}")
        if game:
            game.log.read()
            print("--- the program's own lines:", *game.log.other_lines[-20:], sep="\n")
            print("--- windows:", *[f"{t.seq} {t.title} size {t.min} geometry {sorted(t.geometries)} "
                                    f"parent={t.parent and t.parent.seq}" for t in game.log.toplevels],
                  sep="\n")
            print("--- keyboard on", game.log.keyboard_on)
        if compositor:
            compositor.report()
        return 1
    finally:
        signal.alarm(0)
        if game:
            game.stop()
        if compositor:
            compositor.stop()
        shutil.rmtree(work, ignore_errors=True)
