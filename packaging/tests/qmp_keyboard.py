#!/usr/bin/env python3
"""The user's keys and eyes for the keyboard tests of the live image, over QEMU's QMP socket.

Shared by recover_by_keyboard.py and drill_by_keyboard.py: a Machine presses keys as QMP
send-key, as a user's key would, and reads the screen as QMP screendumps. Each key that only
moves the focus is followed by a wait until the screen holds still, so that none is sent
while the guest is too busy to take it; a key that brings a new page or dialog, by a wait
until the screen has changed by at least as many pixel rows as that new screen changes
(more than a focus ring does), or shows a colour of its own, and then holds still. In GTK's
file dialogs the keys are checked by what they do, from the screendumps. A machine without
KVM is slow, so each step may last up to two minutes.
"""

import json
import os
import socket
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
# A key that left the screen as it was for this long went unseen (a stick being mounted on
# a slow machine leaves the screen still for seconds).
PRESS_AGAIN_SECONDS = 40
# The success page's box that says the stick may be pulled, and the background of GTK's
# dialogs (the closing dialog on the black screen the window leaves).
SAFE_TO_PULL_BOX = "e8f5e9"
DIALOG_BACKGROUND = "f6f5f4"
# GTK's colour for a selected row, in the open dialog's list of places and in its file list.
SELECTED_ROW = "3584e4"
# A selected row is this many pixel rows tall at least; a focus ring's line is thinner.
SELECTED_ROW_HEIGHT = 12


class ScreenNotReached(Exception):
    """A screen did not come within WAIT_SECONDS."""


class Machine:
    """A QMP connection to a running machine."""

    def __init__(self, path, scratch):
        """Connects to the QMP socket PATH; screendumps to be read go in the folder SCRATCH."""
        self.screen = os.path.join(scratch, "screen.ppm")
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
        self.command("screendump", filename=self.screen)
        with open(self.screen, "rb") as dump:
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
        """Presses keys that move the focus, each once the screen holds still after the one
        before."""
        for combination in combinations:
            self.key(combination)
            self.settle(step)

    def step(self, name, combination, changed_rows=NEW_SCREEN_ROWS, colour=None):
        """Presses a combination that brings a new screen, and waits for it: more than
        CHANGED_ROWS rows changed, and COLOUR shown if given."""
        before = self.rows()
        self.key(combination)
        self.settle(name, before, changed_rows, colour)

    def select_stick(self, step):
        """In the open dialog, just shown with the focus in its file list, moves the focus
        back to the list of places and selects the stick there: the last device, just above
        "Other Locations" at the list's end. Four Shift+Tab lie between the two lists (the
        name column, the path bar's folder button and its back button); a key the dialog
        did not take leaves the focus short of the places, so End must be seen to move the
        places' selection (the focus is then in that list) and Up to move it a row higher,
        or one more Shift+Tab goes before trying again. Raises ScreenNotReached naming STEP
        when the stick is not selected within WAIT_SECONDS."""
        deadline = time.monotonic() + WAIT_SECONDS
        self.settle(step)
        self.focus(step, "shift-tab", "shift-tab", "shift-tab", "shift-tab")
        while True:
            self.focus(step, "end")
            last = selected_place(self.rows())
            self.focus(step, "up")
            above = selected_place(self.rows())
            if last is not None and above is not None and above < last:
                return
            if time.monotonic() > deadline:
                raise ScreenNotReached(step)
            self.focus(step, "shift-tab")

    def open_stick(self, step, listed=None):
        """Opens the place selected in the open dialog's list with Enter, which mounts the
        stick, and waits until the dialog lists it: by default until its files show, the
        first one selected; given LISTED, a test of the screen's rows now and before Enter,
        until it holds. An Enter that left the screen as it was for PRESS_AGAIN_SECONDS went
        unseen, and is pressed again. Raises ScreenNotReached naming STEP after WAIT_SECONDS."""
        before = last = self.rows()
        deadline = time.monotonic() + WAIT_SECONDS
        pressed = time.monotonic()
        self.key("ret")
        while time.monotonic() < deadline:
            time.sleep(1)
            now = self.rows()
            still = differing_rows(now, last) <= CURSOR_ROWS
            if still and (listed(now, before) if listed else file_selected(now)):
                return
            unchanged = differing_rows(now, before) <= CURSOR_ROWS
            if still and unchanged and time.monotonic() - pressed > PRESS_AGAIN_SECONDS:
                self.key("ret")
                pressed = time.monotonic()
            last = now
        raise ScreenNotReached(step)

    def open_by_name(self, step, name, shots=None, shot=None):
        """In an open dialog, opens the file NAME: Ctrl+L brings the location field (seen as
        the screen changing), NAME is typed there (a bare name is taken in the folder the
        dialog shows), and Enter opens it, which closes the dialog (seen as a new screen).
        Given SHOTS and SHOT, keeps a screendump with the name typed. Raises ScreenNotReached
        naming STEP."""
        self.settle(step)
        self.step(f"{step}: the location field", "ctrl-l", changed_rows=CURSOR_ROWS)
        self.key("ctrl-a")
        self.type(name)
        self.settle(f"{step}: typing the name")
        if shots is not None:
            self.shot(shots, shot)
        self.step(step, "ret")


