#!/usr/bin/env python3
"""The terminal tool as a user runs it: a table of cases, each one run of
kestrune-recovery-cli in a fresh empty folder and HOME, checked for its exit
status, its output and the files it leaves.

Usage: cli_cases.py CLI FIXTURES offline|online|loopback [LABEL]
  offline:  every case but the online ones; the machine must have no route
            off it (run it in a network namespace with loopback only).
  online:   the refusal while a route off the machine exists (LABEL names
            the routes), and --allow-online.
  loopback: the offline rule's row for loopback only: verify runs.
Ends with the line "N passed, N failed"; exit status 1 when a case failed.
"""
import csv
import ctypes
import io
import json
import os
import pty
import resource
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

CLI, FIXTURES, PHASE = sys.argv[1], sys.argv[2], sys.argv[3]
LABEL = sys.argv[4] if len(sys.argv) > 4 else "a default route"
PUBLIC1 = os.path.join(FIXTURES, "public-1")
WALLET = os.path.join(PUBLIC1, "wallet.csv")
SHARES = os.path.join(PUBLIC1, "shares.txt")
EXPECTED = open(os.path.join(PUBLIC1, "expected-recovered.csv"), "rb").read()
COUNTS = "记录数: 40\n钱包数: 35\nEVM: 14\nTron: 8\nBitcoin: 7\nBitcoin 测试网: 3\nSolana: 8\n"
ONLINE = "检测到网络连接，此工具必须在离线环境下使用。请断开网络连接后再继续操作。"
GENERIC = "恢复失败，请检测助记词或恢复文件是否正确"
NO_RECORDS = "钱包数据文件中没有可恢复的记录"
UNPROTECTED = "此存储介质无法保护文件权限，其他用户可能读取该文件；请移至受保护的存储位置，或用后删除。"
NOBODY = 65534
AS_NOBODY = ("setpriv", "--reuid", str(NOBODY), "--regid", str(NOBODY), "--clear-groups")


def without_last_column(path):
    """The wallet data file with its last column dropped: a header and records of five fields."""
    rows = list(csv.reader(io.StringIO(open(path, encoding="utf-8", newline="").read())))
    out = io.StringIO()
    csv.writer(out, lineterminator="\n").writerows(row[:-1] for row in rows)
    return out.getvalue().encode()


def share_lines(path):
    return open(path, "rb").read().split(b"\n")[:3]


class Run:
    """One run in a fresh folder (also its HOME); `files` lists what is left there."""

    def __init__(self, args, setup=None, prefix=()):
        self.dir = tempfile.mkdtemp(prefix="kestrune-cli-")
        if setup:
            setup(self.dir)
        before = set(os.listdir(self.dir))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.dir, "LANG": "C.UTF-8"}
        p = subprocess.run(list(prefix) + [CLI] + args, cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=120)
        self.rc, self.out, self.err = p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")
        self.raw = p.stdout + p.stderr
        self.files = sorted(set(os.listdir(self.dir)) - before)

    def path(self, name):
        return os.path.join(self.dir, name)


def write(name, data):
    return lambda d: open(os.path.join(d, name), "wb").write(data)


def typed_through_pty(shares):
    """Runs verify with the three mnemonics typed at the prompts of a pseudo-terminal.
    Returns (exit status, everything the terminal showed)."""
    t = Pty([CLI, "verify", WALLET], tempfile.mkdtemp(prefix="kestrune-cli-"))
    for i, share in enumerate(shares):
        if not t.read_until(PROMPT[i].encode()):
            break
        t.type(share + b"\n")
    t.read_until("未保存".encode())
    status = t.wait()
    os.close(t.fd)
    return os.waitstatus_to_exitcode(status), t.shown.decode(errors="replace")


def raw_controls(data):
    """The control characters in data a terminal would act on: C0 but LF and TAB,
    DEL, C1 as UTF-8, and lone bytes 0x80..0x9F."""
    text = data.decode(errors="surrogateescape")
    return sorted({hex(ord(ch)) for ch in text if (ord(ch) < 0x20 and ch not in "\n\t") or
                   0x7F <= ord(ch) <= 0x9F or 0xDC80 <= ord(ch) <= 0xDC9F})


class Pty:
    """A child on a new pseudo-terminal; `shown` is everything the terminal showed."""

    def __init__(self, argv, cwd, core_limit=None, before_exec=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            if core_limit is not None:
                resource.setrlimit(resource.RLIMIT_CORE, (core_limit, core_limit))
            if before_exec is not None and not before_exec():
                os._exit(255)
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": cwd, "LANG": "C.UTF-8",
                   "PS1": "$ ", "TERM": "dumb"}
            try:
                os.execve(shutil.which(argv[0]) or argv[0], argv, env)
            finally:
                os._exit(127)
        self.shown = b""

    def read_until(self, marker, count=1, limit=60):
        end = time.time() + limit
        while self.shown.count(marker) < count and time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.5)
            if ready:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                self.shown += chunk
        return self.shown.count(marker) >= count

    def type(self, data):
        time.sleep(0.3)  # the prompt is written before echo goes off
        os.write(self.fd, data)

    def wait(self, limit=60):
        """Reads until the terminal closes; a child still running after `limit`
        seconds is killed. Returns its wait status."""
        self.read_until(b"\0", limit=limit)
        done, status = os.waitpid(self.pid, os.WNOHANG)
        if not done:
            os.kill(self.pid, signal.SIGKILL)
            _, status = os.waitpid(self.pid, 0)
        return status


PROMPT = ["第%s个助记词（输入不显示）" % n for n in "一二三"]


def stopped_and_continued(shares):
    """verify under an interactive bash on a pseudo-terminal: the first mnemonic,
    then Ctrl-Z at the second prompt, fg, and the other two typed. Returns
    (the shell saw the job stop, times the second prompt was shown, the
    terminal's text)."""
    cwd = tempfile.mkdtemp(prefix="kestrune-cli-")
    t = Pty(["/bin/bash", "--norc", "--noprofile", "-i"], cwd)
    t.read_until(b"$ ")
    t.type(("%s verify %s\n" % (shlex.quote(CLI), shlex.quote(WALLET))).encode())
    t.read_until(PROMPT[0].encode())
    t.type(shares[0] + b"\n")
    t.read_until(PROMPT[1].encode())
    t.type(b"\x1a")
    stopped = t.read_until(b"Stopped", limit=20)
    t.type(b"fg\n")
    t.read_until(PROMPT[1].encode(), count=2)
    t.type(shares[1] + b"\n")
    t.read_until(PROMPT[2].encode())
    t.type(shares[2] + b"\n")
    t.read_until("未保存".encode())
    t.type(b"exit\n")
    t.wait()
    os.close(t.fd)
    shown = t.shown.decode(errors="replace")
    return stopped, shown.count(PROMPT[1]), shown


def stop_dropped(shares):
    """verify on a pseudo-terminal with no shell: its process group is orphaned,
    so the kernel drops the stop of Ctrl-Z. Returns (exit status, echo was off
    after Ctrl-Z, the terminal's text)."""
    t = Pty([CLI, "verify", WALLET], tempfile.mkdtemp(prefix="kestrune-cli-"))
    t.read_until(PROMPT[0].encode())
    t.type(b"\x1a")
    time.sleep(0.5)
    hidden = not termios.tcgetattr(t.fd)[3] & termios.ECHO
    for i, share in enumerate(shares):
        t.read_until(PROMPT[i].encode())
        t.type(share + b"\n")
    t.read_until("未保存".encode())
    status = t.wait()
    os.close(t.fd)
    return os.waitstatus_to_exitcode(status), hidden, t.shown.decode(errors="replace")


def ended_at_prompt(how):
    """verify on a pseudo-terminal, ended at the first hidden prompt by `how`
    (bytes typed, or a signal sent). Returns (the signal that ended it, echo is
    on again, files left)."""
    cwd = tempfile.mkdtemp(prefix="kestrune-cli-")
    t = Pty([CLI, "verify", WALLET], cwd, core_limit=0)
    t.read_until(PROMPT[0].encode())
    time.sleep(0.3)
    hidden = not termios.tcgetattr(t.fd)[3] & termios.ECHO
    if isinstance(how, bytes):
        t.type(how)
    else:
        os.kill(t.pid, how)
    status = t.wait(limit=20)
    echo = bool(termios.tcgetattr(t.fd)[3] & termios.ECHO)
    os.close(t.fd)
    return (os.WTERMSIG(status) if os.WIFSIGNALED(status) else None), hidden and echo, os.listdir(cwd)


def as_nobody():
    """Turns this (forked) process into the unprivileged user; False where it cannot."""
    try:
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)
        return True
    except OSError:
        return False


def ptrace_attach_errno(pid):
    """Tries PTRACE_ATTACH on pid from a child process of the unprivileged user;
    returns the errno (0 when the attach worked), or None where the user cannot be taken."""
    child = os.fork()
    if child == 0:
        if not as_nobody():
            os._exit(255)
        libc = ctypes.CDLL(None, use_errno=True)
        libc.ptrace.restype = ctypes.c_long
        libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p]
        os._exit(0 if libc.ptrace(16, pid, None, None) == 0 else ctypes.get_errno())
    _, status = os.waitpid(child, 0)
    code = os.waitstatus_to_exitcode(status)
    return None if code == 255 else code


