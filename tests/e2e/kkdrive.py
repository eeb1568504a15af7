"""Drives the built Kostkladde app as a person does, for the end-to-end tests.

One `Session` per test process: its own X server (Xvfb on a free display), its own session
bus and accessibility bus. Each test starts the app binary in it with a fresh data directory
and a fixed clock (`App`), finds controls by their German accessible name and role through
AT-SPI, presses them with the pointer through the X server (XTEST, by xdotool) and waits for
the screen to change by polling the accessibility tree against a deadline.

Run under /usr/bin/python3: Debian's pyatspi lives in its dist-packages. The app binary is
named by the environment variable KK_APP.
"""

import ctypes
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")

# The moment the app takes as "now"; the fixtures hold entries of this day (2024-03-05).
NOW = "2024-03-05T12:00:00"

# How long a wait may take before a test fails. Generous: a busy machine slows the app
# start (QML compilation) and the accessibility answers of a newly shown page by many seconds
# when the tests run beside the fuzzers; the waits end as soon as the state is there.
TIMEOUT = 40.0
POLL = 0.05
# How long an object stays in one place before it is pressed: longer than the last frames of a
# page's slide-in, during which its StackView takes no taps.
STEADY = 0.3

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36


def _die_with_parent():
    # Runs in the child before exec: a test process that is killed (a CTest timeout) takes
    # its servers and the app with it.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


class WaitTimeout(AssertionError):
    pass


