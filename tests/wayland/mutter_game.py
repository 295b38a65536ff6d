#!/usr/bin/env python3
"""A whole game of the real program as a native Wayland client of GNOME's mutter.

    mutter_game.py PROGRAM

mutter runs headless with one virtual monitor, on a session bus, a runtime
folder and settings of its own (GSettings in memory). It offers no server-side
frames, so Qt draws its own, as on a GNOME desktop. The game is played by keys
through mutter's remote desktop interface (D-Bus), which needs no screen
stream for keys; the windows are read from the client's protocol log
(WAYLAND_DEBUG). For every window:
  - every window geometry and buffer it commits is at its design size;
  - a box or scene has its owner as transient parent; the title window and
    the board have none;
  - the keyboard goes to it when it appears, and its keys work;
  - the program asks mutter to activate no window (mutter would mark it as
    wanting attention);
  - mutter's close key (Alt+F4) on the title window after the game ends the
    program with status 0, with no protocol error.
Exit 77: a tool is missing.
"""

import os
import shutil
import subprocess
import sys
import time

SKIP = 77
WINDOW_TIMEOUT = 60  # generous: two busy cores, a sanitizer build
KEY = {"Return": 28, "space": 57, "alt": 56, "shift": 42, "n": 49, "m": 50, "c": 46, "F4": 62}


def need_tools():
    for tool in ("mutter", "dbus-daemon"):
        if not shutil.which(tool):
            print(f"skipped: no {tool}")
            sys.exit(SKIP)
    try:
        import dbus  # noqa: F401
    except ImportError:
        # Debian's D-Bus module is for Debian's own Python.
        if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        print("skipped: no D-Bus module for Python (python3-dbus)")
        sys.exit(SKIP)


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compositor_game import SIZES, Compositor, Failure, Log, print_tail, run_game, wait_for  # noqa: E402
from harness import stop  # noqa: E402


class CommitLog(Log):
    """The protocol log, with the window geometry each commit made current:
    a geometry set and replaced before the next commit never reached the
    compositor."""

    def __init__(self, path):
        super().__init__(path)
        self.pending = {}  # xdg_surface@N -> (w, h), set since the last commit

    def line(self, line):
        super().line(line)
        m = self.call.match(line)
        if not m:
            return
        _, iface, num, method, args = m.groups()
        obj = f"{iface}@{num}"
        if iface == "xdg_surface" and method == "set_window_geometry":
            a = [x.strip() for x in args.split(",")]
            self.pending[obj] = (int(a[2]), int(a[3]))
        elif iface == "wl_surface" and method == "commit":
            for xdg, size in list(self.pending.items()):
                t = self.toplevel_of_xdg.get(xdg)
                if self.xdg_surface_of.get(xdg) == obj and t:
                    t.committed_geometries = getattr(t, "committed_geometries", set()) | {size}
                    del self.pending[xdg]


class Mutter(Compositor):
    def start(self, work):
        run = os.path.join(work, "run")
        os.mkdir(run, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(XDG_RUNTIME_DIR=run, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                        XDG_CACHE_HOME=os.path.join(work, "cache"), GSETTINGS_BACKEND="memory",
                        XDG_CURRENT_DESKTOP="GNOME")
        self.start_session_bus()
        self.log = open(os.path.join(work, "mutter.log"), "w")
        self.started(subprocess.Popen(
            ["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1280x1024",
             "--wayland-display", "pennavel-mutter"],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT))
        self.env["WAYLAND_DISPLAY"] = "pennavel-mutter"
        wait_for(30, lambda: os.path.exists(os.path.join(run, "pennavel-mutter")), "mutter did not start")
        self.session = wait_for(30, self.remote_desktop, "no remote desktop session from mutter")
        # The seat has a keyboard from the first key on, which is lost: one
        # key first, and the keyboard then stays.
        self.keys("shift")

    def remote_desktop(self):
        import dbus
        try:
            bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])
            rd = bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
            path = rd.CreateSession(dbus_interface="org.gnome.Mutter.RemoteDesktop")
            session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                                     "org.gnome.Mutter.RemoteDesktop.Session")
            session.Start()
            return session
        except dbus.exceptions.DBusException:
            return None

    def key(self, code, down):
        import dbus
        self.session.NotifyKeyboardKeycode(dbus.UInt32(code), down)

    def keys(self, *names):
        """A chord: every key but the last held while the last is pressed."""
        *held, last = names
        for k in held:
            self.key(KEY[k], True)
        self.key(KEY[last], True)
        time.sleep(0.03)
        self.key(KEY[last], False)
        for k in reversed(held):
            self.key(KEY[k], False)

    def report(self):
        print_tail("mutter", self.log.name)


