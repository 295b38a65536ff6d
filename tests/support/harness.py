"""What the Python harnesses share: the failure they report, children that
die with the script, a private Xvfb, and stopping what they started."""

import ctypes
import os
import signal
import subprocess


class Failure(Exception):
    pass


def die_with_parent():
    """For a child: killed when this script dies, on a time-out too."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def read_display_number(fd):
    """Xvfb writes its display number and the newline in two writes: a pipe
    closed after the first makes the second end the server by SIGPIPE."""
    got = b""
    while not got.endswith(b"\n"):
        chunk = os.read(fd, 64)
        if not chunk:
            break
        got += chunk
    return got.decode().strip()


def start_xvfb():
    """A private Xvfb on a display number it picks itself, so that runs side by
    side never race for one; DISPLAY is set to it."""
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write,), stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
    os.close(write)
    number = read_display_number(read)
    os.close(read)
    if not number:
        stop(server)
        raise Failure("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number
    return server


def stop(*processes, grace=5):
    """Each process still running asked to end, and killed after grace seconds."""
    for p in processes:
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(grace)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def play_out(start, play, report):
    """A run's exit status: start() makes what it is played on (it has close()),
    play(it) plays it, and a Failure is said with report(it) once it is made.
    It is closed either way."""
    it = None
    try:
        it = start()
        play(it)
        return 0
    except Failure as e:
        print(f"FAILED: {e}")
        if it:
            report(it)
        return 1
    finally:
        if it:
            it.close()
