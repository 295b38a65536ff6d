"""A private desktop with the real Orca on it: Xvfb, a session bus, Orca
with speech-dispatcher and espeak-ng speaking to a null audio device, and the
game started as a player starts it, without forcing Qt's accessibility on
(the desktop's accessibility setting switches it on). What Orca says is read
from its debug log, the `SPEECH OUTPUT` lines, in order.

Everything lives in one temporary root: the runtime directory (the AT-SPI
bus and speech-dispatcher put their sockets there), the home (libao's null
driver is chosen there), the configuration (dconf, speech-dispatcher) and
Orca's preferences. Orca refuses to start beside another Orca of the same
user and would end it with --replace: this one runs under a process name of
its own and never looks for others, so parallel runs and a user's own reader
are left alone.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from harness import Failure, die_with_parent, start_xvfb, stop  # noqa: E402

SKIPPED = 77
PROCESS_NAME = "pennavel-orca"
TOOLS = ("Xvfb", "xdotool", "dbus-run-session", "orca", "speech-dispatcher", "gsettings")

# Runs /usr/bin/orca's own start-up under another process name, without its
# search for other Orcas of this user (pgrep -x orca) and without --replace.
# Its debug log keeps only what is spoken (and errors), line by line: the full
# log asks the game over AT-SPI for every detail of every event, which slows
# Orca down to a second a key on a busy machine.
LAUNCHER = r"""
import builtins, runpy, sys
name, log = sys.argv.pop(1), sys.argv.pop(1)
ns = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
set_name = ns["setProcessName"]
main = ns["main"]
main.__globals__["setProcessName"] = lambda _name: set_name(name)
main.__globals__["otherOrcas"] = lambda: []
from orca import debug
debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = builtins.open(log, "w", buffering=1)
said = debug.println
def println(level, text="", timestamp=False):
    if str(text).startswith(("SPEECH OUTPUT", "ERROR", "EXCEPTION", "Traceback")):
        said(level, text, timestamp)