def proc_status(pid):
    fields = {}
    for line in open(f"/proc/{pid}/status"):
        key, _, value = line.partition(":")
        fields[key] = value.strip()
    return fields


def held_at_second_prompt(shares):
    """Runs verify as the unprivileged user in a pseudo-terminal, with core files
    allowed (ulimit -c unlimited), types the first mnemonic, and looks at the
    process at the second prompt; then Ctrl-\\ there. Returns a dict of what
    was seen, or None where the unprivileged user cannot be taken (not root)."""
    folder = tempfile.mkdtemp(prefix="kestrune-cli-")
    try:
        os.chown(folder, NOBODY, NOBODY)
    except OSError:
        return None
    t = Pty([CLI, "verify", WALLET], folder, core_limit=resource.RLIM_INFINITY, before_exec=as_nobody)
    pid = t.pid
    seen = {}
    if t.read_until(PROMPT[0].encode()):
        t.type(shares[0] + b"\n")
        seen["second prompt"] = t.read_until(PROMPT[1].encode())
        time.sleep(0.3)  # the first mnemonic is held; echo goes off
        status = proc_status(pid)
        seen["VmLck kB"] = int(status.get("VmLck", "0 kB").split()[0])
        seen["/proc owner"] = os.stat(f"/proc/{pid}/mem").st_uid
        seen["status owner"] = os.stat(f"/proc/{pid}/status").st_uid
        seen["core limit"] = [line.split()[4:6] for line in open(f"/proc/{pid}/limits")
                              if line.startswith("Max core file size")][0]
        seen["ptrace errno"] = ptrace_attach_errno(pid)
        os.kill(pid, signal.SIGCONT)  # in case an attach stopped it
        t.type(b"\x1c")  # Ctrl-\\
    wait_status = t.wait(limit=30)
    os.close(t.fd)
    seen["core dumped"] = os.WCOREDUMP(wait_status)
    seen["files left"] = os.listdir(folder)
    shutil.rmtree(folder, ignore_errors=True)
    return seen


results = []


def case(name, ok, detail=""):
    results.append(ok)
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail))


def offline_cases():
    r = Run(["verify", WALLET, "--shares", SHARES])
    case("verify, correct input: the counts, no file", r.rc == 0 and r.out == "备份验证通过\n" + COUNTS +
         "未保存任何私钥\n" and r.files == [], f"rc {r.rc}, out {r.out!r}, err {r.err!r}, files {r.files}")

    r = Run(["recover", WALLET, "OUT.csv", "--shares", SHARES])
    saved = open(r.path("OUT.csv"), "rb").read() if os.path.exists(r.path("OUT.csv")) else None
    mode = oct(os.stat(r.path("OUT.csv")).st_mode & 0o777) if saved is not None else None
    case("recover, correct input: a byte-identical file, mode 0600, only it",
         r.rc == 0 and saved == EXPECTED and mode == "0o600" and r.files == ["OUT.csv"] and
         r.out == "恢复成功\n已保存到: OUT.csv\n" + COUNTS, f"rc {r.rc}, mode {mode}, files {r.files}, out {r.out!r}")

    r = Run(["recover", WALLET, "OUT.csv", "--shares", SHARES], setup=write("OUT.csv", b"keep me"))
    case("recover onto an existing OUT without --force: refused, OUT kept",
         r.rc == 1 and "文件已存在: OUT.csv" in r.err and open(r.path("OUT.csv"), "rb").read() == b"keep me",
         f"rc {r.rc}, err {r.err!r}")

    r = Run(["recover", "--force", WALLET, "OUT.csv", "--shares", SHARES], setup=write("OUT.csv", b"old"))
    case("recover onto an existing OUT with --force: replaced",
         r.rc == 0 and open(r.path("OUT.csv"), "rb").read() == EXPECTED, f"rc {r.rc}, err {r.err!r}")

    two = b"\n".join(share_lines(SHARES)[:2]) + b"\n"
    for name, args, setup, message in [
        ("a shares file of two lines", ["--shares", "s.txt"], write("s.txt", two), "助记词文件必须正好有 3 行"),
        ("a missing shares file", ["--shares", "none.txt"], None, "读取助记词文件失败: No such file or directory"),
        ("a shares file that is not UTF-8", ["--shares", "s.txt"], write("s.txt", b"\xff\n\xff\n\xff\n"),
         "读取助记词文件失败: stream did not contain valid UTF-8"),
        ("a blank mnemonic", ["--shares", "s.txt"], write("s.txt", b" \n\t\n\xe3\x80\x80\n"), "恢复失败: 所有分片都不能为空"),
    ]:
        r = Run(["verify", WALLET] + args, setup=setup)
        case(name + ": a clear error", r.rc == 1 and message in r.err and r.out == "", f"rc {r.rc}, err {r.err!r}")

    wrong = share_lines(os.path.join(FIXTURES, "public-2", "shares.txt"))[0]
    r = Run(["verify", WALLET, "--shares", "s.txt"],
            setup=write("s.txt", b"\n".join([wrong] + share_lines(SHARES)[1:]) + b"\n"))
    case("a wrong mnemonic: status 1, the message and the diagnostic",
         r.rc == 1 and r.err.startswith(GENERIC + "\n诊断: recover address ") and r.out == "",
         f"rc {r.rc}, err {r.err!r}")

    for name, data, message in [
        ("a wallet data file that is not UTF-8", b"Wallet\n\xff\n", "读取文件失败: stream did not contain valid UTF-8"),
        ("an empty wallet data file", b"", "恢复失败: 私钥文件内容不能为空"),
    ]:
        r = Run(["verify", "w.csv", "--shares", SHARES], setup=write("w.csv", data))
        case(name + ": the shell's text", r.rc == 1 and message in r.err, f"rc {r.rc}, err {r.err!r}")

    five = write("w.csv", without_last_column(WALLET))
    for name, args in [
        ("verify", ["verify", "w.csv", "--shares", SHARES]),
        ("recover", ["recover", "w.csv", "OUT.csv", "--shares", SHARES]),
    ]:
        r = Run(args, setup=five)
        case(name + ", a wallet data file that lost a column: no record is no success",
             r.rc == 1 and r.err.startswith(NO_RECORDS + "\n") and r.out == "" and r.files == [],
             f"rc {r.rc}, out {r.out!r}, err {r.err!r}, files {r.files}")

    for name, args, rc, where, text in [
        ("no command: usage, status 2", [], 2, "err", "用法:"),
        ("an unknown option: usage, status 2", ["verify", WALLET, "--mnemonic", "x"], 2, "err", "未知选项: --mnemonic"),
        ("--help", ["--help"], 0, "out", "kestrune-recovery-cli recover WALLET.csv OUT.csv"),
        ("--help with an unknown option: the help, status 0", ["--help", "--bogus"], 0, "out",
         "kestrune-recovery-cli recover WALLET.csv OUT.csv"),
        ("--version", ["--version"], 0, "out", "(core v0.1.3.1)"),
    ]:
        r = Run(args)
        case(name, r.rc == rc and text in getattr(r, where), f"rc {r.rc}, out {r.out!r}, err {r.err!r}")

    hostile_text_cases()
    out_check_cases()

    shares = share_lines(SHARES)
    rc, shown = typed_through_pty(shares)
    leaked = [i + 1 for i, s in enumerate(shares) if s.decode().split()[0] in shown]
    case("mnemonics typed at no-echo prompts of a terminal",
         rc == 0 and shown.count("（输入不显示）") == 3 and COUNTS.replace("\n", "\r\n") in shown and not leaked,
         f"rc {rc}, echoed mnemonics {leaked}, shown {len(shown)} bytes")

    stopped, prompts, shown = stopped_and_continued(shares)
    leaked = [i + 1 for i, s in enumerate(shares) if s.decode().split()[0] in shown]
    case("Ctrl-Z at the second hidden prompt, then fg: the prompt again, no echo, the run goes on",
         stopped and prompts == 2 and COUNTS.replace("\n", "\r\n") in shown and not leaked,
         f"stopped {stopped}, second prompt shown {prompts} times, echoed mnemonics {leaked}")

    rc, hidden, shown = stop_dropped(shares)
    leaked = [i + 1 for i, s in enumerate(shares) if s.decode().split()[0] in shown]
    case("Ctrl-Z at a hidden prompt with no shell to continue the tool: echo stays off",
         rc == 0 and hidden and not leaked, f"rc {rc}, echo off {hidden}, echoed mnemonics {leaked}")

    for name, how in [("Ctrl-C", b"\x03"), ("Ctrl-\\", b"\x1c"), ("SIGTERM", signal.SIGTERM),
                      ("SIGHUP", signal.SIGHUP)]:
        expected = {b"\x03": signal.SIGINT, b"\x1c": signal.SIGQUIT}.get(how, how)
        sig, restored, files = ended_at_prompt(how)
        case(f"{name} at a hidden prompt: echo restored, ended by the signal",
             sig == expected and restored and files == [], f"signal {sig}, echo restored {restored}, files {files}")

    # The process that holds a mnemonic, run as an ordinary user with core
    # files allowed: what another process of that user, and a crash, can get.
    seen = held_at_second_prompt(shares)
    if seen is None:
        print("skip the hardening cases: they need root to run the tool as an ordinary user")
        return
    for name, ok in [
        ("at the second prompt", seen.get("second prompt")),
        ("not dumpable: /proc/PID/mem belongs to root", seen.get("/proc owner") == 0),
        ("not dumpable: /proc/PID/status belongs to root", seen.get("status owner") == 0),
        ("ptrace attach by the same user: EPERM", seen.get("ptrace errno") == 1),
        ("the mnemonic's memory is locked: VmLck > 0", seen.get("VmLck kB", 0) > 0),
        ("core file size limit 0, soft and hard", seen.get("core limit") == ["0", "0"]),
        ("Ctrl-\\ at the second prompt: no core dumped", seen.get("core dumped") is False),
        ("Ctrl-\\ at the second prompt: no core file", seen.get("files left") == []),
    ]:
        case("run as an ordinary user, " + name, bool(ok), str(seen))


