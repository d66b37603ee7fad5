#!/usr/bin/env python3
"""An SMTP sink on 127.0.0.1 for the mail tests: prints its port, then stores every message it
accepts as one JSON file in the given folder (envelope, data, the commands it saw). Ends when its
standard input closes.

Options: --fail N      answer the first N MAIL commands with 451 (a failing exchanger)
         --auth        offer AUTH PLAIN (never STARTTLS)
         --delay MS    wait this long before accepting a message's data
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
parser.add_argument("--discard", action="store_true")
options = parser.parse_args()

lock = threading.Lock()
state = {"failures": options.fail, "count": 0}


class Session(socketserver.StreamRequestHandler):
    def reply(self, line):
        self.wfile.write((line + "\r\n").encode())
        self.wfile.flush()

    def handle(self):
        commands = []
        sender, recipients = None, []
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
                if options.discard:
                    self.reply("250 queued")
                    continue
                with lock:
                    state["count"] += 1
                    name = os.path.join(options.folder, "mail%03d.json" % state["count"])
                record = {"from": sender, "to": recipients, "commands": commands,
                          "data": data.decode("utf-8", "replace")}
                with open(name + ".tmp", "w") as out:
                    json.dump(record, out)
                os.rename(name + ".tmp", name)
                self.reply("250 queued")
            elif verb == "QUIT":
                self.reply("221 bye")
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
