"""Stands in for WebKitWebDriver in the lifetime tests: it starts a program
of its own and waits. Once the program is up it prints the two process ids
as JSON. With --stubborn the program ignores SIGTERM, as a stuck one would,
so that only SIGKILL ends it.
"""

import json
import os
import subprocess
import sys
import time

PROGRAM = "import signal, time\n{}print(flush=True)\ntime.sleep(600)\n"
IGNORE_TERM = "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"


def main():
    code = PROGRAM.format(IGNORE_TERM if "--stubborn" in sys.argv else "")
    program = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE)
    program.stdout.readline()  # its handlers are in place
    print(json.dumps({"driver": os.getpid(), "program": program.pid}), flush=True)
    time.sleep(600)


if __name__ == "__main__":
    main()
