"""A benchmark in miniature for the lifetime tests, shaped as the real ones
are: `lifetime.own()` first, a busy process, and a driver whose program is
orphaned when a `finally` ends the driver (and that program ignores
SIGTERM). It prints the ids of its processes as JSON, then reads one line:
"end" ends it normally, "fail" with an error; a signal may come instead.
The `finally` prints "finally", so that a test can tell it ran.
"""

import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench", "host"))
import lifetime  # noqa: E402


def main():
    lifetime.own(grace_s=1.0)
    spinning = lifetime.busy(1)
    driver = subprocess.Popen([sys.executable, os.path.join(HERE, "fake_driver.py"), "--stubborn"],
                              stdout=subprocess.PIPE, text=True)
    try:
        tree = json.loads(driver.stdout.readline())
        tree["busy"] = spinning[0].pid
        print(json.dumps(tree), flush=True)
        if sys.stdin.readline().strip() == "fail":
            raise RuntimeError("the benchmark failed")
    finally:
        print("finally", flush=True)
        driver.terminate()
        driver.wait()


if __name__ == "__main__":
    main()
