#!/usr/bin/env python3
"""Sends commands to a QEMU machine over its QMP socket and prints each answer.

Usage: qmp.py SOCKET COMMAND_JSON...
  e.g. qmp.py vm/qmp.sock '{"execute": "screendump", "arguments": {"filename": "a.png",
       "format": "png"}}'
Each COMMAND_JSON is one QMP command object. Prints the "return" member of each answer as
JSON, one line each. Exits 1 on an "error" answer (printed to standard error), 2 on a
usage error; a socket that cannot be reached raises.
"""

import json
import socket
import sys


def read_message(stream):
    """Returns the next QMP answer from STREAM, skipping asynchronous events."""
    while True:
        line = stream.readline()
        if not line:
            raise ConnectionError("QMP socket closed")
        message = json.loads(line)
        if "event" not in message:
            return message


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
        sock.settimeout(60)
        sock.connect(argv[1])
        stream = sock.makefile("rw", encoding="utf-8")
        read_message(stream)  # the greeting
        commands = [{"execute": "qmp_capabilities"}] + [json.loads(t) for t in argv[2:]]
        for number, command in enumerate(commands):
            stream.write(json.dumps(command) + "\n")
            stream.flush()
            answer = read_message(stream)
            if "error" in answer:
                print(json.dumps(answer["error"]), file=sys.stderr)
                return 1
            if number > 0:
                print(json.dumps(answer.get("return")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
