#!/usr/bin/env python3
"""A scripted FTP server on 127.0.0.1 whose listings are empty and whose data connections end
before the client hears of the transfer: on PORT it dials the client at once; on LIST or NLST
it closes that connection, waits a little so that the client sees the close first, then says
125 and 226. Passive mode is refused. Prints its port, then serves one client after another
until stdin closes."""
import socket
import time

from scripted_tcp import serve_clients

ANSWERS = {"USER": "331 Password please", "PASS": "230 Logged in", "TYPE": "200 Type set",
           "REST": "350 Restart ok", "PWD": '257 "/" is here', "CWD": "250 Here", "NOOP": "200 Ok"}


def serve(client):
    client.sendall(b"220 ready\r\n")
    data = None
    for raw in client.makefile("rb"):
        line = raw.decode("latin-1").rstrip("\r\n")
        verb = line.split(" ", 1)[0].upper()
        if verb == "QUIT":
            client.sendall(b"221 Bye\r\n")
            break
        if verb == "PORT":
            numbers = [int(n) for n in line.split(" ", 1)[1].split(",")]
            data = socket.create_connection((".".join(map(str, numbers[:4])), numbers[4] * 256 + numbers[5]))
            client.sendall(b"200 Connected\r\n")
        elif verb in ("LIST", "NLST") and data:
            data.close()
            data = None
            time.sleep(0.5)
            client.sendall(b"125 Transfer starting\r\n226 Transfer complete\r\n")
        else:
            client.sendall((ANSWERS.get(verb, "502 Not here") + "\r\n").encode())
    client.close()


def main():
    serve_clients(serve)


if __name__ == "__main__":
    main()
