"""A private X display for the host tests, and what the tests do with windows.

Xvfb is started here with -displayfd, so the tests need no display of their
own and never touch one that exists. Windows are closed the way a window
manager's close box does it, with a WM_DELETE_WINDOW message.
"""

import ctypes
import ctypes.util
import os
import subprocess
import time


class Display:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
             "-screen", "0", "1280x1024x24", "+extension", "GLX"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)

    def env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        # Software rendering under Xvfb paints nothing in compositing mode.
        env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
        env.update(extra)
        return env

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True,
                              check=check)

    def windows(self, pid=None, name=None):
        """Mapped top-level windows, by process and/or exact title."""
        args = ["xdotool", "search", "--all", "--onlyvisible"]
        if pid is not None:
            args += ["--pid", str(pid)]
        if name is not None:
            args += ["--name", "^" + name + "$"]
        elif pid is not None:
            args += ["--name", "."]
        out = self.run(*args, check=False).stdout.split()
        return [int(w) for w in out]

    def wait_window(self, pid=None, name=None, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.windows(pid, name)
            if found:
                return found[0]
            time.sleep(0.1)
        return None

    def title(self, window):
        return self.run("xdotool", "getwindowname", str(window)).stdout.strip()

    def size(self, window):
        info = self.run("xwininfo", "-id", str(window)).stdout
        fields = dict(line.strip().split(": ", 1) for line in info.splitlines()
                      if ": " in line)
        return int(fields["Width"]), int(fields["Height"])

    def colours(self, window):
        """The number of distinct colours in a screenshot of the window."""
        shot = subprocess.run(["import", "-window", str(window), "png:-"], env=self.env(),
                              capture_output=True, check=True).stdout
        count = subprocess.run(["convert", "png:-", "-format", "%k", "info:"], input=shot,
                               capture_output=True, check=True).stdout
        return int(count.strip())

    def close_window(self, window):
        """Sends WM_DELETE_WINDOW, as the close box of a window manager does."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.name.encode())
        if not display:
            raise RuntimeError("cannot open " + self.name)
        protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        delete = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                        ("pad", ctypes.c_long * 12)]

        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = protocols
        event.format = 32
        event.data[0] = delete
        event.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)

    def screenshot(self, window):
        """The window's pixels as the X server holds them, as PNG."""
        return subprocess.run(["import", "-window", str(window), "png:-"], env=self.env(),
                              capture_output=True, check=True).stdout


class Pixels:
    """A screenshot read into 8-bit RGB, for looking up single pixels."""

    def __init__(self, png):
        size = subprocess.run(["identify", "-format", "%w %h", "png:-"], input=png,
                              capture_output=True, check=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.rgb = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=png,
                                  capture_output=True, check=True).stdout

    def at(self, x, y):
        x = min(max(int(x), 0), self.width - 1)
        y = min(max(int(y), 0), self.height - 1)
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])
