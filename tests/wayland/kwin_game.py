#!/usr/bin/env python3
"""A whole game of the real program as a native Wayland client of KWin.

    kwin_game.py PROGRAM KWIN_INPUT SCALE

KWin runs on its virtual backend at output scale SCALE, on a session bus, a runtime folder and
settings of its own, from a plain copy of its binary (the installed one
carries a file capability, and the loader then ignores the environment).
The game is played by keys, and the title clicked, through KWin's fake input,
which KWin grants to KWIN_INPUT by a desktop file naming it; the windows are
read by KWin scripts, which print them to KWin's log. For every window:
  - it is at its design size in logical pixels (its buffer: KWin draws the
    frame), and KWin offers no maximizing;
  - a box or scene has its owner as transient parent; the title window and
    the board have none;
  - it never asks for attention;
  - a box and a scene minimized by KWin (which Breeze offers on every window
    and the protocol gives a client no way to refuse) are back on screen and
    active within seconds, and answer their keys;
  - the title window's close box, after the game, ends the program with
    status 0.
Exit 77: a tool is missing.
"""

import json
import os
import re
import shutil
import subprocess
import sys

SKIP = 77
WINDOW_TIMEOUT = 60  # generous: two busy cores, a sanitizer build
BACK_TIMEOUT = 10
KEY = {"Return": 28, "space": 57, "alt": 56, "n": 49, "m": 50, "c": 46}
WINDOWS_JS = """
var out = [];
var all = workspace.clientList();
for (var i = 0; i < all.length; i++) {
  var w = all[i];
  if (w.pid != %(pid)d) continue;
  var b = w.bufferGeometry, f = w.frameGeometry;
  out.push({id: String(w.internalId), caption: w.caption, w: b.width, h: b.height,
            x: f.x, y: f.y, fw: f.width, fh: f.height, minimized: w.minimized,
            active: workspace.activeClient == w, maximizable: w.maximizable,
            attention: w.demandsAttention,
            parent: w.transientFor ? String(w.transientFor.internalId) : null});
}
print("%(mark)s" + JSON.stringify(out));
"""
ON_WINDOW_JS = """
var all = workspace.clientList();
for (var i = 0; i < all.length; i++)
  if (String(all[i].internalId) == "%(id)s") { %(action)s; }
print("%(mark)s" + "[]");
"""


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compositor_game import SIZES, Compositor, Failure, Log, print_tail, run_game, wait_for  # noqa: E402
from harness import stop  # noqa: E402


def need_tools():
    for tool in ("kwin_wayland", "dbus-daemon", "gdbus"):
        if not shutil.which(tool):
            print(f"skipped: no {tool}")
            sys.exit(SKIP)


