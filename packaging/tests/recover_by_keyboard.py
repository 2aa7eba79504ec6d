#!/usr/bin/env python3
"""Recovers a wallet in the live image's window by keyboard alone, over QEMU's QMP socket.

Usage: recover_by_keyboard.py SOCKET SHARES STICK_FOLDER SHOTS
  SOCKET        the machine's QMP socket, with the wizard's welcome page on screen
  SHARES        a file whose first three lines are the three mnemonics
  STICK_FOLDER  where the stick is mounted in the guest, e.g. /media/kiosk/STICK
  SHOTS         a folder for a screendump after each step, to be looked at (and
                screen.ppm, the last screen read)

Starts the recovery, types the three mnemonics, opens the wallet data file from the stick
(chosen in the open dialog's list of places, which mounts it), saves recovered_data.csv on
the stick, closes the window and chooses "关机" in the closing dialog. Each key goes as QMP
send-key, as a user's key would. Each key that only moves the focus is followed by a wait
until the screen holds still, so that none is sent while the guest is too busy to take it; a
key that brings a new page or dialog, by a wait until the screen has changed by at least as
many pixel rows as that new screen changes (more than a focus ring does), or shows a colour
of its own, and then holds still. In the open dialog the keys are checked by what they do:
the places list's selection must move where the keys send it, and the stick's listing must
show its file selected; keys that did nothing are sent again. A machine without KVM is slow,
so each step may last up to two minutes. Exits 1, naming the step, when a screen does not
come; the caller checks the result, the file on the stick after power-off.
"""

import sys

from qmp_keyboard import SAFE_TO_PULL_BOX, Machine, ScreenNotReached, power_off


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
    # in its file list (the home folder, empty); the stick is chosen in its list of places,
    # which mounts it and shows its files, the first one selected, and Alt+O is the dialog's
    # "_Open".
    machine.focus("the file area", "tab")
    machine.step("the open dialog", "ret")
    machine.select_stick("the stick in the places")
    machine.shot(shots, "recovery-5-open-dialog-stick")
    machine.open_stick("the stick's files")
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

    power_off(machine, shots, "recovery-10-closing-dialog")


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    stick, shots = argv[3], argv[4]
    machine = Machine(argv[1], shots)
    with open(argv[2], encoding="utf-8") as shares:
        mnemonics = shares.read().split("\n")[:3]
    try:
        drive(machine, mnemonics, stick, shots)
    except ScreenNotReached as missing:
        machine.shot(shots, "recovery-stuck")
        print(f"no new screen after: {missing} (last screen: recovery-stuck.png)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
