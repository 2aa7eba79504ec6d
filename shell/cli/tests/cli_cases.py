#!/usr/bin/env python3
"""The terminal tool as a user runs it: a table of cases, each one run of
kestrune-recovery-cli in a fresh empty folder and HOME, checked for its exit
status, its output and the files it leaves.

Usage: cli_cases.py CLI FIXTURES offline|online
  offline: every case but the online one; the machine must have no default
           route (run it in a network namespace with loopback only).
  online:  the refusal while a default route exists, and --allow-online.
Ends with the line "N passed, N failed"; exit status 1 when a case failed.
"""
import ctypes
import os
import pty
import resource
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time

CLI, FIXTURES, PHASE = sys.argv[1], sys.argv[2], sys.argv[3]
PUBLIC1 = os.path.join(FIXTURES, "public-1")
WALLET = os.path.join(PUBLIC1, "wallet.csv")
SHARES = os.path.join(PUBLIC1, "shares.txt")
EXPECTED = open(os.path.join(PUBLIC1, "expected-recovered.csv"), "rb").read()
COUNTS = "记录数: 40\n钱包数: 35\nEVM: 14\nTron: 8\nBitcoin: 7\nBitcoin 测试网: 3\nSolana: 8\n"
ONLINE = "检测到网络连接，此工具必须在离线环境下使用。请断开网络连接后再继续操作。"
GENERIC = "恢复失败，请检测助记词或恢复文件是否正确"


def share_lines(path):
    return open(path, "rb").read().split(b"\n")[:3]


class Run:
    """One run in a fresh folder (also its HOME); `files` lists what is left there."""

    def __init__(self, args, setup=None):
        self.dir = tempfile.mkdtemp(prefix="kestrune-cli-")
        if setup:
            setup(self.dir)
        before = set(os.listdir(self.dir))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.dir, "LANG": "C.UTF-8"}
        p = subprocess.run([CLI] + args, cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=120)
        self.rc, self.out, self.err = p.returncode, p.stdout.decode(), p.stderr.decode()
        self.files = sorted(set(os.listdir(self.dir)) - before)

    def path(self, name):
        return os.path.join(self.dir, name)


def write(name, data):
    return lambda d: open(os.path.join(d, name), "wb").write(data)


def typed_through_pty(shares):
    """Runs verify with the three mnemonics typed at the prompts of a pseudo-terminal.
    Returns (exit status, everything the terminal showed)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(tempfile.mkdtemp(prefix="kestrune-cli-"))
        os.execv(CLI, [CLI, "verify", WALLET])
    shown = b""

    def read_until(marker, limit=60):
        nonlocal shown
        end = time.time() + limit
        while marker not in shown and time.time() < end:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if ready:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
        return marker in shown

    for i, share in enumerate(shares):
        if not read_until(("第%s个助记词" % "一二三"[i]).encode()):
            break
        time.sleep(0.2)  # the prompt is written before echo goes off
        os.write(fd, share + b"\n")
    read_until(b"\xe6\x9c\xaa\xe4\xbf\x9d\xe5\xad\x98")  # "未保存"
    _, status = os.waitpid(pid, 0)
    read_until(b"\0", limit=1)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), shown.decode(errors="replace")


NOBODY = 65534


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
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        if not as_nobody():
            os._exit(255)
        os.execve(CLI, [CLI, "verify", WALLET], {"PATH": "/usr/bin:/bin", "HOME": folder, "LANG": "C.UTF-8"})
    shown = b""

    def read_until(marker, limit=60):
        nonlocal shown
        end = time.time() + limit
        while marker not in shown and time.time() < end:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if ready:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
        return marker in shown

    seen = {}
    if read_until("第一个助记词".encode()):
        time.sleep(0.2)
        os.write(fd, shares[0] + b"\n")
        seen["second prompt"] = read_until("第二个助记词".encode())
        time.sleep(0.3)  # the first mnemonic is held; echo goes off
        status = proc_status(pid)
        seen["VmLck kB"] = int(status.get("VmLck", "0 kB").split()[0])
        seen["/proc owner"] = os.stat(f"/proc/{pid}/mem").st_uid
        seen["status owner"] = os.stat(f"/proc/{pid}/status").st_uid
        seen["core limit"] = [line.split()[4:6] for line in open(f"/proc/{pid}/limits")
                              if line.startswith("Max core file size")][0]
        seen["ptrace errno"] = ptrace_attach_errno(pid)
        os.kill(pid, signal.SIGCONT)  # in case an attach stopped it
        time.sleep(0.2)
        os.write(fd, b"\x1c")  # Ctrl-\\
    else:
        os.kill(pid, signal.SIGKILL)
    end = time.time() + 30
    while True:
        done, wait_status = os.waitpid(pid, os.WNOHANG)
        if done or time.time() > end:
            break
        read_until(b"\0", limit=0.2)
    if not done:
        os.kill(pid, signal.SIGKILL)
        _, wait_status = os.waitpid(pid, 0)
    os.close(fd)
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

    for name, args, rc, where, text in [
        ("no command: usage, status 2", [], 2, "err", "用法:"),
        ("an unknown option: usage, status 2", ["verify", WALLET, "--mnemonic", "x"], 2, "err", "未知选项: --mnemonic"),
        ("--help", ["--help"], 0, "out", "kestrune-recovery-cli recover WALLET.csv OUT.csv"),
        ("--version", ["--version"], 0, "out", "(core v0.1.3.1)"),
    ]:
        r = Run(args)
        case(name, r.rc == rc and text in getattr(r, where), f"rc {r.rc}, out {r.out!r}, err {r.err!r}")

    shares = share_lines(SHARES)
    rc, shown = typed_through_pty(shares)
    leaked = [i + 1 for i, s in enumerate(shares) if s.decode().split()[0] in shown]
    case("mnemonics typed at no-echo prompts of a terminal",
         rc == 0 and shown.count("（输入不显示）") == 3 and COUNTS.replace("\n", "\r\n") in shown and not leaked,
         f"rc {rc}, echoed mnemonics {leaked}, shown {len(shown)} bytes")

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


def online_cases():
    r = Run(["verify", WALLET, "--shares", SHARES])
    case("a default route without --allow-online: refused", r.rc == 1 and ONLINE in r.err and r.out == "",
         f"rc {r.rc}, err {r.err!r}")
    r = Run(["verify", WALLET, "--shares", SHARES, "--allow-online"])
    case("a default route with --allow-online: runs", r.rc == 0 and COUNTS in r.out, f"rc {r.rc}, err {r.err!r}")


offline_cases() if PHASE == "offline" else online_cases()
print(f"{results.count(True)} passed, {results.count(False)} failed")
sys.exit(0 if all(results) else 1)
