#!/usr/bin/env python3
"""A TCP relay on loopback between an SSH client and server that spoils one packet the server sends after the key
exchange, as a faulty line or someone on the path would. Each connection takes the spoiling named in MODE_FILE when it
starts, and prints a line with the cipher (and MAC) the server encrypts with and what was spoiled, and a line
"connection N: open" and "connection N: closed" as it begins and ends. Writes the port it listens on to PORT_FILE once
it listens.
   spoiling-relay.py TARGET_PORT MODE_FILE PORT_FILE
Spoilings, all but the last of the server's first encrypted packet:
   tag                 a byte of its body flipped, so that its tag no longer matches
   mac                 its last byte flipped: the last byte of its MAC or tag
   length+1, length-1  its length one more, one less (chacha20-poly1305, AES-GCM)
   length=N            its length N (chacha20-poly1305, AES-GCM)
   tag-in-transfer     the last byte the server sends once the client has sent a megabyte after the key exchange
   none                nothing
A length is changed by XOR: chacha20-poly1305 encrypts it with a key stream, AES-GCM sends it in the clear. The plain
length is known from the size of the packet (the length, the packet, a 16-byte tag) when the server sends it alone."""
import asyncio
import os
import sys

target_port, mode_file, port_file = int(sys.argv[1]), sys.argv[2], sys.argv[3]
KEXINIT, NEWKEYS = 20, 21
transfer_start = 1 << 20
connections = 0


class ClearStart:
    """The part of one direction sent before its NEWKEYS: the version line, then packets with their length in the
    clear."""

    def __init__(self):
        self.pending = b""
        self.received = 0
        self.parsed = 0
        self.banner_seen = False
        self.kexinit = None
        self.encrypted = False

    def feed(self, data):
        """Where the encrypted bytes start in data (its length while none are)."""
        if self.encrypted:
            return 0
        start = self.received
        self.received += len(data)
        self.pending += data
        while not self.encrypted:
            if not self.banner_seen:
                end = self.pending.find(b"\n")
                if end < 0:
                    break
                self.banner_seen = self.pending.startswith(b"SSH-")
                self.take(end + 1)
                continue
            if len(self.pending) < 6:
                break
            size = 4 + int.from_bytes(self.pending[:4], "big")
            if len(self.pending) < size:
                break
            packet_type = self.pending[5]
            if packet_type == KEXINIT:
                self.kexinit = self.pending[5:size]
            self.encrypted = packet_type == NEWKEYS
            self.take(size)
        return self.parsed - start if self.encrypted else len(data)

    def take(self, size):
        self.pending = self.pending[size:]
        self.parsed += size


def name_list(kexinit, index):
    """The index-th name-list of a KEXINIT payload (after its type and cookie)."""
    at = 17
    for _ in range(index):
        at += 4 + int.from_bytes(kexinit[at : at + 4], "big")
    size = int.from_bytes(kexinit[at : at + 4], "big")
    return kexinit[at + 4 : at + 4 + size].decode().split(",")


def agreed(client, server, index):
    """The first name of the client's index-th name-list that the server offers too."""
    offered = name_list(server.kexinit, index)
    return next((name for name in name_list(client.kexinit, index) if name in offered), "none")


AEAD = {"chacha20-poly1305@openssh.com", "aes128-gcm@openssh.com", "aes256-gcm@openssh.com"}


def server_cipher(client, server):
    """The server-to-client cipher, with its MAC unless the cipher carries its own tag."""
    cipher = agreed(client, server, 3)
    return cipher if cipher in AEAD else f"{cipher} with {agreed(client, server, 5)}"


class Connection:
    def __init__(self, number, mode):
        self.number = number
        self.mode = mode
        self.client = ClearStart()
        self.server = ClearStart()
        self.sent_encrypted = 0
        self.done = False

    def report(self, what):
        print(f"connection {self.number}: {server_cipher(self.client, self.server)}, {what}", flush=True)
        self.done = True

    def spoil(self, data, start):
        """data from the server with its encrypted bytes from start on, spoiled as the mode says."""
        data = bytearray(data)
        if self.mode == "tag-in-transfer":
            if self.sent_encrypted >= transfer_start:
                data[-1] ^= 1
                self.report(f"flipped the last of {len(data)} bytes sent during the transfer")
        elif self.mode == "tag":
            if start + 4 < len(data):
                data[start + 4] ^= 1
                self.report("flipped the first byte of the first encrypted packet's body")
        elif self.mode == "mac":
            if start < len(data):
                data[-1] ^= 1
                self.report(f"flipped the last of the {len(data) - start} encrypted bytes sent first")
        elif self.mode == "none":
            self.done = True
        elif start < len(data):
            self.spoil_length(data, start)
        return bytes(data)

    def spoil_length(self, data, start):
        size = len(data) - start
        length = size - 20
        # OpenSSH pads a chacha20-poly1305 packet to a multiple of 8 bytes, an AES-GCM one to a multiple of 16.
        if length < 8 or length % 8:
            self.report(f"cannot tell the length of the first encrypted packet from {size} bytes")
            return
        wanted = {"length+1": length + 1, "length-1": length - 1}.get(self.mode) or int(self.mode[len("length="):])
        flip = (length ^ wanted).to_bytes(4, "big")
        for i in range(4):
            data[start + i] ^= flip[i]
        self.report(f"length of the first encrypted packet {length} made {wanted}")


async def pipe(reader, writer, connection, from_server):
    try:
        while data := await reader.read(65536):
            if from_server:
                start = connection.server.feed(data)
                if connection.server.encrypted and not connection.done:
                    data = connection.spoil(data, start)
            else:
                connection.sent_encrypted += len(data) - connection.client.feed(data)
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def relay(client_reader, client_writer):
    global connections
    connections += 1
    with open(mode_file) as mode:
        connection = Connection(connections, mode.read().strip())
    print(f"connection {connection.number}: open", flush=True)
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
        await asyncio.gather(
            pipe(client_reader, server_writer, connection, False), pipe(server_reader, client_writer, connection, True)
        )
    except OSError:
        client_writer.close()
    finally:
        print(f"connection {connection.number}: closed", flush=True)


async def main():
    server = await asyncio.start_server(relay, "127.0.0.1", 0)
    with open(port_file + ".new", "w") as out:
        out.write(str(server.sockets[0].getsockname()[1]))
    os.rename(port_file + ".new", port_file)
    async with server:
        await server.serve_forever()


asyncio.run(main())