def power_off(machine, shots, shot):
    """Closes the window with Alt+F4 and chooses "关机" in the closing dialog, whose default is
    "重新开始" (Tab moves to "关机"); keeps a screendump of the dialog as SHOTS/SHOT.png."""
    machine.step("the closing dialog", "alt-f4", colour=DIALOG_BACKGROUND)
    machine.focus("关机", "tab")
    machine.shot(shots, shot)
    machine.key("ret")


def rows_with(rows, colour):
    """How many of the screen's ROWS hold a run of eight pixels of COLOUR (hex RGB)."""
    run = bytes.fromhex(colour) * 8
    return sum(1 for row in rows if run in row)


def selected_spans(rows):
    """For each of the screen's ROWS, the columns (left, right) between which it holds runs
    of eight pixels of GTK's selected-row colour, or None: a selected row's text, icon and
    focus ring lie inside its span."""
    run = bytes.fromhex(SELECTED_ROW) * 8
    spans = []
    for row in rows:
        left = row.find(run)
        while left >= 0 and left % 3:
            left = row.find(run, left + 1)
        if left < 0:
            spans.append(None)
            continue
        right = row.rfind(run)
        while right % 3:
            right = row.rfind(run, 0, right + len(run) - 1)
        spans.append((left // 3, (right + len(run)) // 3))
    return spans


def selected_place(rows):
    """The top row of the one place selected in the open dialog's list of places, or None: a
    band of SELECTED_ROW_HEIGHT rows or more whose spans are at most a quarter of the
    screen's width (a file list's selected row spans more; none is selected in the folder
    the dialog starts in)."""
    width = len(rows[0]) // 3
    bands, top = [], None
    for number, span in enumerate(selected_spans(rows) + [None]):
        narrow = span is not None and span[1] - span[0] <= width // 4
        if narrow and top is None:
            top = number
        elif not narrow and top is not None:
            if number - top >= SELECTED_ROW_HEIGHT:
                bands.append(top)
            top = None
    return bands[0] if len(bands) == 1 else None


def file_selected(rows):
    """Whether the open dialog's file list shows a selected row: SELECTED_ROW_HEIGHT rows or
    more whose spans cross two fifths of the screen's width."""
    width = len(rows[0]) // 3
    wide = [span for span in selected_spans(rows) if span and span[1] - span[0] > width * 2 // 5]
    return len(wide) >= SELECTED_ROW_HEIGHT


def differing_rows(one, other):
    """How many pixel rows differ between two screens (all of them when the sizes differ)."""
    if len(one) != len(other):
        return max(len(one), len(other))
    return sum(1 for a, b in zip(one, other) if a != b)