# Control characters as a hostile wallet file holds them: a window title with
# a bell, a screen clear, a cursor move, the single-byte CSI, a carriage
# return and a DEL.
HOSTILE = "\x1b]0;x\x07\x1b[2J\x1b[1;1H\u009b2K\r\x7f备份验证通过"
HOSTILE_SHOWN = "\\x1b]0;x\\x07\\x1b[2J\\x1b[1;1H\\xc2\\x9b2K\\x0d\\x7f备份验证通过"


def wallet_with(fields):
    """The fixture's wallet file with fields (column: text) in its first record."""
    import csv
    import io
    lines = open(WALLET, encoding="utf-8").read().split("\n")
    record = next(csv.reader([lines[1]]))
    for column, text in fields.items():
        record[column] = text
    out = io.StringIO()
    csv.writer(out, lineterminator="").writerow(record)
    return "\n".join([lines[0], out.getvalue()] + lines[2:]).encode()


def hostile_text_cases():
    """Control characters from the wallet file, its name and OUT's name reach the
    terminal shown as escapes, never raw."""
    row = next(__import__("csv").reader([open(WALLET, encoding="utf-8").read().split("\n")[1]]))
    label, chain, address, path = 0, 3, 4, 5
    bad_name = b"w\x1b[2J\r\x9b\xc2\x9b\x7f.csv"
    for name, data, file_name, out_name, rc, message in [
        ("in a chain tag", wallet_with({chain: HOSTILE}), "w.csv", "OUT.csv", 1,
         "诊断: unsupported chainID:" + HOSTILE_SHOWN),
        ("in an address", wallet_with({address: HOSTILE}), "w.csv", "OUT.csv", 1,
         "诊断: recover address " + HOSTILE_SHOWN + " failed"),
        ("in a derivation path", wallet_with({path: row[path] + HOSTILE}), "w.csv", "OUT.csv", 1,
         "诊断: recover address " + row[address] + " failed: DerivationPath error"),
        ("in a label, with a wrong address", wallet_with({label: HOSTILE, address: HOSTILE + "2"}), "w.csv",
         "OUT.csv", 1, HOSTILE_SHOWN + "2 failed"),
        # The core takes any label: the run succeeds, and the label is not shown.
        ("in a label alone", wallet_with({label: HOSTILE}), "w.csv", "OUT.csv", 0, "记录数: 40"),
        ("in the wallet file's name (not UTF-8)", b"Wallet\n\xff\n", bad_name, "OUT.csv", 1,
         "读取文件失败: stream did not contain valid UTF-8"),
        ("in OUT's name", open(WALLET, "rb").read(), "w.csv", bad_name, 0,
         "已保存到: w\\x1b[2J\\x0d\\x9b\\xc2\\x9b\\x7f.csv"),
    ]:
        for action in ["verify", "recover"]:
            args = [action, file_name] + ([out_name] if action == "recover" else []) + ["--shares", SHARES]
            r = Run(args, setup=lambda d, n=file_name, b=data: open(os.path.join(os.fsencode(d), os.fsencode(n)),
                                                                    "wb").write(b))
            expected = rc if action == "recover" or "OUT" not in name else 0
            shown = message if action == "recover" or "OUT" not in name else "记录数: 40"
            controls = raw_controls(r.raw)
            case(f"control characters {name}, {action}: status {expected}, shown as escapes",
                 r.rc == expected and shown in r.out + r.err and not controls,
                 f"rc {r.rc}, raw controls {controls}, out {r.out!r}, err {r.err!r}")

    r = Run(["verify", "w.csv", "--shares", SHARES, "--bogus" + HOSTILE])
    case("control characters in an unknown option: usage, shown as escapes",
         r.rc == 2 and "未知选项: --bogus" + HOSTILE_SHOWN in r.err and not raw_controls(r.raw),
         f"rc {r.rc}, err {r.err!r}")


def out_check_cases():
    """recover refuses an OUT it cannot save before the first prompt, on a terminal
    where a prompt would show."""
    def run_on_pty(setup, out, extra=(), via=()):
        cwd = tempfile.mkdtemp(prefix="kestrune-cli-")
        setup(cwd)
        before = sorted(os.listdir(cwd))
        t = Pty(list(via) + [CLI, "recover", WALLET, out] + list(extra), cwd)
        status = t.wait(limit=20)
        os.close(t.fd)
        return os.waitstatus_to_exitcode(status), t.shown.decode(errors="replace"), before, sorted(
            os.listdir(cwd))

    def nothing(d):
        pass

    # A folder on which root cannot write either: a read-only bind mount, in a
    # mount namespace of its own.
    read_only = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                 'mount --bind ro ro && mount -o remount,bind,ro ro && exec "$@"', "_"]
    rows = [
        ("a dangling symlink at OUT", lambda d: os.symlink("missing", os.path.join(d, "OUT.csv")), "OUT.csv",
         [], [], "文件已存在: OUT.csv"),
        ("a symlink to a file at OUT", lambda d: (write("t.csv", b"keep")(d), os.symlink(
            "t.csv", os.path.join(d, "OUT.csv"))), "OUT.csv", [], [], "文件已存在: OUT.csv"),
        ("a folder at OUT, with --force", lambda d: os.mkdir(os.path.join(d, "OUT.csv")), "OUT.csv", ["--force"],
         [], "保存位置是一个文件夹: OUT.csv"),
        ("a missing folder", nothing, "none/OUT.csv", [], [], "保存文件的文件夹不存在: none"),
        ("a missing folder, with --force", nothing, "none/OUT.csv", ["--force"], [], "保存文件的文件夹不存在: none"),
        ("a read-only folder", lambda d: os.mkdir(os.path.join(d, "ro")), "ro/OUT.csv", ["--force"], read_only,
         "保存文件的文件夹不可写: ro: Read-only file system"),
        ("an empty name", nothing, "", [], [], "保存位置缺少文件名: "),
        ("a folder with no file name", lambda d: os.mkdir(os.path.join(d, "sub")), "sub/", ["--force"], [],
         "保存位置缺少文件名: sub/"),
        ("a 256-byte name", nothing, "k" * 252 + ".csv", [], [], "文件名过长（256 字节，此文件夹最多 255 字节）: kkk"),
    ]
    if can_drop_to_nobody():
        # The unprivileged user, as root ignores folder modes.
        rows.append(("a folder of mode 0300, as an ordinary user", locked_folder, "locked/OUT.csv", [],
                     AS_NOBODY if os.geteuid() == 0 else [], "保存文件的文件夹不可读: locked: Permission denied"))
    else:
        print("skip OUT in a folder of mode 0300: cannot run the tool as an ordinary user here")
    for name, setup, out, extra, via, message in rows:
        rc, shown, before, after = run_on_pty(setup, out, extra, via)
        case(f"{name}: refused before the first prompt",
             rc == 1 and message in shown and "助记词" not in shown and before == after,
             f"rc {rc}, shown {shown!r}, files {before} -> {after}")


def can_drop_to_nobody():
    """Whether the cases can run the tool as an ordinary user (root ignores folder modes)."""
    if os.geteuid() != 0:
        return True
    try:
        return subprocess.run(AS_NOBODY + ("true",), capture_output=True).returncode == 0
    except OSError:
        return False


def locked_folder(d):
    """A folder "locked" that nobody may write but not read (mode 0300)."""
    os.chmod(d, 0o755)
    os.mkdir(os.path.join(d, "locked"), 0o700)
    if os.geteuid() == 0:
        os.chown(os.path.join(d, "locked"), NOBODY, NOBODY)
    os.chmod(os.path.join(d, "locked"), 0o300)