debug.println = println
debug.printDetails = lambda *args, **kwargs: None
debug.printObjectEvent = lambda *args, **kwargs: None
from orca import braille
braille.init = lambda *args, **kwargs: False  # no braille display: none is looked for
sys.exit(main())
"""

SPEECHD_CONF = """\
AudioOutputMethod "libao"
AddModule "espeak-ng" "sd_espeak-ng" "/etc/speech-dispatcher/modules/espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "ja"
LogLevel 1
"""

RECORD_START = re.compile(r"\d\d:\d\d:\d\d\.\d+ - ")
# The utterance, then the voice it is said in.
SPEECH_RECORD = re.compile(r"- SPEECH OUTPUT: '(.*)' ?(\{.*\}|voice=.*)$", re.S)


def missing_tool():
    for tool in TOOLS:
        if not shutil.which(tool):
            return tool
    return None


def private_root():
    root = tempfile.mkdtemp(prefix="pennavel-orca-")
    dirs = {k: os.path.join(root, k) for k in ("runtime", "home", "config", "data", "cache",
                                               "orca")}
    for d in dirs.values():
        os.makedirs(d)
    os.chmod(dirs["runtime"], 0o700)
    with open(os.path.join(dirs["home"], ".libao"), "w") as f:
        f.write("default_driver=null\n")
    os.makedirs(os.path.join(dirs["config"], "speech-dispatcher"))
    with open(os.path.join(dirs["config"], "speech-dispatcher", "speechd.conf"), "w") as f:
        f.write(SPEECHD_CONF)
    return root, dirs


def run_inside_own_bus(argv, marker="PENNAVEL_ORCA_BUS"):
    """Runs this script again inside dbus-run-session with a private root;
    returns its exit status, or None when already inside."""
    if os.environ.get(marker):
        return None
    root, dirs = private_root()
    try:
        env = dict(os.environ, HOME=dirs["home"], XDG_RUNTIME_DIR=dirs["runtime"],
                   XDG_CONFIG_HOME=dirs["config"], XDG_DATA_HOME=dirs["data"],
                   XDG_CACHE_HOME=dirs["cache"], PENNAVEL_ORCA_ROOT=root, **{marker: "1"})
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "SESSION_MANAGER", "AT_SPI_BUS_ADDRESS",
                  "SPEECHD_ADDRESS", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY",
                  "GTK_MODULES", "NO_AT_BRIDGE", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(k, None)
        return subprocess.run(["dbus-run-session", "--", sys.executable, "-u", *argv], env=env,
                              preexec_fn=die_with_parent).returncode
    finally:
        shutil.rmtree(root, ignore_errors=True)


class Speech:
    """Orca's utterances, read from its debug log as they come."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = ""
        self.record = []
        self.heard = []  # every utterance so far
        self.read = 0  # how many of them a caller has taken

    def poll(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                f.seek(self.offset)
                chunk = f.read()
                self.offset = f.tell()
        except FileNotFoundError:
            return
        # A record is a time-stamped line and the indented lines after it;
        # the last one may still be written.
        lines = (self.partial + chunk).split("\n")
        self.partial = lines.pop()
        for line in lines:
            if RECORD_START.match(line):
                self._end_record()
                self.record = [line]
            elif self.record and line.startswith(" "):
                self.record.append(line.strip())
            else:
                self._end_record()
            # An utterance ends with its voice: no need to wait for the next line.
            if self.record and SPEECH_RECORD.search("\n".join(self.record)):
                self._end_record()

    def _end_record(self):
        if self.record:
            m = SPEECH_RECORD.search("\n".join(self.record))
            if m:
                self.heard.append(m.group(1).strip())
        self.record = []

    def take(self):
        """The utterances not taken before."""
        self.poll()
        new = self.heard[self.read:]
        self.read = len(self.heard)
        return new


class Desktop:
    """Xvfb, Orca and the game on this process's private session bus."""

    def __init__(self, program, log_dir=None, wait=60):
        self.processes = []
        root = os.environ["PENNAVEL_ORCA_ROOT"]
        self.root = root
        self.processes.append(start_xvfb())
        # What a desktop's accessibility switch sets; the AT-SPI bus and Qt read it.
        subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "toolkit-accessibility",
                        "true"], check=True)
        subprocess.run(["gsettings", "set", "org.gnome.desktop.a11y.applications",
                        "screen-reader-enabled", "true"], check=False)
        self.log = os.path.join(log_dir or root, "orca-debug.out")
        if os.path.exists(self.log):
            os.remove(self.log)  # a kept log of an earlier run
        self.orca = subprocess.Popen(
            ["/usr/bin/python3", "-c", LAUNCHER, PROCESS_NAME, self.log, "-u",
             os.path.join(root, "orca")],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(root, "orca.err"), "w"),
            preexec_fn=die_with_parent)
        self.processes.append(self.orca)
        self.speech = Speech(self.log)
        self.wait_for("Orca to speak", lambda: self.speech.heard, wait)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR="1")
        self.game = subprocess.Popen([program], env=env, preexec_fn=die_with_parent)
        self.processes.append(self.game)
        # Every window opens centred on the screen, or on its owner centred
        # there: the pointer rests in the middle, and never clicks. With no
        # window manager the keyboard focus follows it.
        subprocess.run(["xdotool", "mousemove", "640", "512"], check=True)

    def focus_game(self):
        """Gives the game's visible window the keyboard, as a window manager
        gives it to a program's new window."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.game.pid)],
                               capture_output=True, text=True).stdout.split()
        if found:
            subprocess.run(["xdotool", "windowfocus", found[-1]], check=False)

    def wait_for(self, what, probe, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            self.speech.poll()
            got = probe()
            if got:
                return got
            for p in self.processes:
                if p.poll() is not None:
                    raise Failure(f"{p.args[0]} ended with status {p.returncode} "
                                  f"while waiting for {what}")
            if time.monotonic() > deadline:
                raise Failure(f"no {what} within {timeout} s")
            time.sleep(0.05)

    def close(self):
        stop(*reversed(self.processes))


FIRST_WINDOW_TIMEOUT = 60


def scene_oracle(desktop):
    """What the dialogue window shows now, read from the AT-SPI tree: its
    text box run on, after the name of the portrait on show."""
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    def showing(a):
        return a.get_state_set().contains(Atspi.StateType.SHOWING)

    def walk(a):
        yield a
        for i in range(a.get_child_count()):
            c = a.get_child_at_index(i)
            if c:
                yield from walk(c)

    def now(_n):
        def probe():
            root = Atspi.get_desktop(0)
            for i in range(root.get_child_count()):
                app = root.get_child_at_index(i)
                if not app or app.get_process_id() != desktop.game.pid:
                    continue
                for w in walk(app):
                    if w.get_role_name() == "dialog" and w.get_name() == "会話画面" and showing(w):
                        text = [x.get_name() for x in walk(w) if x.get_role_name() == "label"]
                        who = [x.get_name() for x in walk(w)
                               if x.get_role_name() == "image" and showing(x)]
                        words = "".join(text).replace("\n", "")
                        return (who[0] + "：" if who else "") + words
            return None

        return desktop.wait_for("the dialogue window in the AT-SPI tree", probe)

    return now


def windows_summary(desktop):
    """The game's windows as AT-SPI has them, for a failure's report."""
    try:
        import gi

        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi

        root = Atspi.get_desktop(0)
        out = []
        for i in range(root.get_child_count()):
            app = root.get_child_at_index(i)
            if not app or app.get_process_id() != desktop.game.pid:
                continue
            for j in range(app.get_child_count()):
                w = app.get_child_at_index(j)
                states = w.get_state_set()
                flags = [n for n, s in (("showing", Atspi.StateType.SHOWING),
                                        ("active", Atspi.StateType.ACTIVE)) if states.contains(s)]
                out.append(f"{w.get_role_name()} {w.get_name()!r} {' '.join(flags)}")
        return "\n".join(out) or "the game is not in the AT-SPI registry"
    except Exception as e:  # a report only: never hide the failure itself
        return f"no AT-SPI tree: {e}"
