#!/usr/bin/env python3
"""A TCP relay on loopback that passes what the client sends at a fixed rate, so that a test can act while a transfer
is still under way. Writes the port it listens on to PORT_FILE once it listens. While HOLD_FILE exists it passes only
a trickle: a test that has seen a transfer start holds it there until it has acted, however slow the machine. While
STALL_FILE exists, it passes nothing either way, as a server that stopped answering.
   throttled-relay.py TARGET_PORT BYTES_PER_SECOND PORT_FILE [HOLD_FILE [STALL_FILE]]"""
import asyncio
import os
import sys

target_port, rate, port_file = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
hold_file = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] else None
stall_file = sys.argv[5] if len(sys.argv) > 5 else None
# Enough to keep a transfer going, never enough to end one while a test acts.
trickle = 65536
piece = 16384


async def unless_stalled():
    while stall_file and os.path.exists(stall_file):
        await asyncio.sleep(0.05)


async def pipe(reader, writer, throttled):
    loop = asyncio.get_running_loop()
    due = loop.time()
    try:
        while data := await reader.read(piece):
            await unless_stalled()
            writer.write(data)
            await writer.drain()
            if throttled:
                held = hold_file is not None and os.path.exists(hold_file)
                # Time lost to a busy machine is not made up in a burst.
                due = max(due, loop.time()) + len(data) / (trickle if held else rate)
                await asyncio.sleep(due - loop.time())
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def relay(client_reader, client_writer):
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
    except OSError:
        client_writer.close()
        return
    await asyncio.gather(pipe(client_reader, server_writer, True), pipe(server_reader, client_writer, False))


async def main():
    server = await asyncio.start_server(relay, "127.0.0.1", 0)
    with open(port_file + ".new", "w") as out:
        out.write(str(server.sockets[0].getsockname()[1]))
    os.rename(port_file + ".new", port_file)
    async with server:
        await server.serve_forever()


asyncio.run(main())