def killed_in_slow_flush():
    """recover --force over an existing OUT, every fsync held for 3 s by strace, and
    SIGTERM while the first is held. Returns (exit status, OUT's bytes, the folder's files)."""
    d = tempfile.mkdtemp(prefix="kestrune-cli-")
    write("OUT.csv", b"old")(d)
    log = os.path.join(tempfile.mkdtemp(prefix="kestrune-strace-"), "log")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": d, "LANG": "C.UTF-8"}
    tracer = subprocess.Popen(["strace", "-f", "-o", log, "-e", "trace=fsync", "-e",
                               "inject=fsync:delay_enter=3000000", CLI, "recover", "--force", "--shares",
                               SHARES, WALLET, "OUT.csv"], cwd=d, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + 60
    while tracer.poll() is None and time.time() < end:
        if os.path.exists(log) and b"fsync(" in open(log, "rb").read():
            children = open(f"/proc/{tracer.pid}/task/{tracer.pid}/children").read().split()
            for child in children:
                os.kill(int(child), signal.SIGTERM)
            break
        time.sleep(0.05)
    rc = tracer.wait(timeout=60)
    return rc, open(os.path.join(d, "OUT.csv"), "rb").read(), sorted(os.listdir(d))


MKFS_VFAT = shutil.which("mkfs.vfat") or next(
    (p for p in ("/usr/sbin/mkfs.vfat", "/sbin/mkfs.vfat") if os.path.exists(p)), None)


# Mounts a vfat image around one command (see the script for its arguments).
IN_VFAT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "common",
                       "testing", "in_vfat.sh")


def vfat_image(d):
    """An 8 MiB vfat image "fat.img" with the folders "fat" to mount it on and "fat-copy"."""
    subprocess.run(["truncate", "-s", "8M", os.path.join(d, "fat.img")], check=True)
    subprocess.run([MKFS_VFAT, os.path.join(d, "fat.img")], check=True, capture_output=True)
    os.mkdir(os.path.join(d, "fat"))
    os.mkdir(os.path.join(d, "fat-copy"))


def vfat_cases():
    """Saving on a real vfat medium: no unnamed files there (the named temporary is used) and
    no file modes (the saved file is not 0600, so one warning line)."""
    if MKFS_VFAT is None:
        print("skip saving on vfat: mkfs.vfat is not installed (dosfstools)")
        return
    if os.geteuid() != 0:
        print("skip saving on vfat: a loop mount needs root")
        return
    rows = [
        ("a new file on vfat: saved, one warning line, no other file", "", []),
        ("--force over a file on vfat: replaced, one warning line, no other file", "old", ["--force"]),
    ]
    for name, old, force in rows:
        prefix = ("unshare", "-m", "--propagation", "private", "--", IN_VFAT,
                  "fat.img", "fat", "fat-copy", old)
        r = Run(["recover"] + force + ["--shares", SHARES, WALLET, "fat/recovered_data.csv"],
                setup=vfat_image, prefix=prefix)
        if "mounted" not in r.files:
            # As root a missing driver is a missing tool: the row fails rather than passing unseen.
            case(name, False, "cannot mount a vfat image (needs vfat in the kernel, or fusefat): "
                 f"{(r.err.strip().splitlines() or [''])[0]}")
            continue
        left = sorted(os.listdir(r.path("fat-copy")))
        saved = open(r.path("fat-copy/recovered_data.csv"), "rb").read() if left == ["recovered_data.csv"] else None
        case(name, r.rc == 0 and r.err == UNPROTECTED + "\n" and r.out.startswith("恢复成功\n") and
             saved == EXPECTED and left == ["recovered_data.csv"],
             f"rc {r.rc}, err {r.err!r}, left {left}, saved as expected {saved == EXPECTED}")


# The private keys of the recovered-key file, to look for in every file a save leaves.
KEYS = [row[3].encode() for row in csv.reader(io.StringIO(EXPECTED.decode())) if len(row) == 4 and
        len(row[3]) >= 32]

# Mounts an ext4 image around one command, as common/testing/in_vfat.sh does a vfat one.
IN_EXT4 = ('mount -o loop "$1" "$2" || exit 1; : >mounted; [ -z "$4" ] || printf %s "$4" >"$2/recovered_data.csv"; '
           'mnt=$2 copy=$3; shift 4; "$@"; status=$?; cp -a "$mnt/." "$copy/"; umount "$mnt"; exit $status')


def on_medium(kind, d, old, argv):
    """Runs argv in d with the image d/m.img (vfat or ext4) mounted on d/m in a mount
    namespace of its own, OLD put in m/recovered_data.csv first unless empty. Returns
    (the run, the files the medium holds afterwards with their bytes)."""
    copy = os.path.join(d, "m-copy")
    shutil.rmtree(copy, ignore_errors=True)
    os.mkdir(copy)
    wrapper = [IN_VFAT] if kind == "vfat" else ["sh", "-c", IN_EXT4, "_"]
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": d, "LANG": "C.UTF-8"}
    p = subprocess.run(["unshare", "-m", "--propagation", "private", "--"] + wrapper +
                       ["m.img", "m", "m-copy", old] + argv, cwd=d, env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=180)
    files = {name: open(os.path.join(copy, name), "rb").read() for name in sorted(os.listdir(copy))
             if name != "lost+found"}
    return p, files


def gdb_killing(steps):
    """The gdb command line that runs the tool (its arguments follow), stops it at the
    first call of each step in turn (a step: function names, comma-separated), and
    kills it at the last one."""
    commands = ["set breakpoint pending on", "set confirm off", "set pagination off",
                "set debuginfod enabled off"]
    for i, step in enumerate(steps):
        if i:
            commands.append("delete")
        commands += ["break " + name for name in step.split(",")]
        commands.append("continue" if i else "run")
    argv = ["gdb", "-nx", "-batch"]
    for command in commands + ["kill"]:
        argv += ["-ex", command]
    return argv + ["--args"]


def killed_saves_cases():
    """A save killed (SIGKILL, from gdb) at each of its named steps, on vfat (no unnamed
    files: a sealed temporary) and ext4 (an unnamed file): no private key can be read
    from any file left, and the next save there reports and removes any temporary."""
    if os.geteuid() != 0:
        print("skip the saves killed at each step: mounting the images needs root")
        return
    missing = [tool for tool, found in [("gdb", shutil.which("gdb")), ("mkfs.vfat", MKFS_VFAT),
                                        ("mkfs.ext4", shutil.which("mkfs.ext4") or
                                         os.path.exists("/usr/sbin/mkfs.ext4") and "/usr/sbin/mkfs.ext4")]
               if not found]
    if missing:
        case("saves killed at each step", False, f"missing {missing} (scripts/install-deps.sh test installs them)")
        return
    out = "m/recovered_data.csv"
    rows = [
        # (what, medium, OUT before, --force, the steps, what OUT holds afterwards: None absent, b"old", or "sealed")
        ("vfat, a new file, killed at the rename", "vfat", "", [], ["renameat2,renameat"], None),
        ("vfat, --force, killed at the rename", "vfat", "old", ["--force"], ["renameat2,renameat"], b"old"),
        ("vfat, --force, killed after the rename at the clear write", "vfat", "old", ["--force"],
         ["renameat2,renameat", "pwrite64"], "sealed"),
        # After the first link, the next step that names or removes a file: the old file's removal.
        ("ext4, --force, killed at the step after the first link", "ext4", "old", ["--force"],
         ["linkat", "renameat2,renameat,unlinkat"], b"old"),
        ("ext4, --force, killed at the link after the removal", "ext4", "old", ["--force"], ["unlinkat", "linkat"],
         None),
    ]
    for name, kind, old, force, steps, holds in rows:
        d = tempfile.mkdtemp(prefix="kestrune-cli-")
        subprocess.run(["truncate", "-s", "8M", os.path.join(d, "m.img")], check=True)
        mkfs = [MKFS_VFAT] if kind == "vfat" else [shutil.which("mkfs.ext4") or "/usr/sbin/mkfs.ext4", "-q"]
        subprocess.run(mkfs + [os.path.join(d, "m.img")], check=True, capture_output=True)
        os.mkdir(os.path.join(d, "m"))
        args = ["recover"] + force + ["--shares", SHARES, WALLET, out]
        p, files = on_medium(kind, d, old, gdb_killing(steps) + [CLI] + args)
        stopped = b"Breakpoint " in p.stdout and "恢复成功".encode() not in p.stdout
        readable = sorted({f for f, data in files.items() for key in KEYS if key in data})
        temps = [f for f in files if f != "recovered_data.csv"]
        kept = files.get("recovered_data.csv")
        held = kept is None if holds is None else (kept == holds if holds != "sealed" else
                                                   kept is not None and len(kept) == len(EXPECTED))
        case(f"save killed: {name}: no key readable in any file left",
             os.path.exists(os.path.join(d, "mounted")) and stopped and not readable and held and
             all(f.startswith(".kr") and f.endswith(".tmp") for f in temps),
             f"stopped {stopped}, files {sorted(files)}, keys readable in {readable}, OUT {kept[:20] if kept else kept}, "
             f"gdb {p.stdout.decode(errors='replace')[-300:]!r}")

        p, files = on_medium(kind, d, "", [CLI, "recover", "--force", "--shares", SHARES, WALLET, out])
        err = p.stderr.decode(errors="replace")
        reported = all(t in err for t in temps) and (not temps or "已擦除并删除" in err)
        case(f"save killed: {name}: the next save reports and removes what it left ({len(temps)} temporary)",
             p.returncode == 0 and list(files) == ["recovered_data.csv"] and files["recovered_data.csv"] == EXPECTED
             and reported, f"rc {p.returncode}, err {err!r}, files {sorted(files)}")


