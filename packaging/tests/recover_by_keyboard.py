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
send-key, as a user's key would. Keys that only move the focus are followed by a wait until
the screen holds still; a key that brings a new page or dialog, by a wait until the screen
has changed by at least as many pixel rows as that new screen changes (more than a focus
ring does), or shows a colour of its own, and then holds still. A machine without KVM is
slow, so each wait may last up to two minutes. Exits 1, naming the step, when a screen does
not come; the caller checks the result, the file on the stick after power-off.
"""

import json
import os
import socket
import sys
import tempfile
import time

from qmp import read_message

# The QEMU key codes of characters other than lower-case letters and digits.
KEY_CODES = {" ": "spc", "/": "slash", ".": "dot", "-": "minus", "_": "shift-minus"}
# Screens that differ in at most this many pixel rows are the same screen: a blinking text
# cursor changes fewer.
CURSOR_ROWS = 24
# A new page or dialog changes more rows than this; a focus ring moving changes fewer.
NEW_SCREEN_ROWS = 150
WAIT_SECONDS = 120
# The success page's box that says the stick may be pulled, and the background of GTK's
# dialogs (the closing dialog on the black screen the window leaves).
SAFE_TO_PULL_BOX = "e8f5e9"
DIALOG_BACKGROUND = "f6f5f4"


class ScreenNotReached(Exception):
    """A screen did not come within WAIT_SECONDS."""


class Machine:
    """A QMP connection to a running machine."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(60)
        self.sock.connect(path)
        self.stream = self.sock.makefile("rw", encoding="utf-8")
        read_message(self.stream)  # the greeting
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        """Runs one QMP command; raises on an error answer."""
        self.stream.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
        self.stream.flush()
        answer = read_message(self.stream)
        if "error" in answer:
            raise RuntimeError(f"{name}: {answer['error']}")
        return answer.get("return")

    def key(self, combination):
        """Presses a combination such as "tab", "shift-tab" or "alt-f4", as one key press."""
        keys = [{"type": "qcode", "data": code} for code in combination.split("-")]
        self.command("send-key", keys=keys, **{"hold-time": 50})
        time.sleep(0.15)

    def type(self, text):
        """Types TEXT, a character at a time."""
        for char in text:
            code = KEY_CODES.get(char.lower(), char.lower())
            self.key(f"shift-{code}" if char.isupper() else code)

    def shot(self, folder, name):
        """Keeps a screendump of the screen as FOLDER/NAME.png."""
        self.command("screendump", filename=os.path.join(folder, name + ".png"), format="png")

    def rows(self):
        """The screen now, as a list of its pixel rows (bytes)."""
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "screen.ppm")
            self.command("screendump", filename=path)
            with open(path, "rb") as dump:
                data = dump.read()
        # A binary PPM: "P6", width, height and the maximum value, then RGB rows.
        fields = data.split(maxsplit=4)
        width, height = int(fields[1]), int(fields[2])
        pixels = fields[4]
        size = width * 3
        return [pixels[y * size : (y + 1) * size] for y in range(height)]

    def settle(self, step, before=None, changed_rows=0, colour=None):
        """Waits until the screen holds still for two looks a second apart; given BEFORE (rows
        from before the step), until it also differs from it in more than CHANGED_ROWS rows;
        given COLOUR (hex RGB), until that colour also fills runs of pixels in a few rows.
        Raises ScreenNotReached naming STEP."""
        deadline = time.monotonic() + WAIT_SECONDS
        last = self.rows()
        while time.monotonic() < deadline:
            time.sleep(1)
            now = self.rows()
            still = differing_rows(now, last) <= CURSOR_ROWS
            changed = before is None or differing_rows(now, before) > changed_rows
            shown = colour is None or rows_with(now, colour) >= 20
            if still and changed and shown:
                return
            last = now
        raise ScreenNotReached(step)

    def focus(self, step, *combinations):
        """Presses keys that move the focus, and waits until the screen holds still."""
        for combination in combinations:
            self.key(combination)
        self.settle(step)

    def step(self, name, combination, changed_rows=NEW_SCREEN_ROWS, colour=None):
        """Presses a combination that brings a new screen, and waits for it: more than
        CHANGED_ROWS rows changed, and COLOUR shown if given."""
        before = self.rows()
        self.key(combination)
        self.settle(name, before, changed_rows, colour)


