#!/usr/bin/python3
"""A blind player with the real Orca: everything it knows of the game is what
Orca said (its debug log's utterances), and its hands are XTest keys.

    orca_play.py GAME END_CODE_TOOL

One game: the title and how to start are heard; the opening story is
listened to scene by scene, each spoken once with its speaker, as the
screen's text box has it; the first job is memorized cell by cell from what
Orca says while the arrows move over the picture, painted back with digits
and Space, each pick and paint checked by what is heard, and judged with no
cross; the results page is heard with its figures, held to the pay rules;
the second job runs out of time in both phases (the warnings and the
time-outs are heard) with nothing painted, and the crosses heard before the
verdict are the panels heard not white while memorizing; the closing scene
gives the score and the end code.

ORCA_PLAY_LOG_DIR=DIR keeps Orca's log of what it said in DIR.
Exit status 0 when it passed, 1 when it failed (with the utterances heard),
77 when Orca, speech-dispatcher, Xvfb or xdotool is missing.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import orca_session  # noqa: E402
from harness import Failure, play_out  # noqa: E402

COLOURS = ["白", "赤", "緑", "青", "水色", "マゼンタ", "黄"]
# Deadlines for a sanitizer build on two busy cores.
TIMEOUT = 30
CELL = re.compile(r"^([1-5])行([1-5])列 (\S+)$")


START = time.monotonic()
TRACE = []  # what was said and pressed, with the time, for a failure's report


def stamp(what):
    TRACE.append(f"{time.monotonic() - START:7.2f} {what}")


def keys(*names):
    stamp("keys " + " ".join(names))
    subprocess.run(["xdotool", "key", "--delay", "40", *names], check=True)


def plain(u):
    """An utterance as words: without Orca's role word for a notification
    and its closing full stop."""
    if u.startswith("notification "):
        u = u[len("notification "):]
    return u[:-1] if u.endswith(".") and not u.endswith("..") else u


class Player:
    def __init__(self, desktop):
        self.d = desktop
        self.queue = []  # heard, not yet listened to
        self.all = []  # everything heard

    def hear(self, want, what, timeout=TIMEOUT):
        """Waits for an utterance for which want(words) holds; returns it and
        the ones heard on the way. Later ones wait for the next call."""
        before = []

        def probe():
            self.pull()
            while self.queue:
                w = self.queue.pop(0)
                if want(w):
                    return w
                before.append(w)
            return None

        got = self.d.wait_for(f'Orca to say {what} (heard so far: {before[-6:]})', probe, timeout)
        return got, before

    def pull(self):
        for u in self.d.speech.take():
            stamp("heard " + u)
            self.queue.append(plain(u))
            self.all.append(plain(u))

    def mark(self):
        self.pull()
        return len(self.all)

    def heard_since(self, mark, words, timeout=TIMEOUT):
        """Waits until Orca has said the words since the mark, whatever it
        was listened for meanwhile: a warning may come in the middle of a
        painting."""
        def probe():
            self.pull()
            return words in self.all[mark:]

        self.d.wait_for(f"Orca to say {words!r}", probe, timeout)

    def hear_exactly(self, words, what=None, timeout=TIMEOUT):
        return self.hear(lambda w: w == words, what or repr(words), timeout)


def expect(got, want, what):
    if got != want:
        raise Failure(f"{what}: heard {got!r}, wanted {want!r}")


def title(p):
    want = lambda w: w.startswith("タイトル画面 dialog")  # noqa: E731
    try:
        words, _ = p.hear(want, "the title window", 20)
    except Failure:
        # With no window manager nothing gives a new program the keyboard,
        # and now and then Qt does not take it itself: do what a desktop does.
        stamp("no title heard: the game's window is given the focus")
        p.d.focus_game()
        words, _ = p.hear(want, "the title window", orca_session.FIRST_WINDOW_TIMEOUT)
    for line in ("Pennavel", "Quillmoor Epsiode 1", "Version 1.00", "(C) 2026 Quillmoor Works",
                 "Click to Start", "Return"):
        if line not in words:
            raise Failure(f"the title window is heard as {words!r}, without {line!r}")


def story(p, scene_oracle):
    # The window is heard as it is activated, at times before the server
    # gives it the keyboard: a key that Orca did not echo is pressed again.
    for attempt in range(3):
        keys("Return")
        try:
            p.hear(lambda w: w.startswith("冒頭のストーリーを見ますか"), "the story question", 5)
            break
        except Failure:
            if attempt == 2 or "return" in [t.split()[-1] for t in TRACE if "heard" in t]:
                raise
    keys("Return")
    for n in range(1, 38):
        words, _ = p.hear(lambda w: w.startswith("会話画面 dialog"), f"story scene {n}")
        want = scene_oracle(n)
        stamp(f"scene {n} read from the tree")
        if want is not None:
            expect(words, "会話画面 dialog " + want, f"story scene {n}")
        _, between = p.hear_exactly("次へ push button", f"the button of scene {n}")
        if any(w.startswith("会話画面") for w in between) or any(
                want and want.split("：")[-1] in w for w in between):
            raise Failure(f"story scene {n} was read twice: {between}")
        keys("Return")


def memorize(p, walk_all=True):
    """The target, learnt cell by cell: Tab from the button to the picture,
    then the arrows in a snake; Orca says each cell it lands on."""
    p.hear(lambda w: w.startswith("まずは、完成図を憶えてもらうぞ"), "the memorize box")
    keys("Return")
    p.hear(lambda w: w.startswith("憶えた！(M) push button"), "the memorize button")
    target = {}

    def learn(words):
        m = CELL.match(words)
        if m:
            target[(int(m.group(1)) - 1) * 5 + int(m.group(2)) - 1] = COLOURS.index(m.group(3))
        return m

    keys("Tab")
    learn(p.hear(lambda w: CELL.match(w), "the first cell of the picture")[0])
    moves = []
    for row in range(5):
        steps = ["Right"] * 4 if row % 2 == 0 else ["Left"] * 4
        moves += steps + (["Down"] if row < 4 else [])
    for key in moves if walk_all else []:
        keys(key)
        learn(p.hear(lambda w: CELL.match(w), f"the cell after {key}")[0])
    return target


def paint(p, painting):
    """Paints in the snake, each pick and each paint checked by ear."""
    p.hear(lambda w: w.startswith("しっかり完成図は憶えたか"), "the paint box")
    keys("Return")
    expect(p.hear(lambda w: CELL.match(w), "the focused cell on entering the grid")[0],
           "1行1列 白", "the focused cell on entering the grid")
    order = []
    for row in range(5):
        cols = range(5) if row % 2 == 0 else range(4, -1, -1)
        order += [row * 5 + c for c in cols]
    current, colour = 0, 0
    for i in order:
        if i != current:
            key = {1: "Right", -1: "Left", 5: "Down"}[i - current]
            keys(key)
            expect(p.hear(lambda w: CELL.match(w), f"the cell after {key}")[0],
                   f"{i // 5 + 1}行{i % 5 + 1}列 白", f"the cell after {key}")
            current = i
        want = painting[i]
        if want == 0:
            continue
        if want != colour:
            keys(str(want + 1))
            p.hear_exactly(COLOURS[want], f"the pick of {COLOURS[want]}")
            colour = want
        keys("space")
        words = f"{i // 5 + 1}行{i % 5 + 1}列 {COLOURS[want]}"
        _, between = p.hear_exactly(words)
        if COLOURS[want] in between:
            raise Failure(f"the pick was said again on painting {words}: {between}")


def results(p, level, misses):
    words, _ = p.hear(lambda w: w.startswith("報酬画面 dialog"), "the results page")
    m = re.fullmatch(r"報酬画面 dialog 報酬。完成度 (\d+)%、(\d+) pts。残り時間 (\d+)sec、(\d+) pts。"
                     r"早覚え (\d+)sec、(\d+) pts。合計 (\d+) pts。", words)
    if not m:
        raise Failure(f"the results page is heard as {words!r}")
    completion, c_pts, left, t_pts, memo, m_pts, total = map(int, m.groups())
    expect(completion, 100 - 4 * misses, "the completion")
    expect(c_pts, [250, 150, 100, 60, 30, 10][misses] * level, "the completion pay")
    expect(t_pts, left * 2 * level, "the time pay")
    expect(m_pts, max(0, (10 - memo) * level), "the pay for memorizing early")
    expect(total, c_pts + t_pts + m_pts, "the total")
    p.hear(lambda w: w.startswith("次へ(N) push button"), "the results button")
    keys("Return")
    return total


def game(desktop, end_code_tool, scene_oracle):
    p = Player(desktop)
    try:
        title(p)
        story(p, scene_oracle)
        # Job 1: memorized by ear, 憶えた！ by Return on the grid, painted
        # back; the paint phase's warnings are waited for before 判定.
        target = memorize(p)
        if len(target) != 25:
            raise Failure(f"only {len(target)} cells were heard while memorizing")
        keys("Return")
        since = p.mark()
        paint(p, [target[i] for i in range(25)])
        p.heard_since(since, "残り10秒")
        p.heard_since(since, "残り5秒")
        keys("alt+c")
        p.hear(lambda w: w.startswith("よし、お前の塗ったパネル"), "the check box")
        keys("Return")
        _, before = p.hear(lambda w: w.startswith("うむ。完璧だな。"), "the verdict")
        if "×なし" not in before:
            raise Failure(f"no word on the crosses before the verdict: {before}")
        keys("Return")
        p.hear(lambda w: w.startswith("会話画面 dialog オルナ："), "the scene after the first job")
        keys("Return")
        score = results(p, 1, 0)
        # Job 2: both phases run out and nothing is painted: every panel that
        # is not white in the target heard while memorizing is crossed.
        since = p.mark()
        target = memorize(p)
        if len(target) != 25:
            raise Failure(f"only {len(target)} cells were heard while memorizing")
        p.heard_since(since, "残り5秒")
        p.heard_since(since, "時間切れ")
        p.hear(lambda w: w.startswith("しっかり完成図は憶えたか"), "the paint box")
        since = p.mark()
        keys("Return")
        for words in ("残り10秒", "残り5秒", "時間切れ"):
            p.heard_since(since, words, 45)
        p.hear(lambda w: w.startswith("よし、お前の塗ったパネル"), "the check box")
        keys("Return")
        crossed = [i for i in range(25) if target[i] != 0]
        p.hear_exactly("×：" + "、".join(f"{i // 5 + 1}行{i % 5 + 1}列" for i in crossed))
        p.hear(lambda w: w.startswith(f"「×」印は {len(crossed)}箇所か。"), "the verdict")
        keys("Return")
        p.hear(lambda w: w.startswith("会話画面 dialog オルナ：そ、そんなぁ"), "the first game-over scene")
        keys("Return")
        words, _ = p.hear(lambda w: w.startswith("会話画面 dialog ＧＡＭＥ"), "the closing scene")
        m = re.search(r"あ～にんぐ：(\d+) Pts\.まじかるこーど：　(\S+)", words)
        if not m:
            raise Failure(f"the closing scene is heard as {words!r}")
        want_code = subprocess.run([end_code_tool, m.group(1)], capture_output=True, text=True,
                                   check=True).stdout.strip()
        expect(int(m.group(1)), score, "the score of the closing scene")
        expect(m.group(2), want_code, "the end code")
        print(f"orca game: story of 37 scenes, a job with no cross for {score} pts, a job "
              f"timed out with {len(crossed)} crosses, end code {m.group(2)}")
    except Failure:
        print("== heard and pressed ==\n" + "\n".join(TRACE[-120:]))
        raise


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    tool = orca_session.missing_tool()
    if tool:
        print(f"skipped: no {tool}")
        return orca_session.SKIPPED
    rc = orca_session.run_inside_own_bus(sys.argv)
    if rc is not None:
        return rc
    return play_out(
        lambda: orca_session.Desktop(sys.argv[1], log_dir=os.environ.get("ORCA_PLAY_LOG_DIR")),
        lambda desktop: game(desktop, sys.argv[2], orca_session.scene_oracle(desktop)),
        lambda desktop: print("== the game's windows ==\n" + orca_session.windows_summary(desktop)))


if __name__ == "__main__":
    sys.exit(main())