def saving_cases():
    """How the key file is saved: one row per case, each checked for the files it leaves."""
    ascii_255 = "k" * 251 + ".csv"
    chinese = "钥" * 83 + ".csv"  # 253 bytes
    rows = [
        ("a 255-byte ASCII name: saved", ["recover", WALLET, ascii_255, "--shares", SHARES], (),
         lambda r: r.rc == 0 and r.files == [ascii_255] and open(r.path(ascii_255), "rb").read() == EXPECTED),
        ("an 83-character Chinese name of 253 bytes: saved", ["recover", WALLET, chinese, "--shares", SHARES],
         (), lambda r: r.rc == 0 and r.files == [chinese] and open(r.path(chinese), "rb").read() == EXPECTED),
        ("a private file: no warning line", ["recover", WALLET, "OUT.csv", "--shares", SHARES], (),
         lambda r: r.rc == 0 and r.err == ""),
    ]
    for name, args, prefix, ok in rows:
        r = Run(args, prefix=prefix)
        case(name, ok(r), f"rc {r.rc}, out {r.out!r}, err {r.err!r}, files {r.files}")

    vfat_cases()
    killed_saves_cases()

    if shutil.which("strace"):
        rc, old, files = killed_in_slow_flush()
        case("SIGTERM while the new file is flushed: the old file intact, no other file",
             rc in (-signal.SIGTERM, 128 + signal.SIGTERM) and old == b"old" and files == ["OUT.csv"],
             f"rc {rc}, OUT kept {old == b'old'}, files {files}")
    else:
        print("skip SIGTERM while the new file is flushed: strace is not installed")


