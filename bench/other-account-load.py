#!/usr/bin/env python3
"""What another account on the machine can do to the user's endpoint, run as that account:

  other-account-load.py HELD PORT FLOODERS
      holds HELD loopback connections between sockets of its own (both ends in its processes, a few thousand to a
      process, within the limit of open files), prints "holding", then FLOODERS processes connect to 127.0.0.1:PORT
      again and again until it is ended.
"""
import os
import resource
import signal
import socket
import sys


def hold(count):
    server = socket.create_server(("127.0.0.2", 0), backlog=4096)
    held = [server]
    for _ in range(count):
        held.append(socket.create_connection(server.getsockname()))
        held.append(server.accept()[0])
    return held


def flood(port):
    while True:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=5) as connection:
                connection.recv(1)
        except OSError:
            pass


def child(work):
    pid = os.fork()
    if pid == 0:
        signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGTERM, signal.SIGINT})
        work()
        os._exit(0)
    return pid


def hold_and_wait(count, ready):
    kept = hold(count)
    os.write(ready, b"x")
    signal.pause()
    del kept


if __name__ == "__main__":
    held, port, flooders = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    # Held for sigwait below; each child takes them again.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    share = max(1, (hard - 64) // 2)
    ready_read, ready_write = os.pipe()
    children = []
    for start in range(0, held, share):
        children.append(child(lambda n=min(share, held - start): hold_and_wait(n, ready_write)))
    for _ in children:
        os.read(ready_read, 1)
    children += [child(lambda: flood(port)) for _ in range(flooders)]
    print("holding", flush=True)
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
    for pid in children:
        os.kill(pid, signal.SIGTERM)
    for pid in children:
        os.waitpid(pid, 0)
