#!/usr/bin/env python3
"""A scripted FTP proxy for the proxy log-in tests, on 127.0.0.1. Greets, then answers HOST with
320, OPEN and SITE with 220, USER with 331, PASS with 230, TYPE with 200, REST with 350 and PWD
with 257; anything else with 502. Prints its port, then each command line it receives, one a
line. Serves one client after another until stdin closes."""

from scripted_tcp import serve_clients

ANSWERS = {"HOST": "320 Host ok", "OPEN": "220 Opened", "SITE": "220 Site ok", "USER": "331 Password please",
           "PASS": "230 Logged in", "TYPE": "200 Type set", "REST": "350 Restart ok", "PWD": '257 "/" is here'}


def serve(client):
    client.sendall(b"220 proxy ready\r\n")
    reader = client.makefile("rb")
    for raw in reader:
        line = raw.decode("latin-1").rstrip("\r\n")
        print(line, flush=True)
        verb = line.split(" ", 1)[0].upper()
        if verb == "QUIT":
            client.sendall(b"221 Bye\r\n")
            break
        client.sendall((ANSWERS.get(verb, "502 Not here") + "\r\n").encode())
    client.close()


def main():
    serve_clients(serve)


if __name__ == "__main__":
    main()
