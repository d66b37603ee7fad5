"""A MySQL server that greets, accepts any login and then never answers: for the client's
read time-out. Prints its port on the first line; serves until its input closes."""
import struct

from scripted_tcp import serve_clients


def packet(sequence, payload):
    return struct.pack("<I", len(payload))[:3] + bytes([sequence]) + payload


def greeting():
    capabilities = 0x0001 | 0x0008 | 0x0200 | 0x2000 | 0x8000 | 0x80000  # long password, db, 4.1, trans, secure, plugin
    scramble = b"abcdefgh" + b"ijklmnopqrst"
    return (b"\x0a" + b"5.5.0-silent\0" + struct.pack("<I", 1) + scramble[:8] + b"\0"
            + struct.pack("<H", capabilities & 0xFFFF) + b"\x21" + struct.pack("<H", 2)
            + struct.pack("<H", capabilities >> 16) + bytes([21]) + b"\0" * 10 + scramble[8:] + b"\0"
            + b"mysql_native_password\0")


def serve(connection):
    with connection:
        connection.sendall(packet(0, greeting()))
        connection.recv(65536)  # the login
        connection.sendall(packet(2, b"\x00\x00\x00\x02\x00\x00\x00"))  # OK
        while connection.recv(65536):  # commands are read and never answered
            pass


def main():
    serve_clients(serve)


main()
