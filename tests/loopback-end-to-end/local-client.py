#!/usr/bin/env python3
"""Clients of the program's endpoint on 127.0.0.1, run as whichever account starts them.

  local-client.py ask PORT REQUEST [HOST]
                                     sends REQUEST (with \\r\\n escapes) to HOST (127.0.0.1 unless given) and
                                     prints the reply's status line, "closed" when the connection ends without one,
                                     "timeout" after 120 s (a hang: a busy machine answers well before)
  local-client.py hold PORT N SECS [UNTIL]
                                     opens N connections one after another (so that none waits for the server's
                                     queue), prints "holding", then each sends one byte of a request head a second for
                                     SECS, and on until the file UNTIL exists when given; prints "ended N" each time
                                     the server has ended N in all, goes on until the server has ended them all or for
                                     120 s more at most, and prints "open=... closed=..." (closed: ended by the server)
  local-client.py post PORT KEY FORM SIGNATURE NAME CONNECTION
                                     posts a random body of 1 MiB as NAME for CONNECTION, signed with the shared
                                     KEY in its header fields (FORM "header") or chunked in two pieces with the
                                     signature in the trailer (FORM "chunked"); SIGNATURE "wrong" signs a body with
                                     its last byte changed; prints the reply's body
  local-client.py trickle PORT N STOP
                                     keeps N connections sending a request head a byte a second, each made again
                                     when the server ends it, until the file STOP exists; prints "trickling" once all
                                     are made
  local-client.py bodies PORT N STOP
                                     keeps N unsigned chunked uploads sending their bodies 32 KiB a second (above the
                                     rate the endpoint asks of a body), each made again when the server ends it,
                                     until the file STOP exists; prints "trickling" once all are made and, at the
                                     end, "ended=N" (made again N times)
  local-client.py handoff PORT DELAY listens on PORT in the program's place, answers /status and /connections, and
                                     lets go of the port DELAY milliseconds after the connections were asked for
  local-client.py serve PORT STOP [HOST]
                                     listens on PORT of HOST (127.0.0.1 unless given) in the program's place (once
                                     it is free), prints "listening", then
                                     for each connection the bytes it received; answers every request with a list of
                                     one connection; ends once the file STOP exists
"""
import base64
import hashlib
import os
import select
import socket
import sys
import time


def read_until(connection, marker, received):
    """Adds what arrives to the bytearray received, which keeps what came before a time-out or a reset."""
    while marker not in received:
        piece = connection.recv(65536)
        if not piece:
            break
        received += piece


def ask(port, request, host="127.0.0.1"):
    with socket.create_connection((host, port), timeout=120) as connection:
        connection.sendall(request.encode().decode("unicode_escape").encode("latin-1"))
        reply = bytearray()
        try:
            read_until(connection, b"\r\n", reply)
        except socket.timeout:
            return "timeout"
        except ConnectionResetError:
            pass
    return reply.split(b"\r\n")[0].decode("latin-1") if b"\r\n" in reply else "closed"


def hold(port, count, seconds, until=None):
    connections = []
    for _ in range(count):
        connection = socket.socket()
        connection.setblocking(False)
        connection.connect_ex(("127.0.0.1", port))
        # Its handshake done (or failed) before the next starts: connections beyond the server's queue would wait
        # for the kernel's next try, seconds later.
        select.select([], [connection], [], 30)
        connections.append(connection)
    print("holding", flush=True)
    open_ones = set(range(count))
    ended = 0
    head = b"GET /status HTTP/1.1\r\nX-Slow: "
    # Connections the server had no time to take yet wait in the kernel; on a busy machine they are taken late.
    held = time.monotonic() + seconds
    end = None
    sent = 0
    while True:
        now = time.monotonic()
        if end is None and now >= held and (until is None or os.path.exists(until)):
            end = now + 120
        if end is not None and (not open_ones or now >= end):
            break
        for index in list(open_ones):
            connection = connections[index]
            try:
                if connection.recv(4096) == b"":
                    open_ones.discard(index)
                    continue
            except BlockingIOError:
                pass
            except OSError:
                open_ones.discard(index)
                continue
            try:
                connection.send(head[sent:sent + 1] if sent < len(head) else b"x")
            except BlockingIOError:
                pass
            except OSError:
                open_ones.discard(index)
        sent += 1
        if count - len(open_ones) != ended:
            ended = count - len(open_ones)
            print(f"ended {ended}", flush=True)
        time.sleep(1)
    print(f"open={len(open_ones)} closed={count - len(open_ones)}")


