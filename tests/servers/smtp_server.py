#!/usr/bin/env python3
"""An SMTP sink on 127.0.0.1 for the mail tests: prints its port, then stores every message it
accepts as one JSON file in the given folder (envelope, data, the commands it saw), mail001.json
and on. The files of a connection are written when the client has closed it, and then an empty
sessionNNN.end for the connection: by then the client has seen the end of its send, so a test can
wait for these files instead of waiting a fixed time. Ends when its standard input closes.

Options: --fail N      answer the first N MAIL commands with 451 (a failing exchanger)
         --auth        offer AUTH PLAIN (never STARTTLS)
         --delay MS    wait this long before accepting a message's data
         --reject      greet with 554 (a server that takes no mail)
         --discard     store nothing (benchmarks)
"""
import argparse
import json
import os
import socket
import socketserver
import sys
import threading
import time

parser = argparse.ArgumentParser()
parser.add_argument("folder")
parser.add_argument("--fail", type=int, default=0)
parser.add_argument("--auth", action="store_true")
parser.add_argument("--delay", type=int, default=0)
parser.add_argument("--reject", action="store_true")
parser.add_argument("--discard", action="store_true")
options = parser.parse_args()

lock = threading.Lock()
state = {"failures": options.fail, "count": 0, "sessions": 0}


def write_file(name, text):
    with open(name + ".tmp", "w") as out:
        out.write(text)
    os.rename(name + ".tmp", name)


class Session(socketserver.StreamRequestHandler):
    def reply(self, line):
        self.wfile.write((line + "\r\n").encode())
        self.wfile.flush()

    def handle(self):
        self.records = []
        try:
            self.converse()
        except OSError:
            pass
        if options.discard:
            return
        with lock:
            for record in self.records:
                state["count"] += 1
                write_file(os.path.join(options.folder, "mail%03d.json" % state["count"]), json.dumps(record))
            state["sessions"] += 1
            write_file(os.path.join(options.folder, "session%03d.end" % state["sessions"]), "")

    def converse(self):
        commands = []
        sender, recipients = None, []
        if options.reject:
            self.reply("554 no mail here")
            self.rfile.read()
            return
        self.reply("220 sink ready")
        while True:
            raw = self.rfile.readline(65536)
            if not raw:
                return
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            commands.append(line)
            verb = line.split(" ")[0].upper()
            if verb == "EHLO":
                self.wfile.write(b"250-sink\r\n")
                if options.auth:
                    self.wfile.write(b"250-AUTH PLAIN\r\n")
                self.reply("250 8BITMIME")
            elif verb == "HELO":
                self.reply("250 sink")
            elif verb == "AUTH":
                self.reply("235 ok")
            elif verb == "MAIL":
                with lock:
                    failing = state["failures"] > 0
                    state["failures"] -= 1
                if failing:
                    self.reply("451 try again later")
                    continue
                sender, recipients = line[10:].strip(), []
                self.reply("250 ok")
            elif verb == "RCPT":
                recipients.append(line[8:].strip())
                self.reply("250 ok")
            elif verb == "DATA":
                self.reply("354 go ahead")
                data = bytearray()
                while True:
                    chunk = self.rfile.readline(1 << 20)
                    if not chunk or chunk == b".\r\n":
                        break
                    data += chunk
                time.sleep(options.delay / 1000.0)
                self.records.append({"from": sender, "to": recipients, "commands": list(commands),
                                     "data": data.decode("utf-8", "replace")})
                self.reply("250 queued")
            elif verb == "QUIT":
                self.reply("221 bye")
                self.rfile.read()  # until the client closes
                return
            elif verb in ("RSET", "NOOP"):
                self.reply("250 ok")
            else:
                self.reply("502 not here")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Session)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(server.server_address[1], flush=True)
sys.stdin.read()
server.shutdown()