def wait_until(probe, what, timeout=TIMEOUT):
    """Calls `probe` until it returns a true value and returns that value; fails with `what`
    when the deadline passes first. Errors of the accessibility bus while the tree changes
    (an object gone between two calls) count as "not yet"."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # noqa: BLE001 - a vanished object is an ordinary state
            if isinstance(error, (WaitTimeout, KeyboardInterrupt)):
                raise
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise WaitTimeout(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(POLL)


def _read_line(fd):
    data = b""
    while not data.endswith(b"\n"):
        chunk = os.read(fd, 64)
        if not chunk:
            break
        data += chunk
    return data.decode().strip()


def _children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def _stop(process, grace=3.0):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Session:
    """An X server, a session bus and the accessibility bus, private to this process.

    This process becomes a subreaper, so that daemons the buses start (the accessibility
    bus's own dbus-daemon, the registry) come back to it when their parents end; close()
    stops the processes it started and then any such leftover descendant."""

    def __init__(self):
        self.processes = []
        self.env = None
        # The apps' data directories, removed by close() whatever the tests left.
        self.directory = tempfile.mkdtemp(prefix="kk-e2e-")
        _libc.prctl(_PR_SET_CHILD_SUBREAPER, 1)
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, preexec_fn=_die_with_parent, **kwargs)
        self.processes.append(process)
        return process

    def _start(self):
        # Xvfb picks a free display itself and writes its number to the given descriptor.
        read_end, write_end = os.pipe()
        try:
            self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                         "-nolisten", "tcp", "-noreset"],
                        pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            display = _read_line(read_end)
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        if not display.isdigit():
            raise RuntimeError("Xvfb did not report a display")

        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                           "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not report its address")

        env = dict(os.environ)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY",
                     "XAUTHORITY", "SESSION_MANAGER"):
            env.pop(name, None)
        env["DISPLAY"] = ":" + display
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env = env
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        # pyatspi connects to the accessibility bus of the session bus it finds in this
        # process's environment, once, at import.
        os.environ["DISPLAY"] = env["DISPLAY"]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        wait_until(self._a11y_bus_ready, "the accessibility bus")
        global pyatspi, Atspi
        with warnings.catch_warnings():
            # PyGObject's importer is older than the import system's current protocol.
            warnings.simplefilter("ignore", ImportWarning)
            import pyatspi  # noqa: F401
            from gi.repository import Atspi  # noqa: F401
        self.desktop = pyatspi.Registry.getDesktop(0)

    def _a11y_bus_ready(self):
        reply = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True, text=True)
        return reply.returncode == 0 and "unix:" in reply.stdout

    def xdotool(self, *args, check=True):
        """Runs xdotool on this display and returns what it printed."""
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True).stdout

    def stacking(self):
        """The ids of the mapped top-level windows, from the bottom one to the top one."""
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, check=True,
                              capture_output=True, text=True).stdout
        ids = [str(int(line.split()[0], 16)) for line in tree.splitlines()
               if line.strip().startswith("0x")]
        mapped = set(self.xdotool("search", "--onlyvisible", "--name", "", check=False).split())
        # xwininfo lists the top-most child first.
        return [window for window in reversed(ids) if window in mapped]

    def close(self):
        for process in reversed(self.processes):
            _stop(process)
        self.processes = []
        # Leftovers adopted by this subreaper: ask them to end, then make them, and reap.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for pid in _children_of(os.getpid()):
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                try:
                    pid, _ = os.waitpid(-1, os.WNOHANG)
                except ChildProcessError:
                    break  # none left
                if pid == 0:
                    time.sleep(0.02)
        shutil.rmtree(self.directory, ignore_errors=True)


def text_of(accessible):
    """The text an editable text object holds."""
    accessible.clear_cache()
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def _showing(accessible):
    states = accessible.get_state_set()
    return states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)


def _walk(accessible, visible_only=False):
    """The object and its descendants in tree order; with `visible_only`, the subtrees of
    invisible objects (the other tabs' screens) are left out: nothing in them shows."""
    yield accessible
    if visible_only and accessible.get_role() != Atspi.Role.APPLICATION and \
            not accessible.get_state_set().contains(Atspi.StateType.VISIBLE):
        return
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        if child is not None:
            yield from _walk(child, visible_only)


class Extents:
    def __init__(self, rect):
        self.x, self.y, self.width, self.height = rect.x, rect.y, rect.width, rect.height

    @property
    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def __repr__(self):
        return f"({self.x}, {self.y}, {self.width}×{self.height})"


def _what(name, role, description=None):
    text = role or "object"
    if name is not None:
        text += f" “{name}”"
    if description is not None:
        text += f" saying “{description}”"
    return text


def has_state(accessible, name):
    """Whether the object has this AT-SPI state, by its nick ("checked", "focused", …)."""
    accessible.clear_cache()
    return any(state.value_nick == name for state in accessible.get_state_set().get_states())


def extents(accessible):
    return Extents(accessible.get_extents(Atspi.CoordType.SCREEN))


class App:
    """The app binary running in a session, with its own data directory and clock."""

    def __init__(self, session, diary=None, now=NOW, prepare=None):
        self.session = session
        self.home = tempfile.mkdtemp(prefix="app-", dir=session.directory)
        self.data_home = os.path.join(self.home, "data")
        self.diary_file = os.path.join(self.data_home, "Kostkladde", "Diary.json")
        if diary is not None:
            os.makedirs(os.path.dirname(self.diary_file), mode=0o700)
            shutil.copyfile(os.path.join(DATA, diary), self.diary_file)
            os.chmod(self.diary_file, 0o600)
        if prepare is not None:  # puts files in place before the first start
            prepare(self)
        self.stderr_path = os.path.join(self.home, "stderr.txt")
        binary = os.environ.get("KK_APP")
        if not binary or not os.access(binary, os.X_OK):
            raise RuntimeError("KK_APP must name the built kostkladde binary")

        env = dict(session.env)
        env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_RUNTIME_DIR": self.home,
            "KK_NOW": now,
            "TZ": "Europe/Berlin",  # KK_NOW is local time; the day it names depends on the zone
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        for name in ("QT_QUICK_BACKEND", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                     "KK_QUIT_AFTER_FIRST_FRAME"):
            env.pop(name, None)
        # The app runs in its own home folder: a relative path names the caller's file.
        self.binary = os.path.abspath(binary)
        self.env = env
        self._launch()

    def _launch(self):
        with open(self.stderr_path, "wb") as stderr:
            # As ./scripts/run starts it: no arguments.
            self.process = subprocess.Popen([self.binary], env=self.env, cwd=self.home,
                                            stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=stderr,
                                            preexec_fn=_die_with_parent)
        try:
            self.root = wait_until(self._find_application, "the app on the accessibility bus")
            # The window is up once its tab bar shows, and it takes the pointer once the X
            # server has mapped it.
            self.tab("Mein Tag")
            wait_until(self.windows, "the app's window on the X server")
        except BaseException:
            self.remove()
            raise

    def _find_application(self):
        if self.process.poll() is not None:
            raise AssertionError(f"the app ended with status {self.process.returncode}: "
                                 f"{self.stderr()}")
        desktop = self.session.desktop
        desktop.clear_cache()
        for index in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(index)
            if application is not None and application.get_process_id() == self.process.pid:
                return application
        return None

    # -- Reading the screen ---------------------------------------------------------------

    def all(self, name=None, role=None, description=None, showing=True, within=None):
        """Every object of the app (or of the subtree `within`), in tree order, with this
        name, role name (AT-SPI's, for example "push button", "label", "page tab") and
        description, now; None matches anything."""
        if self.process.poll() is not None:
            raise AssertionError(f"the app ended with status {self.process.returncode}: "
                                 f"{self.stderr()}")
        # Fresh values on every pass: the cache of the AT-SPI client does not follow
        # every change of the app.
        self.root.clear_cache()
        found = []
        for accessible in _walk(within or self.root, visible_only=showing):
            if role is not None and accessible.get_role_name() != role:
                continue
            if name is not None and accessible.get_name() != name:
                continue
            if description is not None and accessible.get_description() != description:
                continue
            if showing and not _showing(accessible):
                continue
            found.append(accessible)
        return found

    def wait_until(self, probe, what, timeout=TIMEOUT):
        """wait_until() that shows what was on screen when the wait fails."""
        try:
            return wait_until(probe, what, timeout)
        except WaitTimeout as failure:
            try:
                screen = self.dump(showing_only=True)
            except Exception as error:  # noqa: BLE001 - the app may be gone
                screen = f"(no accessibility tree: {error})"
            raise WaitTimeout(f"{failure}\nShowing:\n{screen}") from None

    def find(self, name, role=None, description=None, within=None, timeout=TIMEOUT):
        """The first showing object with this name, role and description; waits for it."""
        return self.wait_until(
            lambda: next(iter(self.all(name, role, description, within=within)), None),
            _what(name, role, description), timeout)

    def wait_gone(self, name, role=None, timeout=TIMEOUT):
        """Waits until no object with this name and role shows."""
        self.wait_until(lambda: not self.all(name, role), _what(name, role) + " to go",
                        timeout)

    def tab(self, name):
        """The tab button of the tab bar with this title (a tab's page has the same name and
        role)."""
        return self.wait_until(
            lambda: next((tab for tab in self.all(name, "page tab")
                          if tab.get_parent().get_role_name() == "page tab list"), None),
            f"the tab button “{name}”")

    def next_to(self, anchor, offset):
        """The object `offset` places after (negative: before) `anchor` among its siblings,
        for a text known only by the caption beside it."""
        parent = anchor.get_parent()
        parent.clear_cache()
        return parent.get_child_at_index(anchor.get_index_in_parent() + offset)

    def beside(self, name, role, anchor):
        """The showing object with this name and role in the same screen row as `anchor`
        (an accessible object), as a person finds the tick of one entry."""
        def within_band(box, band):
            middle = box.y + box.height // 2
            return band.y <= middle <= band.y + band.height

        def probe():
            row = extents(anchor)
            return next((candidate for candidate in self.all(name, role)
                         if within_band(extents(candidate), row)
                         or within_band(row, extents(candidate))), None)
        return self.wait_until(probe, f"{role} “{name}” beside “{anchor.get_name()}”")

    def names(self, role=None):
        return [accessible.get_name() for accessible in self.all(role=role)]

    def dump(self, showing_only=False):
        """The tree as text (role, name, place on screen), for a failing test's message and
        for finding names."""
        self.root.clear_cache()
        lines = []

        def visit(accessible, depth):
            showing = _showing(accessible)
            if showing_only and not showing and depth > 0:
                return
            lines.append(f"{'  ' * depth}{accessible.get_role_name()} "
                         f"“{accessible.get_name()}” {extents(accessible)}"
                         + ("" if showing else " (hidden)"))
            for index in range(accessible.get_child_count()):
                child = accessible.get_child_at_index(index)
                if child is not None:
                    visit(child, depth + 1)
        visit(self.root, 0)
        return "\n".join(lines)

    # -- Acting through the X server ------------------------------------------------------

    def sliding(self):
        """Whether a stack shows two of its pages at once: a page is being pushed or popped.
        The new page is on the accessibility bus from the start of the push, but the stack
        takes no tap while its pages slide (as a finger on a moving page finds nothing to
        press); the page beneath stops showing once the slide is over."""
        self.root.clear_cache()
        for accessible in _walk(self.root, visible_only=True):
            if accessible.get_role_name() == "page tab list":  # the tab bar's buttons
                continue
            pages = 0
            for index in range(accessible.get_child_count()):
                child = accessible.get_child_at_index(index)
                if child is not None and child.get_role_name() == "page tab" and _showing(child):
                    pages += 1
            if pages > 1:
                return True
        return False

    def click(self, accessible):
        """A pointer press and release at the centre of the object on screen, once no page
        slides and the object has stayed in one place inside the window: a page that slides in
        (a pushed page, a sheet) takes no taps before it is in place, and an animator reports
        its start place until it ends."""
        self.wait_until(lambda: not self.sliding(), "the pages to stop sliding")
        window = extents(self.find("Kostkladde", "frame"))
        since = {}

        def placed():
            box = extents(accessible)
            x, y = box.centre
            inside = (box.width > 0 and box.height > 0
                      and window.x <= x < window.x + window.width
                      and window.y <= y < window.y + window.height)
            place = (box.x, box.y, box.width, box.height)
            now = time.monotonic()
            if since.get("place") != place:
                since.update(place=place, time=now)
            steady = now - since["time"] >= STEADY
            return box if inside and steady else None
        box = self.wait_until(placed, f"“{accessible.get_name()}” to have a steady place on "
                              "screen")
        x, y = box.centre
        # The server handles the move before the press (one client's requests stay in
        # order); "mousemove --sync" would wait in vain when the pointer is already there.
        self.session.xdotool("mousemove", x, y, "click", "1")

    def press(self, name, role="push button"):
        self.click(self.find(name, role))

    def choose(self, picker, choice):
        """Opens the list picker `picker` (its list pushed as a page) and taps `choice`."""
        self.press(picker, "list item")
        self.click(self.find(choice, "list item"))
        self.wait_gone(choice, "list item")

    def open_backup(self, file_name):
        """Picks `file_name` in the folder that "Daten laden" on the profile tab shows."""
        self.click(self.tab("Profil"))
        self.click(self.scroll_to("Daten laden", "push button"))
        dialog = self.find("Daten laden", "dialog")
        self.click(self.find(file_name, "label", within=dialog))
        self.click(self.find("Öffnen", "push button", within=dialog))

    def dismiss_alert(self, message=None):
        """Closes the app's alert with "OK", once it shows `message` (any text without one)."""
        alert = self.find("Kostkladde", "dialog")
        if message is not None:
            self.find("Kostkladde", description=message, within=alert)
        self.click(self.find("OK", "push button", within=alert))
        self.wait_gone("Kostkladde", "dialog")

    def drag(self, accessible, dx, steps=12):
        """Presses on the object, moves the pointer by `dx` pixels in small steps and lets
        go, as a finger swipes a row."""
        x, y = extents(accessible).centre
        args = ["mousemove", x, y, "mousedown", "1"]
        # A finger's pace: the steps spread over a quarter of a second.
        for step in range(1, steps + 1):
            args += ["sleep", "0.02", "mousemove", x + dx * step // steps, y]
        args += ["mouseup", "1"]
        self.session.xdotool(*args)

    def key(self, keysym):
        self.session.xdotool("key", "--clearmodifiers", keysym)

    def scroll_to(self, name, role=None, over=None, timeout=TIMEOUT):
        """Turns the mouse wheel over `over` (an accessible object; the window's middle without
        one), a notch at a time, until an object with this name and role shows wholly inside
        the window; returns it."""
        window = extents(self.find("Kostkladde", "frame"))
        x, y = extents(over).centre if over is not None else window.centre
        # The tab bar covers the foot of the window: a control behind it cannot be pressed.
        tab_bars = self.all(role="page tab list")
        bottom = min([window.y + window.height] + [extents(bar).y for bar in tab_bars])

        def probe():
            for candidate in self.all(name, role):
                box = extents(candidate)
                if box.height > 0 and box.y >= window.y and box.y + box.height <= bottom:
                    return candidate
            self.session.xdotool("mousemove", x, y, "click", "5")
            return None
        return self.wait_until(probe, _what(name, role) + " after scrolling", timeout)

    def type_into(self, field, text):
        """Clicks into a text field, selects what it holds and types `text` over it, key by
        key, as a person does; waits until the field shows the text."""
        self.click(field)
        self.wait_until(lambda: field.get_state_set().contains(pyatspi.STATE_FOCUSED),
                        f"the field “{field.get_name()}” to take the focus")
        self.type_over(field, text)

    def type_over(self, field, text):
        """Selects what the focused text field holds and types `text` over it, key by key;
        waits until the field shows the text."""
        self.key("ctrl+a")
        self.session.xdotool("type", "--delay", "40", "--", text)
        self.wait_until(lambda: text_of(field) == text,
                        f"the field “{field.get_name()}” to read “{text}”")

    def start_again(self, timeout=TIMEOUT):
        """Starts the binary a second time on the same data, as a person does who opens the
        app again while it runs; returns that start's exit status and standard error once it
        ended."""
        second = subprocess.run([self.binary], env=self.env, cwd=self.home,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, timeout=timeout,
                                preexec_fn=_die_with_parent)
        return second.returncode, second.stderr.decode(errors="replace")

    def windows(self):
        """The ids of the app's mapped windows on the X server."""
        return self.session.xdotool("search", "--onlyvisible", "--pid", self.process.pid,
                                    check=False).split()

    # -- The app's output and files -------------------------------------------------------

    def stderr(self):
        with open(self.stderr_path, "rb") as stream:
            return stream.read().decode(errors="replace")

    def diary(self):
        with open(self.diary_file, "rb") as stream:
            return json.load(stream)

    def wait_for_diary(self, check, what):
        """Waits until the diary file on disk reads and `check(document)` is true."""
        def probe():
            try:
                return check(self.diary())
            except (OSError, ValueError):
                return False
        return self.wait_until(probe, what)

    def stop(self):
        """Ends the app; its files stay until remove()."""
        _stop(self.process)

    def restart(self):
        """Ends the app and starts it again on the same data, as a person reopens it."""
        self.stop()
        self._launch()

    def remove(self):
        self.stop()
        shutil.rmtree(self.home, ignore_errors=True)


_session = None


def session():
    """The session of this test process, started at first use."""
    global _session
    if _session is None:
        _session = Session()
    return _session


def close_session():
    global _session
    if _session is not None:
        _session.close()
        _session = None


class AppTestCase(unittest.TestCase):
    """A test case whose tests each start the app; the X server and buses are shared by the
    tests of one process and stopped when they are done."""

    @classmethod
    def setUpClass(cls):
        session()

    def start(self, diary=None, now=NOW, prepare=None):
        app = App(session(), diary=diary, now=now, prepare=prepare)
        self.addCleanup(app.remove)
        self.app = app
        return app

    def fixture_bytes(self, name):
        with open(os.path.join(DATA, name), "rb") as stream:
            return stream.read()


def _interrupted(signum, frame):
    raise KeyboardInterrupt(f"signal {signum}")


def main():
    # Whatever happens, the servers go: normal end, failure, Ctrl-C or SIGTERM from CTest.
    signal.signal(signal.SIGTERM, _interrupted)
    try:
        unittest.main(verbosity=2)
    finally:
        close_session()
