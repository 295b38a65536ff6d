#!/usr/bin/python3
"""The real program as a blind player meets it: keys sent through XTest, and
everything known of the game read from its AT-SPI tree, as a screen reader
reads it, from outside the process.

    reader_play.py SCENARIO GAME END_CODE_TOOL

    keyboard_game  a whole game from the title window to the end code, played
                   with keys alone: the target read from the cells' names
                   while memorizing and painted back with digits, arrows and
                   Space; every results page held to the pay rules; the score
                   and end code read from the closing scene
    tree           the tree of every window of a game: the title's lines, the
                   opening story's portraits, the cells against the screen's
                   pixels while memorizing and against the painting and the
                   crosses after the check, the palette after a colour key,
                   and the results page

It runs itself inside dbus-run-session, with a runtime directory of its own:
the AT-SPI bus puts its socket there, and two runs that shared one would
take each other's bus. Exit status 0 when the scenario passed, 1 when it
failed (with the tree of every window on screen), 77 when Xvfb, xdotool,
dbus-run-session or AT-SPI is missing.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from harness import Failure, die_with_parent, play_out, start_xvfb, stop  # noqa: E402

SKIPPED = 77
# Deadlines for a sanitizer build on two busy cores; a quiet machine takes a
# fraction of each.
FIRST_WINDOW_TIMEOUT = 60
TIMEOUT = 30

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
except (ImportError, ValueError) as e:
    print(f"skipped: no AT-SPI for Python ({e}); apt-get install python3-pyatspi")
    sys.exit(SKIPPED)

COLOURS = ["白", "赤", "緑", "青", "水色", "マゼンタ", "黄"]
RGB = [(255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 255, 255), (255, 0, 255),
       (255, 255, 0)]
BOSS = "親方のせりふ"


def cell_name(i, colour, crossed):
    return f"{i // 5 + 1}行{i % 5 + 1}列 {COLOURS[colour]}" + (" ×" if crossed else "")


class Game:
    """A private Xvfb, the game on it with Qt's accessibility on, and the
    game's application in the AT-SPI registry."""

    def __init__(self, program):
        self.server = start_xvfb()
        self.runtime = tempfile.mkdtemp()
        os.chmod(self.runtime, 0o700)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   QT_SCALE_FACTOR="1", XDG_RUNTIME_DIR=self.runtime)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SESSION_MANAGER", None)
        self.process = subprocess.Popen([program], env=env, preexec_fn=die_with_parent)
        self.app = None
        self.app = self.wait("the game in the AT-SPI registry", self._find_app, FIRST_WINDOW_TIMEOUT)
        # With no window manager every window opens at (0, 0) and the keyboard
        # focus follows the pointer: it rests in that corner, and never clicks.
        subprocess.run(["xdotool", "mousemove", "4", "4"], check=True)

    def close(self):
        stop(self.process, self.server)
        shutil.rmtree(self.runtime, ignore_errors=True)

    def _find_app(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            a = desktop.get_child_at_index(i)
            try:
                if a and a.get_process_id() == self.process.pid and a.get_child_count() > 0:
                    return a
            except gi.repository.GLib.Error:
                pass
        return None

    def wait(self, what, probe, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            if self.process.poll() is not None:
                raise Failure(f"the game ended with status {self.process.returncode} "
                              f"while waiting for {what}")
            try:
                got = probe()
            except gi.repository.GLib.Error:
                got = None  # an object gone while it was read
            if got:
                return got
            if time.monotonic() > deadline:
                raise Failure(f"no {what} within {timeout} s")
            time.sleep(0.05)

    # ---- the tree --------------------------------------------------------

    def windows(self):
        """The windows on screen: (role, name, accessible), newest last."""
        out = []
        for i in range(self.app.get_child_count()):
            w = self.app.get_child_at_index(i)
            if w and showing(w):
                out.append((w.get_role_name(), w.get_name(), w))
        return out

    def window(self, name, text_starts=None, timeout=TIMEOUT):
        """Waits for a window of that name on screen (a message box by its
        title and, if given, the start of its text)."""
        def probe():
            for _, n, w in self.windows():
                if n == name and (text_starts is None or box_text(w).startswith(text_starts)):
                    return w
            return None
        what = f'window "{name}"' + (f' saying "{text_starts}…"' if text_starts else "")
        return self.wait(what, probe, timeout)

    def gone(self, w, what):
        self.wait(f"{what} to close", lambda: not still_showing(w))

    def tree_text(self):
        return "\n".join(compressed(w) for _, _, w in self.windows())


def showing(a):
    return a.get_state_set().contains(Atspi.StateType.SHOWING)


def still_showing(a):
    try:
        return showing(a)
    except gi.repository.GLib.Error:
        return False


def children(a):
    return [a.get_child_at_index(i) for i in range(a.get_child_count())]


def walk(a):
    yield a
    for c in children(a):
        if c:
            yield from walk(c)


def find(a, role, name=None):
    for x in walk(a):
        if x.get_role_name() == role and (name is None or x.get_name() == name):
            return x
    return None


def box_text(w):
    """A message box's text: its longest label."""
    texts = [x.get_name() for x in walk(w) if x.get_role_name() == "label"]
    return max(texts, key=len) if texts else ""


def compressed(a, depth=0):
    """One line per object, runs of cells on one line each row."""
    role, name = a.get_role_name(), a.get_name().replace("\n", "⏎")
    line = "  " * depth + f'{role} "{name}"'
    if not showing(a):
        line += " (hidden)"
    kids = children(a)
    if role == "table":
        rows = {}
        for c in kids:
            rows.setdefault(c.get_name().split("行")[0], []).append(
                c.get_name().split(" ", 1)[1])
        return "\n".join([line] + ["  " * (depth + 1) + f"row {r}: " + " | ".join(v)
                                   for r, v in rows.items()])
    if role == "list":
        items = [c.get_name() + ("*" if selected(c) else "") for c in kids]
        return line + ": " + " ".join(items)
    return "\n".join([line] + [compressed(c, depth + 1) for c in kids if c])


def selected(a):
    return a.get_state_set().contains(Atspi.StateType.SELECTED)


def focused(a):
    return a.get_state_set().contains(Atspi.StateType.FOCUSED)


def keys(*names):
    """Keys as a keyboard sends them, through XTest, wherever the focus is."""
    subprocess.run(["xdotool", "key", "--delay", "30", *names], check=True)


# ---- the board ------------------------------------------------------------


def cells(board):
    table = find(board, "table", "パネル")
    if not table or table.get_child_count() != 25:
        raise Failure("the board has no table of 25 panels")
    return [c.get_name() for c in children(table)], table


def colour_of(name):
    return COLOURS.index(name.split(" ")[1])


def read_target(game, board):
    """The target, read from the cells while memorizing, once the countdown
    shows 10 or less (the box over the old painting is gone)."""
    game.wait("the memorize countdown", lambda: countdown(board) in [str(n) for n in range(1, 11)])
    names, _ = cells(board)
    return [colour_of(n) for n in names]


def countdown(board):
    labels = [c.get_name() for c in children(board) if c.get_role_name() == "label"]
    numbers = [n for n in labels if n.isdigit()]
    return numbers[0] if numbers else ""


def paint_keys(target, wrong=()):
    """Digits, arrows and Space that paint `target` (white needs nothing)
    from the top-left panel; panels in `wrong` get the next colour instead."""
    out, at = [], 0
    for i, k in enumerate(target):
        if i in wrong:
            k = (k + 1) % 7
        if k == 0:
            continue
        out.append(str(k + 1))
        r, c = divmod(i, 5)
        ar, ac = divmod(at, 5)
        out += ["Down"] * (r - ar) + ["Up"] * (ar - r) + ["Right"] * (c - ac) + ["Left"] * (ac - c)
        out.append("space")
        at = i
    return out


def memorize_and_paint(game, painting_for):
    """One job's memorize and paint phases by keys; returns (target, painting)."""
    box = game.window(BOSS, "まずは")
    keys("Return")
    game.gone(box, "the memorize rule")
    board = game.window("作業画面")
    target = read_target(game, board)
    keys("Return")  # 憶えた！, the focused button
    box = game.window(BOSS, "しっかり")
    keys("Return")
    game.gone(box, "the paint rule")
    _, table = cells(board)
    game.wait("the focus on the top-left panel",
              lambda: focused(table.get_child_at_index(0)))
    painting, wrong = painting_for(target)
    keys(*paint_keys(target, wrong))
    game.wait("the painting in the panels' names",
              lambda: [colour_of(n) for n in cells(board)[0]] == painting)
    return board, target, painting


def judge(game, board, target, painting, against_screen=False):
    """判定 by its mnemonic, the check's rule closed; the crosses read back."""
    keys("alt+c")
    box = game.window(BOSS, "よし")
    keys("Return")
    game.gone(box, "the rule of the check")
    want = [cell_name(i, painting[i], painting[i] != target[i]) for i in range(25)]
    try:
        game.wait("the crosses in the panels' names", lambda: cells(board)[0] == want)
    except Failure:
        raise Failure("after the check the panels read\n  " + "\n  ".join(cells(board)[0]) +
                      "\nnot\n  " + "\n  ".join(want))
    # The verdict's box opens over the grid two seconds later; until then
    # the screen shows the grid.
    if against_screen:
        if len(game.windows()) == 1:
            cells_against_screen(cells(board)[1], "after the check",
                                 lambda: len(game.windows()) == 1)
        else:
            print("note: the verdict came before the grid could be read off the screen")
    verdict = game.window(BOSS)
    return verdict, sum(p != t for p, t in zip(painting, target))


def strnum(n, width):
    return (" " * width + str(n))[-width:]


def check_results(game, level, misses):
    """The results page in printed order, against the pay rules; the pay."""
    w = game.window("報酬画面")
    page = [c.get_name() for c in children(w) if c.get_role_name() == "label"]
    if len(page) != 12:
        raise Failure(f"the results page reads {page}")
    paint_left = int(page[5].removesuffix("sec"))
    memo_spent = int(page[8].removesuffix("sec"))
    base = [250, 150, 100, 60, 30, 10][misses]
    pays = [base * level, paint_left * 2 * level, max(0, (10 - memo_spent) * level)]
    want = ["報酬", "完成度", strnum(100 - 4 * misses, 3) + "%", strnum(pays[0], 4) + " pts",
            "残り時間", strnum(paint_left, 3) + "sec", strnum(pays[1], 4) + " pts",
            "早覚え", strnum(memo_spent, 3) + "sec", strnum(pays[2], 4) + " pts",
            "合計", strnum(sum(pays), 4) + " pts"]
    if page != want:
        raise Failure(f"the results page of level {level} reads\n  {page}\nnot\n  {want}")
    button = find(w, "push button")
    expect(button.get_name(), "精算(S)" if level == 5 else "次へ(N)", "the results button")
    keys("Return")
    game.gone(w, "the results window")
    return sum(pays)


def scene(game, portrait):
    """A scene of the dialogue window: its portrait's name, "" for none; ▼
    pressed by Return."""
    w = game.window("会話画面")
    expect(find(w, "push button").get_name(), "次へ", "the ▼ button's name")
    shown = [x.get_name() for x in walk(w) if x.get_role_name() == "image" and showing(x)]
    text = [x.get_name() for x in children(w) if x.get_role_name() == "label"]
    if portrait is not None:
        expect(shown, [portrait] if portrait else [], "the scene's portrait")
    keys("Return")
    game.gone(w, "the scene")
    return text[0] if text else ""


def expect(got, want, what):
    if got != want:
        raise Failure(f"{what}: {got!r}, not {want!r}")


# ---- scenarios --------------------------------------------------------------


def start(game, story):
    title = game.window("タイトル画面")
    keys("Return")
    box = game.window("最初に")
    keys("Return" if story else "Escape")
    game.gone(box, "the start box")
    return title


def keyboard_game(game, end_code_tool):
    start(game, story=False)
    total = 0
    for level in range(1, 6):
        board, target, painting = memorize_and_paint(game, lambda t: (t, ()))
        verdict, misses = judge(game, board, target, painting)
        expect(misses, 0, f"crosses on a painting of the target at level {level}")
        keys("Return")
        game.gone(verdict, "the verdict")
        if level < 5:
            scene(game, "オルナ")
        total += check_results(game, level, 0)
    box = game.window(BOSS, "よくやった")
    keys("Return")
    game.gone(box, "the all-clear box")
    text = scene(game, "オルナ")
    m = re.search(r"最終あ～にんぐは：(\d+)Pts\.、\nまじかるこーどは(.+)です。", text)
    if not m:
        raise Failure(f"the closing scene reads {text!r}")
    score, code = int(m.group(1)), m.group(2)
    want_code = subprocess.run([end_code_tool, str(score)], capture_output=True, text=True,
                               check=True).stdout.strip()
    expect(score, total, "the score of the closing scene against the pages' totals")
    expect(code, want_code, "the end code")
    game.window("タイトル画面")
    print(f"keyboard game: five jobs, no cross, score {score}, end code {code}")


def screen_pixels(points):
    """Pixels of the screen, from one dump of the root window by xwd."""
    data = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
    return [pixel_of(data, x, y) for x, y in points]


def pixel_of(data, x, y):
    h = struct.unpack(">25I", data[:100])
    header_size, bits, bytes_per_line, ncolors, byte_order = h[0], h[11], h[12], h[19], h[7]
    if bits not in (24, 32):
        raise Failure(f"xwd gave {bits} bits a pixel")
    size = bits // 8
    at = header_size + 12 * ncolors + y * bytes_per_line + size * x
    v = int.from_bytes(data[at:at + size], "little" if byte_order == 0 else "big")
    return (v >> 16) & 255, (v >> 8) & 255, v & 255


def cells_against_screen(table, what, still_uncovered=lambda: True):
    """Each cell's name against the colour shown inside its frame, where no
    cross is printed, found at the cell's place on screen."""
    places = []
    for i, c in enumerate(children(table)):
        e = c.get_extents(Atspi.CoordType.SCREEN)
        if (e.width, e.height) != (32, 32):
            raise Failure(f"cell {i} is {e.width}x{e.height} on screen, not its 32x32 square")
        places.append((c.get_name(), e.x + 3, e.y + 3))
    shown = screen_pixels([(x, y) for _, x, y in places])
    if not still_uncovered():
        print(f"note: {what}, a window came over the grid before it could be read")
        return
    for i, ((name, _, _), rgb) in enumerate(zip(places, shown)):
        if rgb != RGB[colour_of(name)]:
            raise Failure(f"{what}: cell {i} is named {name!r} but shows {rgb}")


def tree(game, _):
    title = start(game, story=True)
    texts = [c.get_name() for c in children(title) if c.get_role_name() == "label"]
    expect(title.get_role_name(), "dialog", "the title window's role")
    expect(texts[-4:], ["(C) 2026 Quillmoor Works", "Quillmoor Epsiode 1", "Pennavel",
                        "Version 1.00"], "the title's printed lines")
    seen = []
    for _ in range(37):
        w = game.window("会話画面")
        seen.append(tuple(x.get_name() for x in walk(w)
                          if x.get_role_name() == "image" and showing(x)))
        scene(game, None)
    expect(seen[0], (), "story1's portraits")
    expect(seen[1], ("オルナ",), "story2's portraits")
    expect(seen[25], ("親方",), "story26's portraits")

    board = game.window("作業画面")
    expect(board.get_role_name(), "frame", "the board's role")
    box = game.window(BOSS, "まずは")
    keys("Return")
    game.gone(box, "the memorize rule")
    target = read_target(game, board)
    print("== the board while memorizing ==\n" + game.tree_text())
    _, table = cells(board)
    cells_against_screen(table, "while memorizing")
    keys("Return")
    box = game.window(BOSS, "しっかり")
    keys("Return")
    game.gone(box, "the paint rule")

    palette = find(board, "list", "パレット")
    keys("5")
    game.wait("水色 selected in the palette", lambda: [selected(c) for c in children(palette)] ==
              [i == 4 for i in range(7)])
    swatch = find(board, "image")
    game.wait("the swatch saying 水色", lambda: swatch.get_name() == "選んだ色：水色")

    # Two panels wrong and the rest right: a passed job with two crosses.
    wrong = (0, 12)
    painting = [(t + 1) % 7 if i in wrong else t for i, t in enumerate(target)]
    keys(*paint_keys(target, wrong))
    game.wait("the painting in the panels' names",
              lambda: [colour_of(n) for n in cells(board)[0]] == painting)
    verdict, misses = judge(game, board, target, painting, against_screen=True)
    expect(misses, 2, "crosses")
    print("== the board after the check ==\n" + game.tree_text())
    keys("Return")
    game.gone(verdict, "the verdict")
    scene(game, "オルナ")
    check_results(game, 1, misses)
    game.window(BOSS, "まずは")  # the next job
    print("tree: every window read; two crosses named where painted wrong")


SCENARIOS = {"keyboard_game": keyboard_game, "tree": tree}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in SCENARIOS:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "xdotool", "xwd"):
        if not shutil.which(tool):
            print(f"skipped: no {tool}")
            return SKIPPED
    if os.environ.get("READER_PLAY_BUS") != "own":
        if not shutil.which("dbus-run-session"):
            print("skipped: no dbus-run-session")
            return SKIPPED
        runtime = tempfile.mkdtemp()
        try:
            os.chmod(runtime, 0o700)
            env = dict(os.environ, READER_PLAY_BUS="own", XDG_RUNTIME_DIR=runtime)
            return subprocess.run(["dbus-run-session", "--", sys.executable, "-u", *sys.argv],
                                  env=env, preexec_fn=die_with_parent).returncode
        finally:
            shutil.rmtree(runtime, ignore_errors=True)
    return play_out(lambda: Game(sys.argv[2]), lambda game: SCENARIOS[sys.argv[1]](game, sys.argv[3]),
                    report)


def report(game):
    if game.app:
        try:
            print("== windows on screen ==\n" + game.tree_text())
        except gi.repository.GLib.Error:
            pass


if __name__ == "__main__":
    sys.exit(main())