def repeated_wallet(records):
    """public-1's wallet data file with its records repeated up to `records` records: the
    same keys again, as many times as needed for a run of several chunks."""
    rows = list(csv.reader(io.StringIO(open(WALLET, encoding="utf-8", newline="").read())))
    body = rows[1:] * (records // (len(rows) - 1) + 1)
    out = io.StringIO()
    csv.writer(out, lineterminator="\n").writerows([rows[0]] + body[:records])
    return out.getvalue().encode()


def progress_counts(shown):
    """The (done, total) pairs of the progress lines a terminal showed, in order."""
    text = shown.decode(errors="replace")
    pairs = []
    for part in text.split("\r")[1:]:
        if part.startswith("已完成 ") and " 条记录" in part:
            done, total = part[len("已完成 "):part.index(" 条记录")].split(" / ")
            pairs.append((int(done.replace(",", "")), int(total.replace(",", ""))))
    return pairs


def progress_cases():
    """The count of records done while a large wallet recovers, and Ctrl-C during it."""
    records = 30000
    wallet_dir = tempfile.mkdtemp(prefix="kestrune-cli-")
    big = os.path.join(wallet_dir, "big.csv")
    write("big.csv", repeated_wallet(records))(wallet_dir)
    total = "30,000"

    d = tempfile.mkdtemp(prefix="kestrune-cli-")
    t = Pty([CLI, "recover", big, "OUT.csv", "--shares", SHARES], d)
    status = t.wait(limit=240)
    seen = progress_counts(t.shown)
    rising = [done for done, _ in seen]
    case("recover on a terminal: one progress line rewritten in place, rising to every record",
         os.waitstatus_to_exitcode(status) == 0 and len(seen) >= 3 and rising == sorted(set(rising)) and
         seen[-1] == (records, records) and all(n == records for _, n in seen) and
         ("已完成 %s / %s 条记录" % (total, total)).encode() in t.shown and
         "\n已完成".encode() not in t.shown and os.listdir(d) == ["OUT.csv"],
         f"status {status}, counts {seen[:3]}...{seen[-2:]}, files {os.listdir(d)}")

    r = Run(["verify", big, "--shares", SHARES])
    case("verify with standard error not a terminal: no progress text",
         r.rc == 0 and r.err == "" and "记录数: 30000" in r.out, f"rc {r.rc}, err {r.err[:200]!r}")

    d = tempfile.mkdtemp(prefix="kestrune-cli-")
    t = Pty([CLI, "recover", big, "OUT.csv", "--shares", SHARES], d)
    started = t.read_until("\r已完成".encode(), count=2, limit=120)
    os.write(t.fd, b"\x03")
    stopped_at = time.time()
    status = t.wait(limit=60)
    took = time.time() - stopped_at
    seen = progress_counts(t.shown)
    case("Ctrl-C during recover: stops before the end, says so, no OUT and no other file",
         started and os.waitstatus_to_exitcode(status) == 128 + signal.SIGINT and
         "已停止，未保存任何文件".encode() in t.shown and os.listdir(d) == [] and
         seen[-1][0] < records,
         f"started {started}, status {status}, {took:.1f} s, counts {seen[-2:]}, files {os.listdir(d)}")
CHINESE_PASS = "口令一二三四五六七八九十"  # 12 code points, 36 bytes
AGE_HEAD = b"age-encryption.org/v1\n-> scrypt "
TOO_SHORT = "加密口令至少需要 12 个字符"
MISMATCH = "两次输入的加密口令不一致"


def with_bad_last_address(records):
    """repeated_wallet(records) with its last record's address changed: every chunk but the
    last recovers, and the answer is that of one call on the whole text."""
    rows = list(csv.reader(io.StringIO(open(WALLET, encoding="utf-8", newline="").read())))
    body = (rows[1:] * (records // (len(rows) - 1) + 1))[:records]
    last = list(body[-1])
    last[4] = last[4][:-1] + ("b" if last[4][-1] != "b" else "c")
    out = io.StringIO()
    csv.writer(out, lineterminator="\n").writerows([rows[0]] + body[:-1] + [last])
    return out.getvalue().encode()


def on_one_processor():
    """Keeps the (forked) process on one processor: the run lasts on any machine."""
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
    return True


def fallback_stop_cases():
    """Ctrl-C while one call on the whole text gives the answer (a failed chunk, or a text
    that cannot be cut into records), on one processor; and threads the system refuses."""
    records = 150000  # seconds of work on one processor of any speed
    chunk = 1000  # records of the runner's largest chunk
    last_piece = 50  # and of its smallest, the failing last one
    wallet_dir = tempfile.mkdtemp(prefix="kestrune-cli-")
    bad_last = os.path.join(wallet_dir, "bad-last.csv")
    write("bad-last.csv", with_bad_last_address(records))(wallet_dir)

    d = tempfile.mkdtemp(prefix="kestrune-cli-")
    t = Pty([CLI, "recover", bad_last, "OUT.csv", "--shares", SHARES], d, before_exec=on_one_processor)
    t.read_until("\r已完成".encode(), limit=120)
    began = time.time()
    # The chunks reach records - last_piece; a count past it comes from the one call.
    in_call = False
    while not in_call and t.read_until(b"\r", count=t.shown.count(b"\r") + 1, limit=240):
        in_call = any(records - last_piece < done < records for done, _ in progress_counts(t.shown))
    chunk_seconds = (time.time() - began) / (records / chunk)
    os.write(t.fd, b"\x03")
    stopped_at = time.time()
    status = t.wait(limit=240)
    took = time.time() - stopped_at
    seen = progress_counts(t.shown)
    rising = [done for done, _ in seen]
    case("Ctrl-C during the one call after a failed last chunk: stopped within 2 s plus one chunk, "
         "the count rising to the end, no file",
         in_call and os.waitstatus_to_exitcode(status) == 128 + signal.SIGINT and
         took < 2 + chunk_seconds and rising == sorted(set(rising)) and
         "已停止，未保存任何文件".encode() in t.shown and os.listdir(d) == [],
         f"in the call {in_call}, status {status}, {took:.2f} s (chunk {chunk_seconds:.2f} s), "
         f"counts {seen[-3:]}, files {os.listdir(d)}")

    # An unterminated quote at the end: the text cannot be cut, one call reads it whole.
    open_quote = os.path.join(wallet_dir, "open-quote.csv")
    write("open-quote.csv", repeated_wallet(records) + b'"open,a,b,c,d,e\n')(wallet_dir)
    d = tempfile.mkdtemp(prefix="kestrune-cli-")
    t = Pty([CLI, "verify", open_quote, "--shares", SHARES], d, before_exec=on_one_processor)
    time.sleep(0.5)
    os.write(t.fd, b"\x03")
    stopped_at = time.time()
    status = t.wait(limit=240)
    took = time.time() - stopped_at
    rc = os.waitstatus_to_exitcode(status)
    stopped = rc == 128 + signal.SIGINT and "已停止，未保存任何文件".encode() in t.shown
    failed = rc == 1 and "诊断: ".encode() in t.shown
    case("Ctrl-C while a text with a CSV error at its end is read whole: stopped or failed "
         "within 2 s plus one chunk, no file",
         (stopped or failed) and took < 2 + chunk_seconds and os.listdir(d) == [],
         f"status {status}, {took:.2f} s, shown {t.shown[-200:]!r}, files {os.listdir(d)}")

    if not can_drop_to_nobody():
        print("skip threads refused under RLIMIT_NPROC: cannot run as an ordinary user")
        return

    def one_process():
        # Root is not bound by the limit: the tool runs as nobody, who may
        # start no process or thread at all.
        resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))
        return os.geteuid() != 0 or as_nobody()

    wallet = os.path.join(wallet_dir, "threads.csv")
    write("threads.csv", repeated_wallet(30000))(wallet_dir)
    bad_last = os.path.join(wallet_dir, "threads-bad-last.csv")
    write("threads-bad-last.csv", with_bad_last_address(30000))(wallet_dir)
    os.chmod(wallet_dir, 0o755)
    os.chmod(wallet, 0o644)
    shares = os.path.join(wallet_dir, "shares.txt")
    shutil.copy(SHARES, shares)
    os.chmod(shares, 0o644)
    for name, path, expected_rc, expected in [
            ("a wallet that recovers", wallet, 0, "备份验证通过"),
            ("a failing last record", bad_last, 1, "诊断: ")]:
        os.chmod(path, 0o644)
        d = tempfile.mkdtemp(prefix="kestrune-cli-")
        os.chmod(d, 0o777)
        t = Pty([CLI, "verify", path, "--shares", shares], d, before_exec=one_process)
        status = t.wait(limit=240)
        case(f"no thread may start (RLIMIT_NPROC 1), {name}: no abort, the same answer",
             os.WIFEXITED(status) and os.WEXITSTATUS(status) == expected_rc and
             expected.encode() in t.shown and b"terminate called" not in t.shown,
             f"status {status}, shown {t.shown[-300:]!r}")


def through_pty(argv, cwd, answers):
    """Runs argv on a pseudo-terminal, typing each (prompt, line) answer when its
    prompt shows. Returns (exit status, everything the terminal showed)."""
    t = Pty(argv, cwd)
    for prompt, line in answers:
        if not t.read_until(prompt.encode()):
            break
        t.type(line.encode() + b"\n")
    status = t.wait()
    return os.waitstatus_to_exitcode(status), t.shown


def sealed_file(passphrase=CHINESE_PASS):
    """An encrypted recovered-key file written by the tool, as bytes."""
    r = Run(["recover", "--encrypt", WALLET, "OUT.csv.age", "--shares", SHARES, "--passphrase-file", "p"],
            setup=write("p", passphrase.encode() + b"\n"))
    return open(r.path("OUT.csv.age"), "rb").read() if r.rc == 0 else b""


def encryption_cases():
    """The encrypted save and decrypt: one row per case, each checked for its status and files."""
    pass_file = write("p", CHINESE_PASS.encode() + b"\n")

    r = Run(["recover", "--encrypt", WALLET, "OUT.csv.age", "--shares", SHARES, "--passphrase-file", "p"],
            setup=pass_file)
    sealed = open(r.path("OUT.csv.age"), "rb").read() if "OUT.csv.age" in r.files else b""
    mode = oct(os.stat(r.path("OUT.csv.age")).st_mode & 0o777) if sealed else None
    case("recover --encrypt: an age file, mode 0600, the counts and the age line",
         r.rc == 0 and sealed.startswith(AGE_HEAD) and mode == "0o600" and r.files == ["OUT.csv.age"] and
         "文件已用 age 格式加密\n" in r.out and COUNTS in r.out and EXPECTED not in r.raw,
         f"rc {r.rc}, out {r.out!r}, err {r.err!r}, files {r.files}")

    def with_sealed(d, data=sealed):
        open(os.path.join(d, "IN.age"), "wb").write(data)
        pass_file(d)

    flipped = bytearray(sealed)
    flipped[-5] ^= 0x01  # inside the last chunk's tag
    rows = [
        ("decrypt: the recovered-key file, byte for byte, mode 0600", sealed, [],
         lambda r: r.rc == 0 and open(r.path("OUT.csv"), "rb").read() == EXPECTED and
         oct(os.stat(r.path("OUT.csv")).st_mode & 0o777) == "0o600" and "OUT.csv" in r.files),
        ("decrypt, a wrong passphrase: status 1, no OUT", sealed, ["wrong"],
         lambda r: r.rc == 1 and "口令错误" in r.err and "OUT.csv" not in r.files),
        ("decrypt, one flipped byte in the last chunk: status 1, no OUT", bytes(flipped), [],
         lambda r: r.rc == 1 and "文件已损坏或不完整" in r.err and "OUT.csv" not in r.files),
        ("decrypt, a file cut in the middle: status 1, no OUT", sealed[:len(sealed) // 2], [],
         lambda r: r.rc == 1 and "文件已损坏或不完整" in r.err and "OUT.csv" not in r.files),
        ("decrypt, not an age file: status 1, no OUT", EXPECTED, [],
         lambda r: r.rc == 1 and "文件头无效" in r.err and "OUT.csv" not in r.files),
    ]
    for name, data, passphrase, ok in rows:
        def setup(d, data=data, passphrase=passphrase):
            with_sealed(d, data)
            if passphrase:
                write("p", passphrase[0].encode() + b"\n")(d)
        r = Run(["decrypt", "IN.age", "OUT.csv", "--passphrase-file", "p"], setup=setup)
        case(name, ok(r), f"rc {r.rc}, out {r.out!r}, err {r.err!r}, files {r.files}")

    r = Run(["decrypt", "IN.age", "OUT.csv"], setup=lambda d: (with_sealed(d), write("OUT.csv", b"old")(d)))
    case("decrypt onto an existing OUT without --force: refused before the prompt, OUT kept",
         r.rc == 1 and "--force" in r.err and open(r.path("OUT.csv"), "rb").read() == b"old",
         f"rc {r.rc}, err {r.err!r}")
    r = Run(["decrypt", "IN.age", "OUT.csv", "--force", "--passphrase-file", "p"],
            setup=lambda d: (with_sealed(d), write("OUT.csv", b"old")(d)))
    case("decrypt onto an existing OUT with --force: replaced",
         r.rc == 0 and open(r.path("OUT.csv"), "rb").read() == EXPECTED, f"rc {r.rc}, err {r.err!r}")

    r = Run(["recover", "--encrypt", WALLET, "OUT.csv.age", "--shares", SHARES, "--passphrase-file", "p"],
            setup=write("p", CHINESE_PASS[:11].encode() + b"\n"))
    case("recover --encrypt, an 11-character passphrase: refused, nothing saved",
         r.rc == 1 and TOO_SHORT in r.err and r.files == [], f"rc {r.rc}, err {r.err!r}, files {r.files}")

    # The hidden prompts: typed twice, a mismatch refused.
    d = tempfile.mkdtemp(prefix="kestrune-cli-")
    argv = [CLI, "recover", "--encrypt", WALLET, "OUT.csv.age", "--shares", SHARES]
    rc, shown = through_pty(argv, d, [("请输入加密口令", "abcdefghijkl"), ("请再次输入加密口令", "abcdefghijkm")])
    case("recover --encrypt at the prompts, two different entries: refused, nothing saved",
         rc == 1 and MISMATCH.encode() in shown and os.listdir(d) == [] and b"abcdefghij" not in shown,
         f"rc {rc}, shown {shown!r}")
    rc, shown = through_pty(argv, d, [("请输入加密口令", CHINESE_PASS), ("请再次输入加密口令", CHINESE_PASS)])
    saved = open(os.path.join(d, "OUT.csv.age"), "rb").read() if os.path.exists(os.path.join(d, "OUT.csv.age")) else b""
    case("recover --encrypt at the prompts, typed twice: saved, nothing echoed",
         rc == 0 and saved.startswith(AGE_HEAD) and CHINESE_PASS.encode() not in shown, f"rc {rc}, shown {shown!r}")
    rc, shown = through_pty([CLI, "decrypt", "OUT.csv.age", "OUT.csv"], d, [("请输入解密口令", CHINESE_PASS)])
    case("decrypt at the prompt: the recovered-key file",
         rc == 0 and open(os.path.join(d, "OUT.csv"), "rb").read() == EXPECTED, f"rc {rc}, shown {shown!r}")

    if not shutil.which("age"):
        case("age interop", False, "the age command is not installed (scripts/install-deps.sh)")
        return
    # Interop with the age command, both ways, with an ASCII and a Chinese passphrase.
    for passphrase in ("correct horse battery staple", CHINESE_PASS):
        d = tempfile.mkdtemp(prefix="kestrune-cli-")
        open(os.path.join(d, "IN.age"), "wb").write(sealed_file(passphrase))
        rc, shown = through_pty(["age", "-d", "-o", "plain.csv", "IN.age"], d, [("passphrase", passphrase)])
        plain = open(os.path.join(d, "plain.csv"), "rb").read() if os.path.exists(os.path.join(d, "plain.csv")) else b""
        case(f"age -d opens the tool's file ({passphrase[:2]}...): the recovered-key file",
             rc == 0 and plain == EXPECTED, f"rc {rc}, shown {shown!r}")

        open(os.path.join(d, "keys.csv"), "wb").write(EXPECTED)
        open(os.path.join(d, "p"), "wb").write(passphrase.encode() + b"\n")
        rc, shown = through_pty(["age", "-p", "-o", "BY_AGE.age", "keys.csv"], d,
                                [("Enter passphrase", passphrase), ("Confirm passphrase", passphrase)])
        r = subprocess.run([CLI, "decrypt", "BY_AGE.age", "OUT.csv", "--passphrase-file", "p"], cwd=d,
                           capture_output=True, timeout=120)
        out = open(os.path.join(d, "OUT.csv"), "rb").read() if os.path.exists(os.path.join(d, "OUT.csv")) else b""
        case(f"decrypt opens a file of age -p ({passphrase[:2]}...): the same bytes",
             rc == 0 and r.returncode == 0 and out == EXPECTED, f"age rc {rc}, rc {r.returncode}, err {r.stderr!r}")

    passphrase_file_cases()


def passphrase_file_cases():
    """Passphrase files as editors save them: the file the tool makes with one opens
    with age -d and the passphrase typed."""
    for name, data in [
        ("a byte order mark", b"\xef\xbb\xbf" + CHINESE_PASS.encode() + b"\n"),
        ("CR LF", CHINESE_PASS.encode() + b"\r\n"),
        ("no final line end", CHINESE_PASS.encode()),
        ("a byte order mark and CR LF", b"\xef\xbb\xbf" + CHINESE_PASS.encode() + b"\r\n"),
    ]:
        r = Run(["recover", "--encrypt", WALLET, "OUT.csv.age", "--shares", SHARES, "--passphrase-file", "p"],
                setup=write("p", data))
        rc, shown = through_pty(["age", "-d", "-o", "plain.csv", "OUT.csv.age"], r.dir,
                                [("passphrase", CHINESE_PASS)])
        plain = open(r.path("plain.csv"), "rb").read() if os.path.exists(r.path("plain.csv")) else b""
        case(f"a passphrase file with {name}: age -d opens the file with the passphrase typed",
             r.rc == 0 and rc == 0 and plain == EXPECTED, f"rc {r.rc}, err {r.err!r}, age rc {rc}, shown {shown!r}")


# Signing: unsigned EIP-1559 transfers from the fixture wallet's own addresses.
EVM_SENDER = "0x6747D15b006Bc5468d5B71601fA3Fb4957F1BA3c"
EVM_DEST = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"
SECRETS = [row[3] for row in csv.reader(io.StringIO(EXPECTED.decode())) if len(row) == 4][1:]


def rlp(item):
    """Recursive-length prefix encoding of bytes, integers and lists."""
    def prefixed(body, short, long):
        if len(body) < 56:
            return bytes([short + len(body)]) + body
        size = len(body).to_bytes((len(body).bit_length() + 7) // 8, "big")
        return bytes([long + len(size)]) + size + body
    if isinstance(item, list):
        return prefixed(b"".join(rlp(i) for i in item), 0xC0, 0xF7)
    if isinstance(item, int):
        item = item.to_bytes((item.bit_length() + 7) // 8, "big")
    return item if len(item) == 1 and item[0] < 0x80 else prefixed(item, 0x80, 0xB7)


def evm_line(nonce, value, to=EVM_DEST, sender=EVM_SENDER, chain="evm"):
    tx = b"\x02" + rlp([1, nonce, 10**9, 3 * 10**10, 21000, bytes.fromhex(to[2:]), value, b"", []])
    return json.dumps({"chain": chain, "from": sender, "tx": "0x" + tx.hex()}).encode() + b"\n"


BATCH = evm_line(0, 10**18) + evm_line(1, 25 * 10**16)


def no_secret_in(*blobs):
    """True when no private key text of the fixture appears in any blob."""
    return not any(secret.encode() in blob for secret in SECRETS for blob in blobs)


def read_or_empty(path):
    return open(path, "rb").read() if os.path.exists(path) else b""


def signed_lines_ok(out, batch=BATCH):
    """Each input line kept, in order, with a raw EIP-1559 transaction and a hash added."""
    try:
        lines = [json.loads(line) for line in out.splitlines()]
        inputs = [json.loads(line) for line in batch.splitlines()]
    except ValueError:
        return False
    return len(lines) == len(inputs) and all(
        {k: v for k, v in o.items() if k not in ("signed", "hash")} == i and
        o["signed"].startswith("0x02") and len(o["hash"]) == 66 for o, i in zip(lines, inputs))


def sign_cases():
    """sign from the mnemonics and from key files; the same keys give the same bytes (RFC 6979)."""
    batch = write("u.jsonl", BATCH)
    r = Run(["sign", "--yes", WALLET, "u.jsonl", "OUT.jsonl", "--shares", SHARES], setup=batch)
    reference = read_or_empty(r.path("OUT.jsonl"))
    mode = oct(os.stat(r.path("OUT.jsonl")).st_mode & 0o777) if reference else None
    case("sign from --shares: the review, signed lines, mode 0600, only OUT and no key file",
         r.rc == 0 and signed_lines_ok(reference) and mode == "0o600" and
         r.files == ["OUT.jsonl"] and "发送方：" + EVM_SENDER in r.out and
         "合计（按资产和目的地址）" in r.out and "已保存到: OUT.jsonl" in r.out and no_secret_in(r.raw, reference),
         f"rc {r.rc}, out {r.out!r}, err {r.err!r}, files {r.files}")

    r = Run(["sign", "--yes", "--keys", "k.csv", "u.jsonl", "OUT.jsonl"],
            setup=lambda d: (batch(d), write("k.csv", EXPECTED)(d)))
    case("sign --keys with the plain key file: the same signed bytes",
         r.rc == 0 and reference and read_or_empty(r.path("OUT.jsonl")) == reference and no_secret_in(r.raw),
         f"rc {r.rc}, err {r.err!r}")

    sealed = sealed_file()
    keys_age = lambda d: (batch(d), write("k.csv.age", sealed)(d), write("p", CHINESE_PASS.encode() + b"\n")(d))
    r = Run(["sign", "--yes", "--keys", "k.csv.age", "--passphrase-file", "p", "u.jsonl", "OUT.jsonl"],
            setup=keys_age)
    case("sign --keys with an age file and --passphrase-file: the same signed bytes",
         r.rc == 0 and reference and read_or_empty(r.path("OUT.jsonl")) == reference, f"rc {r.rc}, err {r.err!r}")
    r = Run(["sign", "--yes", "--keys", "k.csv.age", "--passphrase-file", "p", "u.jsonl", "OUT.jsonl"],
            setup=lambda d: (keys_age(d), write("p", b"wrong\n")(d)))
    case("sign --keys, a wrong passphrase: status 1, no OUT",
         r.rc == 1 and "口令错误" in r.err and "OUT.jsonl" not in r.files, f"rc {r.rc}, err {r.err!r}")

    # The question, and the passphrase at its hidden prompt, on a terminal.
    for answer, signs in (("y", True), ("n", False), ("", False)):
        d = tempfile.mkdtemp(prefix="kestrune-cli-")
        keys_age(d)
        rc, shown = through_pty([CLI, "sign", "--keys", "k.csv.age", "u.jsonl", "OUT.jsonl"], d,
                                [("请输入解密口令", CHINESE_PASS), ("确认签名？", answer)])
        out = read_or_empty(os.path.join(d, "OUT.jsonl"))
        case(f"sign at the terminal, {answer or 'Enter'} to 确认签名？: " + ("signed" if signs else "nothing saved"),
             ((rc == 0 and out == reference) if signs else (rc == 1 and out == b"" and "已取消".encode() in shown))
             and CHINESE_PASS.encode() not in shown and no_secret_in(shown), f"rc {rc}, shown {shown!r}")
    case("sign at the terminal, a batch of two lines: no progress line", "已完成".encode() not in shown, f"{shown!r}")

    lines = 3000
    d = tempfile.mkdtemp(prefix="kestrune-cli-")
    write("u.jsonl", b"".join(evm_line(n, 1) for n in range(lines)))(d)
    write("k.csv", EXPECTED)(d)
    t = Pty([CLI, "sign", "--yes", "--keys", "k.csv", "u.jsonl", "OUT.jsonl"], d)
    status = t.wait(limit=240)
    seen = progress_counts(t.shown)
    rising = [done for done, _ in seen]
    case("sign on a terminal, 3,000 lines: the count of lines signed, rising to all of them",
         os.waitstatus_to_exitcode(status) == 0 and len(seen) >= 3 and rising == sorted(set(rising)) and
         seen[-1] == (lines, lines) and len(read_or_empty(os.path.join(d, "OUT.jsonl")).splitlines()) == lines,
         f"status {status}, counts {seen[:3]}...{seen[-2:]}")

    r = Run(["sign", "--keys", "k.csv", "u.jsonl", "OUT.jsonl"], setup=lambda d: (batch(d), write("k.csv", EXPECTED)(d)))
    case("sign without --yes and no terminal to ask on: refused, no OUT",
         r.rc == 1 and "--yes" in r.err and "OUT.jsonl" not in r.files, f"rc {r.rc}, err {r.err!r}")

    # Refusals: one message naming the line, status 1, no OUT.
    plain_keys = write("k.csv", EXPECTED)
    tron = json.dumps({"chain": "tron", "tx": {"txID": "00" * 32, "raw_data": {}, "raw_data_hex": ""}}).encode() + b"\n"
    stranger = "0x" + "11" * 20
    for name, data, extra, message in [
        ("a line that is not JSON", BATCH + b"{not json\n", [], "第 3 行：不是 JSON 对象"),
        ("a recipient outside --to", BATCH, ["--to", stranger], "第 1 行：接收方 " + EVM_DEST + " 不在 --to 指定的地址中"),
        ("an unknown sender", evm_line(0, 1, sender=stranger), [], "第 1 行：发送方"),
        ("an Ethereum transaction under the tag evm-bsc", BATCH + evm_line(2, 1, chain="evm-bsc"), [],
         "第 3 行：交易的网络 Ethereum（chain id 1）与链标签 evm-bsc 的网络 BNB Smart Chain（chain id 56）不符"),
        ("a malformed transaction", b'{"chain":"evm","from":"%s","tx":"0x02c0"}\n' % EVM_SENDER.encode(), [], "第 1 行："),
        ("a malformed Tron object", BATCH + tron, [], "第 3 行："),
        ("a chain tag the layer does not sign", BATCH + b'{"chain":"cosmos","tx":"00"}\n', [],
         "第 3 行：暂不支持链 cosmos 的签名"),
        ("an empty batch", b"\n", [], "没有要签名的交易"),
    ]:
        r = Run(["sign", "--yes", "--keys", "k.csv", "u.jsonl", "OUT.jsonl"] + extra,
                setup=lambda d, data=data: (write("u.jsonl", data)(d), plain_keys(d)))
        case(f"sign, {name}: refused, no OUT",
             r.rc == 1 and message in r.err and "未保存任何文件" in r.err and r.files == [] and r.out == "",
             f"rc {r.rc}, out {r.out!r}, err {r.err!r}, files {r.files}")
    r = Run(["sign", "--yes", "--keys", "k.csv", "u.jsonl", "OUT.jsonl", "--to", EVM_DEST.lower()],
            setup=lambda d: (batch(d), plain_keys(d)))
    case("sign, every recipient in --to: signed", r.rc == 0 and read_or_empty(r.path("OUT.jsonl")) == reference,
         f"rc {r.rc}, err {r.err!r}")

    # OUT as recover: checked before any prompt, replaced only with --force.
    r = Run(["sign", "--keys", "k.csv.age", "u.jsonl", "OUT.jsonl"],
            setup=lambda d: (keys_age(d), write("OUT.jsonl", b"keep me")(d)))
    case("sign onto an existing OUT without --force: refused before the prompt, OUT kept",
         r.rc == 1 and "文件已存在: OUT.jsonl" in r.err and "口令" not in r.err and
         read_or_empty(r.path("OUT.jsonl")) == b"keep me", f"rc {r.rc}, err {r.err!r}")
    r = Run(["sign", "--yes", "--force", "--keys", "k.csv", "u.jsonl", "OUT.jsonl"],
            setup=lambda d: (batch(d), plain_keys(d), write("OUT.jsonl", b"old")(d)))
    case("sign onto an existing OUT with --force: replaced",
         r.rc == 0 and read_or_empty(r.path("OUT.jsonl")) == reference, f"rc {r.rc}, err {r.err!r}")
    r = Run(["sign", "--yes", "--keys", "k.csv", "u.jsonl", "no/OUT.jsonl"], setup=lambda d: (batch(d), plain_keys(d)))
    case("sign into a missing folder: refused, nothing saved",
         r.rc == 1 and "保存文件的文件夹不存在: no" in r.err and r.out == "", f"rc {r.rc}, err {r.err!r}")


DESCRIPTOR_SET = "0123456789()[],'/*abcdefgh@:$%{}IJKLMNOPQRSTUVWXYZ&+-.;<=>?!^_|~ijklmnopqrstuvwxyzABCDEFGH`#\"\\ "
BECH32 = "qpzry9x8gf2tvdw0s3jn54khce6mua7l"
BASE58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"


def descriptor_checksum(desc):
    """The descriptor checksum as Bitcoin Core's descriptor code computes it."""
    def polymod(c, val):
        c0 = c >> 35
        c = ((c & 0x7FFFFFFFF) << 5) ^ val
        for i, g in enumerate((0xF5DEE51989, 0xA9FDCA3312, 0x1BAB10E32D, 0x3706B1677A, 0x644D626FFD)):
            if c0 >> i & 1:
                c ^= g
        return c
    c, cls, count = 1, 0, 0
    for ch in desc:
        pos = DESCRIPTOR_SET.index(ch)
        c, cls, count = polymod(c, pos & 31), cls * 3 + (pos >> 5), count + 1
        if count == 3:
            c, cls, count = polymod(c, cls), 0, 0
    if count:
        c = polymod(c, cls)
    for _ in range(8):
        c = polymod(c, 0)
    c ^= 1
    return "".join(BECH32[(c >> (5 * (7 - i))) & 31] for i in range(8))


def base58_bytes(text):
    n = 0
    for ch in text:
        n = n * 58 + BASE58.index(ch)
    body = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return b"\0" * (len(text) - len(text.lstrip("1"))) + body


def watch_only_cases():
    r = Run(["watch-only", WALLET, "OUT.json", "--shares", SHARES])
    data = read_or_empty(r.path("OUT.json"))
    mode = oct(os.stat(r.path("OUT.json")).st_mode & 0o777) if data else None
    try:
        doc = json.loads(data)
    except ValueError:
        doc = {}
    rows = [row for row in csv.reader(io.StringIO(EXPECTED.decode())) if len(row) == 4][1:]
    entries = doc.get("addresses", [])
    case("watch-only: every record's address in file order, mode 0600, only OUT",
         r.rc == 0 and mode == "0o600" and r.files == ["OUT.json"] and
         [(e["wallet"], e["chain"], e["address"]) for e in entries] == [tuple(row[:3]) for row in rows],
         f"rc {r.rc}, out {r.out!r}, err {r.err!r}, files {r.files}")
    # Keys as the file writes them, and the raw 32 bytes of each (EVM, Tron hex; Solana Base58).
    raw_keys = [row[3].lower() for row in rows if len(row[3]) == 64] + \
               [base58_bytes(row[3]).hex() for row in rows if row[1].startswith("solana")]
    case("watch-only: no private key in the file or the output",
         data and no_secret_in(data, r.raw) and not any(k.encode() in data.lower() for k in raw_keys),
         f"rc {r.rc}")
    solana = [e for e in entries if e["chain"].startswith("solana")]
    case("watch-only: each Solana public key is its address's 32 bytes",
         solana and all(base58_bytes(e["address"]).hex() == e["publicKey"] for e in solana), f"{solana[:1]}")
    btc = [e for e in entries if e["chain"] in ("btc--1", "btc--3")]
    imports = [d for chain in ("btc--1", "btc--3") for d in doc.get("bitcoin", {}).get(chain, [])]

    def descriptor_ok(e):
        desc, _, checksum = e["descriptor"].partition("#")
        return desc == "wpkh(%s)" % e["publicKey"] and len(e["publicKey"]) == 66 and \
            e["publicKey"][:2] in ("02", "03") and descriptor_checksum(desc) == checksum
    case("watch-only: a wpkh descriptor per Bitcoin address, checksums verify, importdescriptors arrays",
         len(btc) == 10 and all(descriptor_ok(e) for e in btc) and
         [d["desc"] for d in imports] == [e["descriptor"] for e in sorted(btc, key=lambda e: e["chain"] != "btc--1")] and
         all(d["timestamp"] == 0 for d in imports), f"{btc[:1]} {imports[:1]}")

    r = Run(["watch-only", WALLET, "OUT.json", "--shares", SHARES], setup=write("OUT.json", b"keep me"))
    case("watch-only onto an existing OUT without --force: refused, OUT kept",
         r.rc == 1 and "文件已存在: OUT.json" in r.err and read_or_empty(r.path("OUT.json")) == b"keep me",
         f"rc {r.rc}, err {r.err!r}")
    r = Run(["watch-only", "--force", WALLET, "OUT.json", "--shares", SHARES], setup=write("OUT.json", b"old"))
    case("watch-only onto an existing OUT with --force: replaced", r.rc == 0 and
         read_or_empty(r.path("OUT.json")) == data, f"rc {r.rc}, err {r.err!r}")


def online_cases():
    for action in (["verify", WALLET], ["recover", WALLET, "OUT.csv"], ["decrypt", "IN.age", "OUT.csv"],
                   ["sign", "--yes", WALLET, "u.jsonl", "OUT.jsonl"], ["watch-only", WALLET, "OUT.json"]):
        r = Run(action + ["--shares", SHARES] if action[0] != "decrypt" else action)
        case(f"{LABEL}: {action[0]} without --allow-online: refused, nothing asked or saved",
             r.rc == 1 and ONLINE in r.err and r.out == "" and r.files == [], f"rc {r.rc}, err {r.err!r}")
    r = Run(["verify", WALLET, "--shares", SHARES, "--allow-online"])
    case(f"{LABEL}: verify with --allow-online: runs", r.rc == 0 and COUNTS in r.out, f"rc {r.rc}, err {r.err!r}")


def loopback_cases():
    r = Run(["verify", WALLET, "--shares", SHARES])
    case(f"{LABEL}: verify runs", r.rc == 0 and COUNTS in r.out, f"rc {r.rc}, err {r.err!r}")


if PHASE == "offline":
    offline_cases()
    saving_cases()
    progress_cases()
    fallback_stop_cases()
    encryption_cases()
    sign_cases()
    watch_only_cases()
elif PHASE == "loopback":
    loopback_cases()
else:
    online_cases()
print(f"{results.count(True)} passed, {results.count(False)} failed")
sys.exit(0 if all(results) else 1)
