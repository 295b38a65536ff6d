#!/usr/bin/env python3
"""Whole games of the real program as a native Wayland client of sway.

    sway_game.py PROGRAM SHOTS SCALE [POINTER]

sway runs headless in its default tiling layout at output scale SCALE, and
the game is played by keys (wtype) and, given POINTER (sway_pointer, a
client holding a virtual pointer), by the mouse: the title window clicked,
the start box, the first job painted by clicks from the picture on the
screen (grim), its scene and results, the second job given up by keys, the
two closing scenes and the title again; then sway is killed under the title
window. For every window the
client's protocol log (WAYLAND_DEBUG) and sway's tree say what the
compositor lets a client see, and each is checked:
  - it is on screen and on top, its title bar in sway's focused colour;
  - the title window, made to fill the screen, then tiled and floated
    again by sway, comes back at its size, the program alive;
  - it has one size (minimum equal to maximum), at its design size where it
    has one, every buffer and window geometry it commits is at that size, and
    sway floats it at that size, unstretched, never urgent;
  - its frame is sway's (server-side decoration): no box is drawn by Qt;
  - a box, scene or results window has its owner as transient parent and
    sits centred over it; the title window and the board have no parent;
  - the program asks sway to activate no window that has the keyboard;
  - sway gone, the program says so in one line and ends with status 1.
Each window's screen goes to SHOTS as sway_sSCALE_NN_KIND.png.

sway refuses to run as root: run so, the script runs sway, the game and
itself as the user nobody, in a private home. Exit 77: a tool is missing or
the program cannot be read by that user.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
# Generous deadlines: two busy cores, a sanitizer build.
WINDOW_TIMEOUT = 60
GAME_TIMEOUT = 270
LOSS_LINE = "The Wayland connection broke"
FOCUSED_TITLE = (0x28, 0x55, 0x77)  # sway's default client.focused background

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compositor_game import SIZES, Compositor, Failure, Log, print_tail, run_game, wait_for  # noqa: E402


def need_tools():
    for tool in ("sway", "swaymsg", "grim", "wtype", "setpriv"):
        if not shutil.which(tool):
            print(f"skipped: no {tool}")
            sys.exit(SKIP)
    plugins = [d for d in ("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms",
                           "/usr/lib/aarch64-linux-gnu/qt6/plugins/platforms", "/usr/lib/qt6/plugins/platforms")
               if os.path.isdir(d) and any(f.startswith("libqwayland") for f in os.listdir(d))]
    if not plugins:
        print("skipped: no qt6-wayland")
        sys.exit(SKIP)


def as_nobody(program, shots, scale, pointer):
    """Run this script again as nobody, in a home of its own; the shots come back here."""
    import pwd
    nobody = pwd.getpwnam("nobody")
    as_user = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups", "--"]
    for p in [program] + ([pointer] if pointer else []):
        if subprocess.run(as_user + ["test", "-x", p, "-a", "-r", p]).returncode != 0:
            print(f"skipped: the user nobody cannot run {p} (every folder above it must be "
                  "readable and searchable by others)")
            sys.exit(SKIP)
    work = tempfile.mkdtemp(prefix="sway_game.")
    try:
        os.chmod(work, 0o755)
        home = os.path.join(work, "home")
        os.mkdir(home, 0o700)
        os.chown(home, nobody.pw_uid, nobody.pw_gid)
        own_shots = os.path.join(home, "shots")
        env = dict(os.environ, HOME=home, TMPDIR=home, SWAY_GAME_CHILD="1")
        script = os.path.abspath(__file__)
        python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
        status = subprocess.run(as_user + [python, script, program, own_shots, scale] +
                                ([pointer] if pointer else []),
                                env=env).returncode
        if os.path.isdir(own_shots):
            os.makedirs(shots, exist_ok=True)
            for f in os.listdir(own_shots):
                shutil.copy(os.path.join(own_shots, f), shots)
        return status
    finally:
        shutil.rmtree(work, ignore_errors=True)


# ---- sway ---------------------------------------------------------------------

class Sway(Compositor):
    def start(self, work, scale, pointer=None):
        self.run = os.path.join(work, "run")
        os.mkdir(self.run, 0o700)
        config = os.path.join(work, "sway.conf")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution 1920x1080 scale {scale}\nxwayland disable\n")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.run, WLR_BACKENDS="headless",
                        WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        for v in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK"):
            self.env.pop(v, None)
        self.log = open(os.path.join(work, "sway.log"), "w")
        self.started(subprocess.Popen(["sway", "-c", config], env=self.env, stdout=self.log,
                                      stderr=subprocess.STDOUT))
        wait_for(30, self.ready, "sway did not start")
        self.env["WAYLAND_DISPLAY"] = self.display
        self.env["SWAYSOCK"] = self.sock
        # The seat has no keyboard of its own, and one that comes and goes
        # with each wtype reaches the client after its first keys: one stays.
        self.started(subprocess.Popen(["wtype", "-s", "86400000"], env=self.env))
        wait_for(30, lambda: self.inputs("keyboard"), "no virtual keyboard in sway's seat")
        self.pointer = None
        if pointer:
            size = (1920 // int(scale), 1080 // int(scale))  # the layout, in logical pixels
            self.pointer = self.started(subprocess.Popen([pointer, str(size[0]), str(size[1])], env=self.env,
                                                         text=True, stdin=subprocess.PIPE, stdout=subprocess.PIPE))
            if self.pointer.stdout.readline().strip() != "ok":
                raise Failure("no virtual pointer in sway's seat")

    def click(self, x, y):
        self.pointer.stdin.write(f"click {int(x)} {int(y)}\n")
        self.pointer.stdin.flush()
        if self.pointer.stdout.readline().strip() != "ok":
            raise Failure(f"the click at {x}, {y} did not reach sway")

    def inputs(self, kind):
        out = subprocess.run(["swaymsg", "-t", "get_inputs"], env=self.env, capture_output=True,
                             text=True, timeout=30).stdout
        return [i for i in json.loads(out or "[]") if i.get("type") == kind]

    def ready(self):
        names = os.listdir(self.run)
        displays = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
        socks = [n for n in names if n.startswith("sway-ipc.")]
        if not displays or not socks:
            return False
        self.display = displays[0]
        self.sock = os.path.join(self.run, socks[0])
        return True

    def tree(self):
        out = subprocess.run(["swaymsg", "-t", "get_tree"], env=self.env, capture_output=True,
                             text=True, timeout=30).stdout
        return json.loads(out) if out.strip() else {}

    def windows(self):
        """Every window's con, with whether sway floats it."""
        found = []

        def walk(node, floating):
            if node.get("pid") is not None or node.get("app_id") is not None:
                found.append(dict(node, is_floating=floating))
            for c in node.get("nodes", []):
                walk(c, floating)
            for c in node.get("floating_nodes", []):
                walk(c, True)
        walk(self.tree(), False)
        return found

    def command(self, command):
        subprocess.run(["swaymsg", command], env=self.env, capture_output=True, timeout=30, check=True)

    def keys(self, *args):
        subprocess.run(["wtype", "-d", "15"] + list(args), env=self.env, timeout=60, check=True)

    def shot(self, path):
        subprocess.run(["grim", path], env=self.env, timeout=60, check=True)

    def kill(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.kill()
                p.wait()

    stop = kill

    def report(self):
        try:
            print("--- sway's windows:", *[json.dumps({k: c.get(k) for k in ("name", "rect", "focused", "urgent",
                                       "is_floating")}, ensure_ascii=False) for c in self.windows()], sep="\n")
        except Exception:
            pass
        print_tail("sway", self.log.name)


# ---- the game -----------------------------------------------------------------

class Game:
    def __init__(self, program, work, sway, shots, scale):
        self.sway, self.shots, self.scale = sway, shots, int(scale)
        self.client_log = os.path.join(work, "client.log")
        self.out = open(self.client_log, "w")
        env = dict(sway.env, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        env.pop("QT_SCALE_FACTOR", None)
        self.proc = subprocess.Popen([program], env=env, stdout=self.out, stderr=subprocess.STDOUT)
        self.log = Log(self.client_log)
        self.played = []  # the Toplevels in the order they had the keyboard
        self.rows = []  # (Toplevel, what it showed) at each time it had the keyboard
        self.problems = []

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def focused(self, title, nth):
        """The nth toplevel titled so, once it has the keyboard and a buffer on screen."""
        def check():
            if self.proc.poll() is not None:
                raise Failure(f"the program ended with status {self.proc.returncode}")
            self.log.read()
            named = [t for t in self.log.toplevels if t.title == title]
            if len(named) < nth:
                return None
            t = named[nth - 1]
            return t if self.log.keyboard_on == t.surface and t.commits else None
        t = wait_for(WINDOW_TIMEOUT, check, f'showing {nth} of "{title}" never had the keyboard')
        time.sleep(0.3)  # its first frames drawn
        self.look(t)
        return t

    def con_of(self, t):
        cons = [c for c in self.sway.windows() if c.get("name") == t.title and c.get("focused")]
        return cons[0] if cons else None

    def look(self, t):
        con = wait_for(10, lambda: self.con_of(t), f"sway shows no focused window for {t.title}")
        t.shown_at = con
        self.played.append(t)
        name = f"sway_s{self.scale}_{len(self.played):02d}_{t.kind()}.png"
        os.makedirs(self.shots, exist_ok=True)
        path = os.path.join(self.shots, name)
        t.shot = name
        # On screen and on top: its title bar in sway's colour for the
        # focused window, once sway has drawn it.
        end = time.monotonic() + 10
        while True:
            self.sway.shot(path)
            con = self.con_of(t) or con  # sway may still be placing it
            bar = self.title_bar(path, con)
            if bar == FOCUSED_TITLE:
                t.shown_at = con
                break
            if time.monotonic() > end:
                raise Failure(f"{t.title} is not on top: its title bar is {bar} (see {name})")
            time.sleep(0.2)
        # Checked as it is shown: a window sway tiles cannot be played.
        t.row = self.check_window(t)
        self.rows.append((t, dict(t.row)))  # a window shown again has a row each time
        if not t.row["ok"]:
            raise Failure(self.problems[-1] + f" (see {name})")

    def title_bar(self, image, con):
        """The colour near the right end of sway's title bar over con."""
        x = con["rect"]["x"] + con["rect"]["width"] - 3
        y = con["rect"]["y"] - max(1, con["deco_rect"]["height"] // 2)
        return self.at(image, int(x * self.scale), int(y * self.scale))

    def at(self, image, px, py):
        out = subprocess.run(["convert", image, "-format", f"%[pixel:p{{{px},{py}}}]", "info:-"],
                             capture_output=True, text=True, timeout=60).stdout
        m = re.search(r"\((\d+),(\d+),(\d+)", out)
        if not m:
            raise Failure(f"no pixel at {px},{py} in {image}: {out}")
        return tuple(int(v) for v in m.groups())

    def pixel(self, image, t, x, y):
        """The colour at client point (x, y) of t in a grim PNG."""
        con = t.shown_at
        ox = con["rect"]["x"] + con["window_rect"]["x"]
        oy = con["rect"]["y"] + con["window_rect"]["y"]
        return self.at(image, int((ox + x) * self.scale + self.scale // 2),
                       int((oy + y) * self.scale + self.scale // 2))

    # The palette, left to right, by which of red, green and blue are on.
    PALETTE = [(1, 1, 1), (1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 1, 1), (1, 0, 1), (1, 1, 0)]

    def picture(self, board):
        """The palette entry of each panel shown on the board."""
        image = os.path.join(self.shots, board.shot)
        picture = []
        for i in range(25):
            c = self.pixel(image, board, 16 + 1 + 32 * (i % 5) + 15, 48 + 1 + 32 * (i // 5) + 15)
            bits = tuple(int(v > 127) for v in c)
            if bits not in self.PALETTE:
                raise Failure(f"panel {i} shows {c}, no colour of the palette")
            picture.append(self.PALETTE.index(bits))
        return picture

    def paint(self, picture):
        keys = []
        for i, k in enumerate(picture):
            keys += ["-k", str(k + 1), "-k", "space"]
            if i % 5 != 4:
                keys += ["-k", "Right"]
            elif i != 24:
                keys += ["-k", "Down"] + ["-k", "Left"] * 4
        self.sway.keys(*keys)

    def click(self, t, x, y):
        """A click at client point (x, y) of t, where sway shows it now."""
        con = self.con_of(t) or t.shown_at
        time.sleep(0.1)
        self.sway.click(con["rect"]["x"] + con["window_rect"]["x"] + x + 0.5,
                        con["rect"]["y"] + con["window_rect"]["y"] + y + 0.5)

    def paint_by_clicks(self, board, picture):
        for i, k in enumerate(picture):
            self.click(board, 16 + 1 + 24 * k + 11, 224 + 1 + 11)  # the palette entry
            self.click(board, 16 + 1 + 32 * (i % 5) + 15, 48 + 1 + 32 * (i // 5) + 15)

    def alt(self, letter):
        self.sway.keys("-M", "alt", "-k", letter, "-m", "alt")

    def play(self):
        box = "親方のせりふ"
        boxes = 0

        def next_box(key):
            nonlocal boxes
            boxes += 1
            self.focused(box, boxes)
            self.sway.keys("-k", key)

        mouse = self.sway.pointer is not None
        title = self.focused("Pennavel", 1)
        self.disturb(title)
        if mouse:
            self.click(title, 100, 200)
        else:
            self.sway.keys("-k", "Return")
        self.focused("最初に", 1)
        self.alt("n")
        # Job 1: read while memorizing, painted as shown.
        next_box("Return")  # the memorize rule
        board = self.focused("Pennavel", 2)
        picture = self.picture(board)
        button = (192 + 48, 160 + 24)  # 憶えた！, then 判定
        self.click(board, *button) if mouse else self.alt("m")
        next_box("Return")  # the paint rule
        self.focused("Pennavel", 2)
        if mouse:
            self.paint_by_clicks(board, picture)
            self.click(board, *button)
        else:
            self.paint(picture)
            self.alt("c")
        next_box("Return")  # the rule of the check
        next_box("Return")  # the verdict: paid
        self.focused("Pennavel", 3)  # the scene of the first job done
        self.sway.keys("-k", "space")
        if self.focused("Pennavel", 4).kind() != "results":  # the results
            raise Failure("the first job, painted as shown, was not paid")
        self.sway.keys("-k", "space")
        # Job 2: given up at once.
        next_box("Return")
        self.focused("Pennavel", 2)
        self.alt("m")
        next_box("Return")
        self.focused("Pennavel", 2)
        self.alt("c")
        next_box("Return")
        next_box("Return")  # the verdict: fired
        self.focused("Pennavel", 5)  # gameover1
        self.sway.keys("-k", "space")
        self.focused("Pennavel", 6)  # gameover2
        self.sway.keys("-k", "space")
        again = self.focused("Pennavel", 7)
        if again.kind() != "title" or title.kind() != "title" or board.kind() != "board":
            raise Failure(f"the windows played were not the game's: {[t.kind() for t in self.played]}")

    def disturb(self, t):
        """What a player may still do to a window of one size under sway:
        make it fill the screen (the program puts it back), and tile it and
        float it again. None of it may have the client commit another size."""
        for command in ("fullscreen enable", "floating disable", "floating enable"):
            self.sway.command(f'[con_id={t.shown_at["id"]}] {command}')
            time.sleep(1)
            if self.proc.poll() is not None:
                raise Failure(f"after {command} the program ended with status {self.proc.returncode}")
        con = wait_for(10, lambda: [c for c in self.sway.windows() if c["id"] == t.shown_at["id"] and
                                    c["is_floating"] and not c.get("fullscreen_mode")],
                       f"{t.title} is not floating on its own again after fullscreen and tiling")[0]
        self.log.read()
        if set(t.commits) != {SIZES["title"]} or (con["window_rect"]["width"], con["window_rect"]["height"]) != SIZES["title"]:
            raise Failure(f"after fullscreen and tiling the title window committed {sorted(set(t.commits))} "
                          f"and sway shows it at {con['window_rect']}")
        self.look(t)

    def lose_compositor(self):
        self.sway.kill()
        try:
            self.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure("the program outlived its compositor")
        self.out.flush()
        self.log.read()
        said = sum(line.count(LOSS_LINE) for line in self.log.other_lines)
        if self.proc.returncode != 1 or said != 1:
            raise Failure(f"sway gone: status {self.proc.returncode}, the line said {said} times; "
                          f"the program's lines: {self.log.other_lines[-10:]}")

    # ---- what each window showed ----

    def check(self):
        rows = []
        shows = len(self.log.toplevels)
        # Every window the game shows gets the keyboard from sway by itself.
        if self.log.activations:
            self.problems.append(f"{self.log.activations} activation requests in {shows} showings")
        for t, row in self.rows:
            # Its buffers as committed over the whole game.
            row["commits"] = sorted(set(t.commits))
            if set(t.commits) != {row["size"]} and t.row is not None:
                self.problems.append(f"{row['window']}: committed {row['commits']}")
                t.row = None  # said once
            rows.append(row)
        return rows

    def check_window(self, t):
        con = t.shown_at
        kind = t.kind()
        want = SIZES.get(kind, t.min)
        geometry = (con["geometry"]["width"], con["geometry"]["height"])
        given = (con["window_rect"]["width"], con["window_rect"]["height"])
        row = {
            "window": f"{kind} ({t.title})", "size": want, "one size": t.min == t.max and t.min is not None,
            "commits": sorted(set(t.commits)), "geometry": sorted(t.geometries),
            "floating": con["is_floating"], "sway's rect": given, "urgent": con.get("urgent"),
            "frame": {2: "sway's", 1: "Qt's"}.get(t.decoration, "none asked"),
            "parent": t.parent.kind() if t.parent else None, "activations": t.activations,
            "shot": getattr(t, "shot", None),
        }
        fail = []
        if not row["one size"]:
            fail.append(f"min {t.min} max {t.max}")
        if t.min != want:
            fail.append(f"size {t.min}, not {want}")
        if set(t.commits) != {want} or t.geometries - {want}:
            fail.append(f"committed {row['commits']}, geometry {row['geometry']}")
        if not con["is_floating"] or given != want or geometry != want:
            fail.append(f"sway {'floats' if con['is_floating'] else 'tiles'} it at {given} ({geometry})")
        if con.get("urgent"):
            fail.append("urgent")
        if t.decoration != 2:
            fail.append(f"decoration mode {t.decoration}")
        modal = kind not in ("title", "board")
        if modal != (t.parent is not None):
            fail.append(f"transient parent {row['parent']}")
        if modal and t.parent and t.parent.shown_at:
            fail += self.over_owner(con, t.parent)
        row["ok"] = not fail
        if fail:
            self.problems.append(f"{row['window']}: " + "; ".join(fail))
        return row

    def over_owner(self, con, owner):
        cons = [c for c in self.sway.windows() if c["id"] == owner.shown_at["id"]]
        if not cons:
            return []  # the owner went meanwhile; it was checked while shown
        o, r = cons[0]["rect"], con["rect"]
        centre = lambda q: (q["x"] + q["width"] / 2, q["y"] + q["height"] / 2)
        (bx, by), (ox, oy) = centre(r), centre(o)
        if abs(bx - ox) > 2 or abs(by - oy) > 2:
            return [f"centred at {bx, by}, its owner at {ox, oy}"]
        return []


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__)
        return 2
    program, shots, scale = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    pointer = os.path.abspath(sys.argv[4]) if len(sys.argv) == 5 else None
    need_tools()
    if os.path.isdir(shots):  # a game's screens, never mixed with an earlier one's
        for f in os.listdir(shots):
            if re.fullmatch(rf"sway_s{re.escape(scale)}_\d+_\w+\.png", f):
                os.remove(os.path.join(shots, f))
    if os.geteuid() == 0 and not os.environ.get("SWAY_GAME_CHILD"):
        return as_nobody(program, shots, scale, pointer)
    started = time.monotonic()

    def play(game):
        game.play()
        game.lose_compositor()
        rows = game.check()
        for row in rows:
            print(json.dumps(row, ensure_ascii=False))
        if game.problems:
            raise Failure("\n  ".join(game.problems))
        print(f"ok: a whole game under sway at scale {scale}, {len(rows)} windows, "
              f"{game.log.activations} activation requests, {time.monotonic() - started:.1f} s")
    return run_game("sway_game.", lambda work: Sway(work, scale, pointer),
                    lambda work, sway: Game(program, work, sway, shots, scale), play, GAME_TIMEOUT)


if __name__ == "__main__":
    sys.exit(main())