def rows_with(rows, colour):
    """How many of the screen's ROWS hold a run of eight pixels of COLOUR (hex RGB)."""
    run = bytes.fromhex(colour) * 8
    return sum(1 for row in rows if run in row)


def differing_rows(one, other):
    """How many pixel rows differ between two screens (all of them when the sizes differ)."""
    if len(one) != len(other):
        return max(len(one), len(other))
    return sum(1 for a, b in zip(one, other) if a != b)


def drive(machine, mnemonics, stick, shots):
    """The user's keys, from the welcome page to "关机"."""
    # The welcome page: its one button takes the focus first.
    machine.focus("the welcome page's button", "tab")
    machine.step("step 1", "ret")
    for step, mnemonic in enumerate(mnemonics, start=1):
        # The text area comes first, then "下一步".
        machine.focus(f"the text area of step {step}", "tab")
        machine.type(mnemonic)
        machine.settle(f"typing mnemonic {step}")
        machine.shot(shots, f"recovery-{step}-mnemonic")
        machine.focus(f"下一步 on step {step}", "tab")
        machine.step(f"the page after step {step}", "ret")
    machine.shot(shots, "recovery-4-file-step")

    # The file area takes the focus first and opens the dialog on Enter. The dialog starts
    # in its file list (the home folder, empty); four steps back, past the name column, the
    # path bar's folder button and its back button, lies the list of places. The stick is
    # the last device, just above "Other Locations" at the list's end; choosing it mounts it
    # and shows its files, the first one selected (the path bar and the list change, fewer
    # rows than a new screen), and Alt+O is the dialog's "_Open".
    machine.focus("the file area", "tab")
    machine.step("the open dialog", "ret")
    machine.focus("the stick in the places", "shift-tab", "shift-tab", "shift-tab", "shift-tab",
                  "end", "up")
    machine.shot(shots, "recovery-5-open-dialog-stick")
    machine.step("the stick's files", "ret", changed_rows=40)
    machine.shot(shots, "recovery-6-open-dialog-files")
    machine.step("the chosen file on the page", "alt-o")

    # Back on the page the focus goes on from the file area: "更换文件", the encryption
    # box, "重新开始", "仅验证备份", then "完成恢复". Its save dialog starts in the name
    # field, which takes a whole path.
    machine.focus("完成恢复", "tab", "tab", "tab", "tab", "tab")
    machine.shot(shots, "recovery-7-file-chosen")
    machine.step("the save dialog", "ret")
    machine.key("ctrl-a")
    machine.type(f"{stick}/recovered_data.csv")
    machine.settle("typing the path")
    machine.shot(shots, "recovery-8-save-dialog")
    # The success page, with its box that says the stick may be pulled (the caller checks
    # that box on the screendump).
    machine.step("the success page", "ret", colour=SAFE_TO_PULL_BOX)
    machine.shot(shots, "recovery-9-success")

    # The window closes on Alt+F4; the closing dialog's default is "重新开始", and Tab
    # moves to "关机".
    machine.step("the closing dialog", "alt-f4", colour=DIALOG_BACKGROUND)
    machine.focus("关机", "tab")
    machine.shot(shots, "recovery-10-closing-dialog")
    machine.key("ret")


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    machine = Machine(argv[1])
    with open(argv[2], encoding="utf-8") as shares:
        mnemonics = shares.read().split("\n")[:3]
    stick, shots = argv[3], argv[4]
    try:
        drive(machine, mnemonics, stick, shots)
    except ScreenNotReached as missing:
        machine.shot(shots, "recovery-stuck")
        print(f"no new screen after: {missing} (last screen: recovery-stuck.png)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
