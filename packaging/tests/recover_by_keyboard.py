#!/usr/bin/env python3
"""Recovers a wallet in the live image's window by keyboard alone, over QEMU's QMP socket.

Usage: recover_by_keyboard.py SOCKET SHARES STICK_FOLDER SHOTS
  SOCKET        the machine's QMP socket, with the wizard's welcome page on screen
  SHARES        a file whose first three lines are the three mnemonics
  STICK_FOLDER  where the stick is mounted in the guest, e.g. /media/kiosk/STICK
  SHOTS         a folder for a screendump after each step, to be looked at

Starts the recovery, types the three mnemonics, opens the wallet data file from the stick
(chosen in the open dialog's list of places, which mounts it), saves recovered_data.csv on
the stick, closes the window and chooses "关机" in the closing dialog. Each key goes as QMP
send-key, as a user's key would. Waits are fixed and generous (a machine without KVM is
slow): the caller checks the result, the file on the stick after power-off.
"""

import json
import os
import socket
import sys
import time

# The QEMU key codes of characters other than lower-case letters and digits.
KEY_CODES = {" ": "spc", "/": "slash", ".": "dot", "-": "minus", "_": "shift-minus"}


class Machine:
    """A QMP connection to a running machine."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(60)
        self.sock.connect(path)
        self.stream = self.sock.makefile("rw", encoding="utf-8")
        self.stream.readline()  # the greeting
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        """Runs one QMP command; raises on an error answer."""
        self.stream.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
        self.stream.flush()
        while True:
            answer = json.loads(self.stream.readline())
            if "event" in answer:
                continue
            if "error" in answer:
                raise RuntimeError(f"{name}: {answer['error']}")
            return answer.get("return")

    def key(self, combination):
        """Presses a combination such as "tab", "shift-tab" or "alt-f4", as one key press."""
        keys = [{"type": "qcode", "data": code} for code in combination.split("-")]
        self.command("send-key", keys=keys, **{"hold-time": 50})
        time.sleep(0.15)

    def keys(self, *combinations, pause=1.0):
        """Presses each combination, then waits PAUSE seconds."""
        for combination in combinations:
            self.key(combination)
        time.sleep(pause)

    def type(self, text):
        """Types TEXT, a character at a time."""
        for char in text:
            code = KEY_CODES.get(char.lower(), char.lower())
            self.key(f"shift-{code}" if char.isupper() else code)

    def shot(self, folder, name):
        """Keeps a screendump of the screen as FOLDER/NAME.png."""
        self.command("screendump", filename=os.path.join(folder, name + ".png"), format="png")


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    machine = Machine(argv[1])
    with open(argv[2], encoding="utf-8") as shares:
        mnemonics = shares.read().split("\n")[:3]
    stick, shots = argv[3], argv[4]

    # The welcome page: its one button takes the focus first.
    machine.keys("tab", "ret", pause=4)
    for step, mnemonic in enumerate(mnemonics, start=1):
        # The text area comes first, then "下一步".
        machine.keys("tab", pause=1)
        machine.type(mnemonic)
        time.sleep(2)
        machine.shot(shots, f"recovery-{step}-mnemonic")
        machine.keys("tab", "ret", pause=4)
    machine.shot(shots, "recovery-4-file-step")

    # The file area takes the focus first and opens the dialog on Enter. The dialog starts
    # in its file list; three steps back lie the name column, the path bar and its back
    # button, then the list of places. The stick is the last device, just above "Other
    # Locations" at the list's end; choosing it mounts it and shows its files, the first
    # one selected, and Alt+O is the dialog's "_Open".
    machine.keys("tab", "ret", pause=8)
    machine.keys("shift-tab", "shift-tab", "shift-tab", pause=1)
    machine.keys("end", "up", pause=1)
    machine.shot(shots, "recovery-5-open-dialog-stick")
    machine.keys("ret", pause=10)
    machine.shot(shots, "recovery-6-open-dialog-files")
    machine.keys("alt-o", pause=5)

    # Back on the page the focus goes on from the file area: "更换文件", the encryption
    # box, "重新开始", "仅验证备份", then "完成恢复". Its save dialog starts in the name
    # field, which takes a whole path.
    machine.keys("tab", "tab", "tab", "tab", "tab", pause=1)
    machine.shot(shots, "recovery-7-file-chosen")
    machine.keys("ret", pause=8)
    machine.keys("ctrl-a", pause=0.5)
    machine.type(f"{stick}/recovered_data.csv")
    time.sleep(2)
    machine.shot(shots, "recovery-8-save-dialog")
    machine.keys("ret", pause=30)
    machine.shot(shots, "recovery-9-success")

    # The window closes on Alt+F4; the closing dialog's default is "重新开始", and Tab
    # moves to "关机".
    machine.keys("alt-f4", pause=8)
    machine.keys("tab", pause=1)
    machine.shot(shots, "recovery-10-closing-dialog")
    machine.keys("ret", pause=1)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