class Game:
    def __init__(self, program, work, mutter):
        self.mutter = mutter
        self.client_log = os.path.join(work, "client.log")
        env = dict(mutter.env, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        with open(self.client_log, "w") as out:
            self.proc = subprocess.Popen([program], env=env, stdout=out, stderr=subprocess.STDOUT)
        self.log = CommitLog(self.client_log)
        self.taken = 0  # toplevels already played

    def stop(self):
        stop(self.proc)

    def next_window(self, title, kind=None):
        """The next toplevel titled so, once it has the keyboard."""
        def look():
            if self.proc.poll() is not None:
                raise Failure(f"the program ended with status {self.proc.returncode}")
            self.log.read()
            for t in self.log.toplevels[self.taken:]:
                if t.title == title and self.log.keyboard_on == t.surface:
                    return t
            return None
        t = wait_for(WINDOW_TIMEOUT, look, f"no {kind or title} window with the keyboard")
        self.taken = t.seq
        return t

    def check(self, t, kind, owner=None):
        name = f"the {kind} window ({t.seq})"
        want = SIZES.get(kind)
        geometries = getattr(t, "committed_geometries", set())
        if want and geometries != {want}:
            raise Failure(f"{name}'s window geometry went through {sorted(geometries)}, not {want} alone")
        if want and set(t.commits) - {want}:
            raise Failure(f"{name} committed buffers of {sorted(set(t.commits))}, not {want} alone")
        if owner is None and t.parent is not None:
            raise Failure(f"{name} has a transient parent")
        if owner is not None and t.parent is not owner:
            raise Failure(f"{name}'s transient parent is {t.parent and t.parent.seq}, not {owner.seq}")
        print(f"ok: {name} \"{t.title}\" geometry {sorted(geometries)}, parent "
              f"{t.parent and t.parent.seq}")

    def press_on(self, t, *keys):
        def has_keyboard():
            if self.proc.poll() is not None:
                raise Failure(f"the program ended with status {self.proc.returncode}")
            self.log.read()
            return self.log.keyboard_on == t.surface
        wait_for(WINDOW_TIMEOUT, has_keyboard, f"the keyboard never came to window {t.seq} \"{t.title}\"")
        time.sleep(0.3)  # after Qt has taken it in too, not only the compositor
        self.mutter.keys(*keys)

    def play(self):
        title = self.next_window("Pennavel", "title")
        self.check(title, "title")
        self.press_on(title, "Return")
        start = self.next_window("最初に")
        self.check(start, "start box", title)
        self.press_on(start, "alt", "n")
        rule = self.next_window("親方のせりふ")
        board = rule.parent
        if board is None:
            raise Failure("the memorize rule box has no transient parent")
        self.check(board, "board")
        self.check(rule, "memorize rule box", board)
        self.press_on(rule, "Return")
        self.press_on(board, "alt", "m")
        for kind in ("paint rule box", "check rule box", "verdict box"):
            box = self.next_window("親方のせりふ")
            self.check(box, kind, board)
            self.press_on(box, "Return")
            if kind == "paint rule box":
                self.press_on(board, "alt", "c")
        for kind in ("scene", "closing scene"):
            scene = self.next_window("Pennavel", kind)
            self.check(scene, "scene", board)
            self.press_on(scene, "space")
        again = self.next_window("Pennavel", "title")
        self.check(again, "title")
        self.press_on(again, "alt", "F4")
        try:
            status = self.proc.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("mutter's close key on the title window did not end the program")
        self.log.read()
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        if self.log.activations:
            raise Failure(f"{self.log.activations} activation requests")
        with open(self.client_log, errors="replace") as f:
            if "wl_display@1.error(" in f.read():
                raise Failure("a protocol error")
        print(f"ok: a whole game under mutter in {len(self.log.toplevels)} toplevels; "
              "Alt+F4 on the title window ended the program")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    need_tools()
    program = os.path.abspath(sys.argv[1])
    return run_game("mutter_game.", Mutter, lambda work, mutter: Game(program, work, mutter),
                    Game.play)


if __name__ == "__main__":
    sys.exit(main())
