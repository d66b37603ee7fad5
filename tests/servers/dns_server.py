#!/usr/bin/env python3
"""A DNS stub on 127.0.0.1 (UDP) for the mail tests: prints its port, then answers MX queries
from its arguments until its standard input closes.

Arguments: DOMAIN=PREF:HOST,PREF:HOST   exchangers of a domain
           DOMAIN=nx                     the domain does not exist
Any other domain exists and has no MX records.
"""
import socket
import struct
import sys
import threading

zones = {}
for argument in sys.argv[1:]:
    domain, _, value = argument.partition("=")
    zones[domain.lower()] = value


def encode_name(name):
    out = b""
    for label in name.strip(".").split("."):
        if label:
            out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def answer(query):
    ident, flags, qdcount = struct.unpack("!HHH", query[:6])
    at, labels = 12, []
    while query[at]:
        labels.append(query[at + 1:at + 1 + query[at]].decode())
        at += 1 + query[at]
    question = query[12:at + 5]
    domain = ".".join(labels).lower()
    value = zones.get(domain, "")
    rcode = 3 if value == "nx" else 0
    records = b""
    count = 0
    if value and value != "nx":
        for item in value.split(","):
            pref, _, host = item.partition(":")
            rdata = struct.pack("!H", int(pref)) + encode_name(host)
            records += b"\xc0\x0c" + struct.pack("!HHIH", 15, 1, 60, len(rdata)) + rdata
            count += 1
    header = struct.pack("!HHHHHH", ident, 0x8180 | rcode, 1, count, 0, 0)
    return header + question + records


sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind(("127.0.0.1", 0))
print(sock.getsockname()[1], flush=True)


def serve():
    while True:
        query, peer = sock.recvfrom(512)
        try:
            sock.sendto(answer(query), peer)
        except Exception:
            pass


threading.Thread(target=serve, daemon=True).start()
sys.stdin.read()
