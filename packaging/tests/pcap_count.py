#!/usr/bin/env python3
"""Prints the number of packets in each pcap file given (the classic format that QEMU's
filter-dump writes), one "FILE COUNT" line each. Exits 1 when a file is not a pcap file:
a capture that cannot be read must not pass for an empty one.

Usage: pcap_count.py FILE...
"""

import struct
import sys

MAGICS = {b"\xd4\xc3\xb2\xa1": "<", b"\xa1\xb2\xc3\xd4": ">"}


def count(path):
    """Returns the number of packet records in the pcap file at PATH."""
    with open(path, "rb") as stream:
        header = stream.read(24)
        if len(header) < 24 or header[:4] not in MAGICS:
            raise ValueError(f"{path}: not a pcap file")
        order = MAGICS[header[:4]]
        packets = 0
        while True:
            record = stream.read(16)
            if not record:
                return packets
            if len(record) < 16:
                raise ValueError(f"{path}: cut short")
            captured = struct.unpack(order + "IIII", record)[2]
            if len(stream.read(captured)) < captured:
                raise ValueError(f"{path}: cut short")
            packets += 1


def main(paths):
    if not paths:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        for path in paths:
            print(path, count(path))
    except (OSError, ValueError) as error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
