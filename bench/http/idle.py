"""Opens idle connections to a port for bench/http and holds them until its standard input
closes. Prints "<open> <refused>" once they are open, then, at the end, how many the server
closed meanwhile. Usage: idle.py <port> <count>"""
import resource
import socket
import sys

port, count = int(sys.argv[1]), int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
held, refused = [], 0
for _ in range(count):
    connection = socket.socket()
    try:
        connection.connect(("127.0.0.1", port))
        held.append(connection)
    except OSError:
        refused += 1
        connection.close()
print(len(held), refused, flush=True)
sys.stdin.read()
closed = 0
for connection in held:
    connection.setblocking(False)
    try:
        if connection.recv(1) == b"":
            closed += 1
    except BlockingIOError:
        pass
    except OSError:
        closed += 1
    connection.close()
print(closed, flush=True)
