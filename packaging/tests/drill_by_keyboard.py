#!/usr/bin/env python3
"""Runs a drill in the live image's window by keyboard alone, over QEMU's QMP socket: the
practice kit's recovery, then the signing of its batch.

Usage: drill_by_keyboard.py SOCKET KIT STICK_FOLDER SHOTS
  SOCKET        the machine's QMP socket, with the wizard's welcome page on screen
  KIT           the practice kit's kit.json (its three mnemonics and its files' names)
  STICK_FOLDER  where the blank stick is mounted in the guest, e.g. /media/kiosk/STICK
  SHOTS         a folder for a screendump after each step, to be looked at (and
                screen.ppm, the last screen read)

Starts the drill with "演练模式", types the three kit mnemonics each step shows, chooses the
stick in the open dialog's list of places (which mounts it), opens the kit's wallet file by
its path and saves practice-recovered_data.csv on the stick. Then, from the success page,
"签名交易": the kit's batch opened by its bare name in the open dialog's location field (so
that a dialog started anywhere but the kit's folder finds nothing), "检查交易", "签名并保存"
and practice-signed_transactions.jsonl saved on the stick; then closes the window and
chooses "关机". Each step is checked by what it shows (qmp_keyboard): the drill's steps show
the kit's mnemonic in its own colour, the success page its box that says the stick may be
pulled. Exits 1, naming the step, when a screen does not come; the
caller checks the results, the files on the stick after power-off.
"""

import json
import sys

from qmp_keyboard import (
    CURSOR_ROWS,
    SAFE_TO_PULL_BOX,
    Machine,
    ScreenNotReached,
    differing_rows,
    power_off,
)

# Where the package installs the kit in the guest.
KIT_FOLDER = "/usr/share/kestrune-recovery/practice"
# The background of the box with the kit's mnemonic on each step of a drill.
PRACTICE_WORDS = "f3e5f5"


def changed(now, before):
    """Whether the screen differs from before in more rows than a blinking cursor does: a blank
    stick's folder shows no file to be selected, only its own path and an empty list."""
    return differing_rows(now, before) > CURSOR_ROWS


def recover(machine, kit, stick, shots):
    """The keys from the welcome page to the success page."""
    # The welcome page's buttons: "开始恢复", "签名交易", "演练模式".
    machine.focus("演练模式", "tab", "tab", "tab")
    machine.shot(shots, "drill-0-welcome")
    machine.step("step 1 of the drill", "ret", colour=PRACTICE_WORDS)
    for step, mnemonic in enumerate(kit["mnemonics"], start=1):
        # The drill's band with "退出演练" comes first, then the text area, then "下一步".
        machine.focus(f"the text area of step {step}", "tab", "tab")
        machine.type(mnemonic)
        machine.settle(f"typing mnemonic {step}")
        machine.shot(shots, f"drill-{step}-mnemonic")
        machine.focus(f"下一步 on step {step}", "tab")
        colour = PRACTICE_WORDS if step < 3 else None
        machine.step(f"the page after step {step}", "ret", colour=colour)
    machine.shot(shots, "drill-4-file-step")

    # After the band's button, the file area, which opens the dialog on Enter, in the kit's
    # folder with its file list focused. The stick is chosen in its places first (as the
    # keyboard recovery chooses it), which mounts it for the saves to come; then the kit's
    # wallet file by its whole path in the location field.
    machine.focus("the file area", "tab", "tab")
    machine.step("the open dialog", "ret")
    machine.shot(shots, "drill-5-open-dialog-kit")
    machine.select_stick("the stick in the places")
    machine.open_stick("the stick's folder", listed=changed)
    machine.shot(shots, "drill-6-open-dialog-stick")
    wallet = f"{KIT_FOLDER}/{kit['walletFile']}"
    machine.open_by_name("the kit's wallet file", wallet, shots, "drill-7-wallet-name")

    # Back on the page the focus goes on from the file area: "更换文件", the encryption box,
    # "重新开始", "仅验证备份", then "完成恢复". Its save dialog starts in the name field,
    # which takes a whole path.
    machine.focus("完成恢复", "tab", "tab", "tab", "tab", "tab")
    machine.shot(shots, "drill-8-file-chosen")
    machine.step("the save dialog", "ret")
    machine.key("ctrl-a")
    machine.type(f"{stick}/practice-recovered_data.csv")
    machine.settle("typing the key file's path")
    machine.shot(shots, "drill-9-save-name")
    machine.step("the success page", "ret", colour=SAFE_TO_PULL_BOX)
    machine.shot(shots, "drill-10-success")


def sign(machine, kit, stick, shots):
    """The keys from the success page to the signed page."""
    # The band's button, the watch-only export, then "签名交易".
    machine.focus("签名交易", "tab", "tab", "tab")
    machine.step("the signing page", "ret")
    machine.shot(shots, "drill-11-signing-page")
    # The band's button, then "选择待签名文件".
    machine.focus("选择待签名文件", "tab", "tab")
    machine.step("the batch's open dialog", "ret")
    machine.open_by_name("the kit's batch", kit["batchFile"], shots, "drill-12-batch-name")
    machine.shot(shots, "drill-13-batch-chosen")
    # The focus stays on "选择待签名文件"; then the key source (the mnemonics typed, one
    # stop), the destinations, "返回首页" and "检查交易".
    machine.focus("检查交易", "tab", "tab", "tab", "tab")
    machine.step("the review", "ret")
    machine.shot(shots, "drill-14-review")
    # The review takes the focus; "返回首页", "检查交易", then "签名并保存".
    machine.focus("签名并保存", "tab", "tab", "tab")
    machine.step("the signed batch's save dialog", "ret")
    machine.key("ctrl-a")
    machine.type(f"{stick}/practice-signed_transactions.jsonl")
    machine.settle("typing the signed batch's path")
    machine.shot(shots, "drill-15-save-name")
    machine.step("the signed page", "ret")
    machine.shot(shots, "drill-16-signed")


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    stick, shots = argv[3], argv[4]
    with open(argv[2], encoding="utf-8") as file:
        kit = json.load(file)
    machine = Machine(argv[1], shots)
    try:
        recover(machine, kit, stick, shots)
        sign(machine, kit, stick, shots)
        power_off(machine, shots, "drill-17-closing-dialog")
    except ScreenNotReached as missing:
        machine.shot(shots, "drill-stuck")
        print(f"no new screen after: {missing} (last screen: drill-stuck.png)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
