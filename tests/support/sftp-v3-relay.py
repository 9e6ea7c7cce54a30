#!/usr/bin/env python3
"""An SFTP subsystem for sshd's "Subsystem sftp": OpenSSH's sftp-server behind a relay that makes it a plain
version 3 server (no extensions, so no posix-rename@openssh.com) and that fails the rename of a file the client
wrote onto a name that is free, the one step that would put the new file in place. The file named by the argument
says how, read at each such rename: "refuse" answers SSH_FX_FAILURE, "cut" kills the session's sshd process (the
connection ends) before the server sees the rename, "lose" lets the server rename and kills the session's sshd process
once it has answered, before the answer reaches the client; anything else passes the rename.
"lose-aside" does what "lose" does at the first rename of a file the client did not write onto a free name instead
(an earlier file set aside), and writes "down" into the file, which the session's user must be able to write: with
"down" every session is killed as its SFTP subsystem starts, until the file says otherwise.
  sftp-v3-relay.py MODE_FILE
"""
import os
import signal
import struct
import subprocess
import sys
import threading

from sftp_packets import SERVER, contents, end, pass_on, read_packet

SSH_FXP_VERSION = 2
SSH_FXP_OPEN = 3
SSH_FXP_RENAME = 18
SSH_FXP_EXTENDED = 200
SSH_FXP_STATUS = 101
SSH_FX_FAILURE = 4
SSH_FX_OP_UNSUPPORTED = 8
SSH_FXF_WRITE = 0x02

out = sys.stdout.buffer
out_lock = threading.Lock()
# Ids of the requests whose answer ends the session instead of reaching the client.
answers_lost = set()


def send_to_client(packet):
    with out_lock:
        out.write(packet)
        out.flush()


def string_at(body, offset):
    length = struct.unpack_from(">I", body, offset)[0]
    return body[offset + 4 : offset + 4 + length], offset + 4 + length


def status(request_id, code, message):
    text = message.encode()
    body = struct.pack(">BII", SSH_FXP_STATUS, request_id, code) + struct.pack(">I", len(text)) + text
    body += struct.pack(">I", 0)
    return struct.pack(">I", len(body)) + body


def kill_session():
    """Ends the sshd process of this session, an ancestor of this one."""
    pid = os.getppid()
    while pid > 1:
        with open(f"/proc/{pid}/stat") as file:
            fields = file.read().rsplit(")", 1)[1].split()
        with open(f"/proc/{pid}/comm") as file:
            name = file.read().strip()
        if name.startswith("sshd"):
            os.kill(pid, signal.SIGKILL)
            return
        pid = int(fields[1])


def relay_server(server):
    first = True
    while True:
        packet = read_packet(server.stdout)
        if packet is None:
            break
        if first and packet[4] == SSH_FXP_VERSION:
            body = struct.pack(">BI", SSH_FXP_VERSION, 3)
            packet = struct.pack(">I", len(body)) + body
        first = False
        if packet[4] == SSH_FXP_STATUS and struct.unpack_from(">I", packet, 5)[0] in answers_lost:
            kill_session()
            os._exit(1)
        send_to_client(packet)
    os._exit(0)


def main():
    mode_file = sys.argv[1]
    if contents(mode_file) == "down":
        kill_session()
        os._exit(1)
    server = subprocess.Popen([SERVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    threading.Thread(target=relay_server, args=(server,), daemon=True).start()
    written = set()
    client = sys.stdin.buffer
    while True:
        packet = read_packet(client)
        if packet is None:
            break
        body = packet[4:]
        kind = body[0]
        if kind == SSH_FXP_OPEN:
            name, offset = string_at(body, 5)
            if struct.unpack_from(">I", body, offset)[0] & SSH_FXF_WRITE:
                written.add(name)
        elif kind == SSH_FXP_EXTENDED:
            request_id = struct.unpack_from(">I", body, 1)[0]
            send_to_client(status(request_id, SSH_FX_OP_UNSUPPORTED, "Operation unsupported"))
            continue
        elif kind == SSH_FXP_RENAME:
            request_id = struct.unpack_from(">I", body, 1)[0]
            source, offset = string_at(body, 5)
            target, _ = string_at(body, offset)
            if source not in written and not os.path.lexists(target) and contents(mode_file) == "lose-aside":
                with open(mode_file, "w") as file:
                    file.write("down\n")
                answers_lost.add(request_id)
            elif source in written and not os.path.lexists(target):
                how = contents(mode_file)
                if how == "cut":
                    kill_session()
                    os._exit(1)
                if how == "refuse":
                    send_to_client(status(request_id, SSH_FX_FAILURE, "Failure"))
                    continue
                if how == "lose":
                    answers_lost.add(request_id)
        pass_on(server, packet)
    end(server)


if __name__ == "__main__":
    main()