class Kwin(Compositor):
    def start(self, work, kwin_input, scale):
        self.work = work
        self.scripts = 0
        for d in ("run", "share/applications", "config", "cache", "bin"):
            os.makedirs(os.path.join(work, d), exist_ok=True)
        # KWin grants its fake input by the desktop file whose Exec is the program.
        with open(os.path.join(work, "share", "applications", "pennavel-kwin-input.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=kwin_input\nExec={kwin_input}\n"
                    "NoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")
        os.chmod(os.path.join(work, "run"), 0o700)
        binary = os.path.join(work, "bin", "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)  # a copy has no capability
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(XDG_RUNTIME_DIR=os.path.join(work, "run"),
                        XDG_DATA_HOME=os.path.join(work, "share"),
                        XDG_DATA_DIRS=os.path.join(work, "share") + ":/usr/local/share:/usr/share",
                        XDG_CONFIG_HOME=os.path.join(work, "config"),
                        XDG_CACHE_HOME=os.path.join(work, "cache"))
        self.start_session_bus()
        self.log_path = os.path.join(work, "kwin.log")
        self.socket = "pennavel-kwin"
        with open(self.log_path, "w") as log:
            self.started(subprocess.Popen(
                [binary, "--virtual", "--socket", self.socket, "--width", "1280", "--height", "1024",
                 "--scale", scale, "--no-lockscreen", "--no-global-shortcuts"],
                stdout=log, stderr=subprocess.STDOUT, env=self.env))
        wait_for(30, lambda: os.path.exists(os.path.join(work, "run", self.socket)), "KWin did not start")
        wait_for(30, lambda: self.gdbus("org.kde.kwin.Scripting.isScriptLoaded", "none"),
                 "no scripting in KWin", 0.2)
        self.env["WAYLAND_DISPLAY"] = self.socket

    def gdbus(self, method, *args):
        return subprocess.run(["gdbus", "call", "--session", "-d", "org.kde.KWin", "-o", "/Scripting",
                               "-m", method, *args], env=self.env, capture_output=True, text=True,
                              timeout=30).returncode == 0

    def script(self, js):
        """Runs js in KWin; what it prints after its mark, read back as JSON."""
        self.scripts += 1
        name = f"pennavel{self.scripts}"
        mark = f"@@{name}@@"
        path = os.path.join(self.work, name + ".js")
        with open(path, "w") as f:
            f.write(js.replace("%(mark)s", mark))
        self.gdbus("org.kde.kwin.Scripting.loadScript", path, name)
        self.gdbus("org.kde.kwin.Scripting.start")
        try:
            line = wait_for(15, lambda: self.marked(mark), f"KWin's script {name} printed nothing")
        finally:
            self.gdbus("org.kde.kwin.Scripting.unloadScript", name)
        return json.loads(line)

    def marked(self, mark):
        with open(self.log_path, errors="replace") as f:
            for line in f:
                if mark in line:
                    return line.split(mark, 1)[1]
        return None

    def report(self):
        # Without the windows its scripts print and the program's protocol lines.
        print_tail("KWin", self.log_path, 15, lambda line: "@@pennavel" not in line and not line.startswith("["))


class Game:
    def __init__(self, kwin, program, kwin_input, scale):
        self.kwin = kwin
        self.scale = int(scale)
        self.seen = set()
        self.err_path = os.path.join(kwin.work, "game.log")
        env = dict(kwin.env, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        with open(self.err_path, "w") as err:
            self.proc = subprocess.Popen([program], stdout=err, stderr=subprocess.STDOUT, env=env)
        self.log = Log(self.err_path)
        self.input = subprocess.Popen([kwin_input], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      env=kwin.env, text=True)

    def act(self, line):
        self.input.stdin.write(line + "\n")
        self.input.stdin.flush()
        if self.input.stdout.readline().strip() != "ok":
            raise Failure(f"KWin's fake input refused '{line}' (is {self.input.args[0]} granted it?)")

    def keys(self, *names):
        """A chord: every key but the last held while the last is pressed."""
        *held, last = names
        for k in held:
            self.act(f"down {KEY[k]}")
        self.act(f"key {KEY[last]}")
        for k in reversed(held):
            self.act(f"up {KEY[k]}")

    def windows(self):
        if self.proc.poll() is not None:
            raise Failure(f"the program ended with status {self.proc.returncode}")
        return self.kwin.script(WINDOWS_JS % {"pid": self.proc.pid, "mark": "%(mark)s"})

    def on_window(self, w, action):
        self.kwin.script(ON_WINDOW_JS % {"id": w["id"], "action": action, "mark": "%(mark)s"})

    def find(self, wid):
        return next((w for w in self.windows() if w["id"] == wid), None)

    def new_window(self, caption, kind=None):
        """The next window captioned so (KWin adds " <2>" to a caption it has
        shown already), at its design size once it has settled there."""
        size = SIZES.get(kind)

        def look():
            for w in self.windows():
                if w["id"] in self.seen or w["minimized"] or not w["caption"].startswith(caption):
                    continue
                if size and (w["w"], w["h"]) != size:
                    continue
                return w
            return None
        w = wait_for(WINDOW_TIMEOUT, look, f"no new {kind or caption} window", 0.2)
        self.seen.add(w["id"])
        return w

    def check(self, w, kind, owner=None):
        name = f"the {kind} window"
        if w["maximizable"]:
            raise Failure(f"KWin offers maximizing {name}")
        if w["attention"]:
            raise Failure(f"{name} asks for attention")
        if owner is None and w["parent"] is not None:
            raise Failure(f"{name} has a transient parent")
        if owner is not None and w["parent"] != owner["id"]:
            raise Failure(f"{name}'s transient parent is {w['parent']}, not its owner {owner['id']}")
        print(f"ok: {name} \"{w['caption']}\" {w['w']}x{w['h']} at {w['x']},{w['y']} "
              f"(frame {w['fw']}x{w['fh']})")

    def press_on(self, w, *keys):
        wait_for(WINDOW_TIMEOUT, lambda: (self.find(w["id"]) or {}).get("active"),
                 f"the keyboard never came to \"{w['caption']}\"", 0.2)
        self.keys(*keys)

    def minimized_comes_back(self, w):
        self.on_window(w, "all[i].minimized = true")
        def back():
            now = self.find(w["id"])
            return now and not now["minimized"] and now["active"]
        wait_for(BACK_TIMEOUT, back, f"\"{w['caption']}\" not back on screen and active "
                 f"within {BACK_TIMEOUT} s after KWin minimized it", 0.2)
        print(f"ok: \"{w['caption']}\" minimized by KWin is back and active")

    def play(self):
        title = self.new_window("Pennavel", "title")
        self.check(title, "title")
        self.act(f"click {title['x'] + title['fw'] // 2} {title['y'] + title['fh'] * 2 // 3}")
        start = self.new_window("最初に")
        self.check(start, "start box", title)
        self.minimized_comes_back(start)
        self.press_on(start, "alt", "n")
        board = self.new_window("Pennavel", "board")
        self.check(board, "board")
        rule = self.new_window("親方のせりふ")
        self.check(rule, "memorize rule box", board)
        self.minimized_comes_back(rule)
        self.press_on(rule, "Return")
        self.press_on(board, "alt", "m")
        paint = self.new_window("親方のせりふ")
        self.check(paint, "paint rule box", board)
        self.press_on(paint, "Return")
        self.press_on(board, "alt", "c")
        check = self.new_window("親方のせりふ")
        self.check(check, "check rule box", board)
        self.press_on(check, "Return")
        verdict = self.new_window("親方のせりふ")
        self.check(verdict, "verdict box", board)
        self.press_on(verdict, "Return")
        fired = self.new_window("Pennavel", "scene")
        self.check(fired, "scene", board)
        self.minimized_comes_back(fired)
        self.press_on(fired, "space")
        last = self.new_window("Pennavel", "scene")
        self.check(last, "closing scene", board)
        self.press_on(last, "space")
        again = self.new_window("Pennavel", "title")
        self.check(again, "title (after the game)")
        self.on_window(again, "all[i].closeWindow()")
        try:
            status = self.proc.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("closing the title window did not end the program")
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        self.check_buffers()
        print("ok: a whole game under KWin; closing the title window ended the program")

    def check_buffers(self):
        """Every surface drawn at the output's scale (the client's protocol log)."""
        with open(self.err_path, errors="replace") as f:
            log = f.read()
        scales = set(int(n) for n in re.findall(r"wl_surface@\d+\.set_buffer_scale\((\d+)\)", log))
        if scales - {self.scale} or (self.scale != 1 and not scales):
            raise Failure(f"buffers committed at scale {sorted(scales) or [1]}, not {self.scale}")
        if "wl_display@1.error(" in log:
            raise Failure("a protocol error")
        print(f"ok: every buffer at scale {self.scale}")

    def stop(self):
        stop(self.input, self.proc)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    need_tools()
    program, kwin_input = (os.path.abspath(a) for a in sys.argv[1:3])
    scale = sys.argv[3]
    return run_game("kwin_game.", lambda work: Kwin(work, kwin_input, scale),
                    lambda work, kwin: Game(kwin, program, kwin_input, scale), Game.play)


if __name__ == "__main__":
    sys.exit(main())
