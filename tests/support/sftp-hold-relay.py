#!/usr/bin/env python3
"""An SFTP subsystem for sshd's "Subsystem sftp": OpenSSH's sftp-server behind a relay that can hold one file's
transfer at the server, so that a test acts while that file is known to be under way. The file named by the argument
is read when the session starts: a number N there makes the relay hold the session's Nth request to open a file for
writing; it then writes "held" to that file and passes the request on once the test writes "go" there. The session's
end (a kill) ends the relay. Any other contents pass everything.
  sftp-hold-relay.py HOLD_FILE
"""
import os
import struct
import subprocess
import sys
import time

from sftp_packets import SERVER, contents, end, pass_on, read_packet

SSH_FXP_OPEN = 3
SSH_FXF_WRITE = 0x02


def opens_for_writing(body):
    if body[0] != SSH_FXP_OPEN:
        return False
    name_length = struct.unpack_from(">I", body, 5)[0]
    return bool(struct.unpack_from(">I", body, 9 + name_length)[0] & SSH_FXF_WRITE)


def parents():
    """This process's parent (the user's shell that sshd starts the subsystem with) and the shell's parent (the
    session's process); None once the shell has ended."""
    shell = os.getppid()
    try:
        with open(f"/proc/{shell}/stat") as stat:
            return shell, int(stat.read().rsplit(")", 1)[1].split()[1])
    except OSError:
        return None


def hold(hold_file):
    """Returns whether the session still lives: a killed one leaves the shell to another parent."""
    session = parents()
    with open(hold_file, "w") as file:
        file.write("held\n")
    while contents(hold_file) != "go":
        if parents() != session:
            return False
        time.sleep(0.05)
    return True


def main():
    hold_file = sys.argv[1]
    wanted = contents(hold_file)
    hold_at = int(wanted) if wanted.isdigit() else 0
    server = subprocess.Popen([SERVER], stdin=subprocess.PIPE)
    client = sys.stdin.buffer
    opened = 0
    while True:
        packet = read_packet(client)
        if packet is None:
            break
        if opens_for_writing(packet[4:]):
            opened += 1
            if opened == hold_at and not hold(hold_file):
                break
        pass_on(server, packet)
    end(server)


if __name__ == "__main__":
    main()
