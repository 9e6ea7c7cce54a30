"""What the SFTP relays of the tests share: OpenSSH's sftp-server they put in front of, and reading its packets."""
import struct

SERVER = "/usr/lib/openssh/sftp-server"


def read_exactly(stream, size):
    data = b""
    while len(data) < size:
        chunk = stream.read(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_packet(stream):
    """One whole packet, its length included; None once the stream ends."""
    head = read_exactly(stream, 4)
    if head is None:
        return None
    body = read_exactly(stream, struct.unpack(">I", head)[0])
    return None if body is None else head + body


def contents(path):
    """What the test wrote into a control file, stripped; empty when it cannot be read."""
    try:
        with open(path) as file:
            return file.read().strip()
    except OSError:
        return ""


def pass_on(server, packet):
    """Sends a client's packet on to the sftp-server started with a pipe for its input."""
    server.stdin.write(packet)
    server.stdin.flush()


def end(server):
    """Closes the sftp-server's input once the client is gone, and waits for it to end."""
    server.stdin.close()
    server.wait()
