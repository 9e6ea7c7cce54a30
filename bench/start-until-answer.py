#!/usr/bin/env python3
"""Starts the command, polls the endpoint's port every millisecond and prints the seconds until it answered, the
count of shared libraries the process has mapped at that moment and its peak resident memory in MB by then; then
ends it.
   start-until-answer.py PORT COMMAND..."""
import signal
import socket
import subprocess
import sys
import time

port, command = int(sys.argv[1]), sys.argv[2:]
start = time.monotonic()
process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
while True:
    try:
        with socket.create_connection(("127.0.0.1", port)) as connection:
            connection.sendall(b"GET /status HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")
            if connection.recv(64).startswith(b"HTTP/1.1 200"):
                break
    except OSError:
        pass
    if process.poll() is not None:
        sys.exit(f"{command[0]} ended with {process.returncode} before it answered")
    time.sleep(0.001)
elapsed = time.monotonic() - start
with open(f"/proc/{process.pid}/maps") as maps:
    libraries = {line.split()[-1] for line in maps if ".so" in line.rsplit("/", 1)[-1]}
with open(f"/proc/{process.pid}/status") as status:
    peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM"))
process.send_signal(signal.SIGTERM)
process.wait()
print(f"{elapsed:.4f} {len(libraries)} {peak / 1024:.1f}")