def post(port, key, form, signature, name, connection):
    body = os.urandom(1 << 20)
    stamp = "%.6f" % (time.time() - 978307200)
    signed = body if signature == "right" else body[:-1] + bytes([body[-1] ^ 1])
    digest = base64.b64encode(hashlib.sha512(signed + (name + connection + stamp + key).encode()).digest())
    head = (f"POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Ferrywing-Filename: {name}\r\n"
            f"X-Ferrywing-Connection: {connection}\r\nX-Ferrywing-Timestamp: {stamp}\r\n").encode()
    if form == "header":
        request = head + b"X-Ferrywing-Signature: %s\r\nContent-Length: %d\r\n\r\n%s" % (digest, len(body), body)
    else:
        chunks = b"".join(b"%x\r\n%s\r\n" % (len(piece), piece) for piece in (body[:300000], body[300000:]))
        request = (head + b"Transfer-Encoding: chunked\r\nTrailer: X-Ferrywing-Signature\r\n\r\n" + chunks
                   + b"0\r\nX-Ferrywing-Signature: %s\r\n\r\n" % digest)
    with socket.create_connection(("127.0.0.1", port), timeout=120) as connection_:
        connection_.sendall(request)
        reply = b""
        while True:
            piece = connection_.recv(65536)
            if not piece:
                break
            reply += piece
    print(reply.split(b"\r\n\r\n", 1)[-1].decode())


def json_reply(body):
    return b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: %d\r\n\r\n%s" % (
        len(body), body)


FAKE_CONNECTIONS = b'[{"name":"Fake","key":"FAKE","active":true}]'


def bind_when_free(port, host="127.0.0.1"):
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    while True:
        try:
            return socket.create_server((host, port), family=family)
        except OSError:
            time.sleep(0.001)


def handoff(port, delay_ms):
    with socket.create_server(("127.0.0.1", port)) as server:
        print("listening", flush=True)
        while True:
            connection, _ = server.accept()
            with connection:
                received = bytearray()
                read_until(connection, b"\r\n\r\n", received)
                listed = received.startswith(b"GET /connections")
                connection.sendall(json_reply(FAKE_CONNECTIONS if listed else b'{"version":"fake"}'))
            if listed:
                time.sleep(delay_ms / 1000)
                return


def trickle(port, count, stop):
    head = b"GET /status HTTP/1.1\r\nX-Slow: "

    def made():
        connection = socket.socket()
        connection.setblocking(False)
        connection.connect_ex(("127.0.0.1", port))
        return [connection, 0]

    connections = [made() for _ in range(count)]
    print("trickling", flush=True)
    while not os.path.exists(stop):
        for index, (connection, sent) in enumerate(connections):
            try:
                connection.send(head[sent:sent + 1] if sent < len(head) else b"x")
                connections[index][1] += 1
            except BlockingIOError:
                pass
            except OSError:
                connection.close()
                connections[index] = made()
        time.sleep(1)


def bodies(port, count, stop):
    piece = b"%x\r\n%s\r\n" % (4096, b"x" * 4096)

    def made(index):
        connection = socket.socket()
        connection.setblocking(False)
        connection.connect_ex(("127.0.0.1", port))
        stamp = "%.6f" % (time.time() - 978307200)
        head = (f"POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Ferrywing-Filename: trickle-{index}.bin\r\n"
                f"X-Ferrywing-Connection: \r\nX-Ferrywing-Timestamp: {stamp}\r\nTransfer-Encoding: chunked\r\n"
                "Trailer: X-Ferrywing-Signature\r\n\r\n").encode()
        return [connection, head]

    def ended_by_server(connection):
        try:
            return connection.recv(4096) == b""
        except BlockingIOError:
            return False
        except OSError:
            return True

    uploads = [made(index) for index in range(count)]
    print("trickling", flush=True)
    ended = 0
    while not os.path.exists(stop):
        for index, (connection, pending) in enumerate(uploads):
            try:
                if ended_by_server(connection):
                    raise ConnectionResetError
                # A piece a round, eight a second; what the socket's buffer cannot take yet goes in the next round.
                pending = pending or piece
                uploads[index][1] = pending[connection.send(pending):]
            except BlockingIOError:
                pass
            except OSError:
                connection.close()
                uploads[index] = made(index)
                ended += 1
        time.sleep(0.125)
    print(f"ended={ended}")


def serve(port, stop, host="127.0.0.1"):
    reply = json_reply(FAKE_CONNECTIONS)
    with bind_when_free(port, host) as server:
        server.settimeout(0.2)
        print("listening", flush=True)
        while not os.path.exists(stop):
            try:
                connection, _ = server.accept()
            except socket.timeout:
                continue
            with connection:
                connection.settimeout(2)
                received = bytearray()
                try:
                    read_until(connection, b"\r\n\r\n", received)
                    connection.sendall(reply)
                except OSError:
                    pass
                print(f"received {len(received)} bytes: {bytes(received[:40])!r}", flush=True)


if __name__ == "__main__":
    if sys.argv[1] == "ask":
        print(ask(int(sys.argv[2]), sys.argv[3], *sys.argv[4:5]))
    elif sys.argv[1] == "post":
        post(int(sys.argv[2]), *sys.argv[3:8])
    elif sys.argv[1] == "handoff":
        handoff(int(sys.argv[2]), int(sys.argv[3]))
    elif sys.argv[1] == "bodies":
        bodies(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
    elif sys.argv[1] == "trickle":
        trickle(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
    elif sys.argv[1] == "serve":
        serve(int(sys.argv[2]), *sys.argv[3:5])
    else:
        hold(int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), *sys.argv[5:6])
