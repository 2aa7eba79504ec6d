#!/usr/bin/env python3
"""Prints the number of frames in each pcap file given (the classic format that QEMU's
filter-dump writes), one "FILE SENT RECEIVED" line each: SENT counts the frames the guest
sent, those from a QEMU NIC's own address (52:54:00:xx:xx:xx, the prefix QEMU gives every
NIC); RECEIVED counts the rest, which the user network itself sends towards the guest (such
as its IPv6 router advertisements, whether or not the guest has a driver to take them).
Exits 1 when a file is not a pcap file: a capture that cannot be read must not pass for an
empty one.

Usage: pcap_count.py FILE...
"""

import struct
import sys

MAGICS = {b"\xd4\xc3\xb2\xa1": "<", b"\xa1\xb2\xc3\xd4": ">"}
# The first three bytes of every address QEMU gives a guest's NIC.
QEMU_NIC_PREFIX = bytes.fromhex("525400")
# An Ethernet frame: destination address, then source address.
SOURCE = slice(6, 12)


def count(path):
    """Returns (sent, received): the frames in the pcap file at PATH from the guest's NIC,
    and the others."""
    with open(path, "rb") as stream:
        header = stream.read(24)
        if len(header) < 24 or header[:4] not in MAGICS:
            raise ValueError(f"{path}: not a pcap file")
        order = MAGICS[header[:4]]
        sent = received = 0
        while True:
            record = stream.read(16)
            if not record:
                return sent, received
            if len(record) < 16:
                raise ValueError(f"{path}: cut short")
            captured = struct.unpack(order + "IIII", record)[2]
            frame = stream.read(captured)
            if len(frame) < captured:
                raise ValueError(f"{path}: cut short")
            if frame[SOURCE].startswith(QEMU_NIC_PREFIX):
                sent += 1
            else:
                received += 1


def main(paths):
    if not paths:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        for path in paths:
            print(path, *count(path))
    except (OSError, ValueError) as error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
