"""A minimal WebDriver client over the plain JSON protocol, for
WebKitWebDriver driving the program's automation build."""

import json
import socket
import subprocess
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    def __init__(self, env):
        self.port = free_port()
        self.process = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = f"http://127.0.0.1:{self.port}"
        deadline = time.monotonic() + 20
        while True:
            try:
                self.request("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)

    def request(self, method, path, body=None, timeout=120):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            payload = json.loads(error.read() or b"{}").get("value", {})
            raise RuntimeError(f"{method} {path}: {payload}") from None

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def start_session(driver, binary, attempts=3, timeout=60):
    """A session of `binary`. Rarely, a start right after the previous window
    closed never answers the driver; that start is ended and begun again."""
    for attempt in range(attempts):
        try:
            return Session(driver, binary, timeout=timeout)
        except (OSError, RuntimeError):
            if attempt == attempts - 1:
                raise
            subprocess.run(["pkill", "-f", binary], check=False)
            time.sleep(2)


class Session:
    def __init__(self, driver, binary, timeout=120):
        self.driver = driver
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary}}}}
        value = driver.request("POST", "/session", caps, timeout=timeout)
        self.id = value["sessionId"]

    def call(self, method, path, body=None):
        return self.driver.request(method, f"/session/{self.id}{path}", body)

    def script(self, source, *args):
        return self.call("POST", "/execute/sync", {"script": source, "args": list(args)})

    def async_script(self, source, *args):
        """`source` ends by calling arguments[arguments.length - 1] with the result."""
        return self.call("POST", "/execute/async", {"script": source, "args": list(args)})

    def navigate(self, url):
        self.call("POST", "/url", {"url": url})

    def wait_for(self, source, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.script(source)
            if value:
                return value
            time.sleep(0.2)
        return None

    def close_window(self):
        try:
            self.call("DELETE", "/window")
        except RuntimeError:
            pass

    def end(self):
        try:
            self.call("DELETE", "")
        except RuntimeError:
            pass
