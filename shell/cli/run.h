// The terminal tool's actions, from the parsed command line to the exit
// status.
#pragma once

#include "cli/options.h"

namespace kestrune::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// Stopped by a signal during the recovery: this plus the signal's number, as
// a shell reports a process the signal ended (130 for Ctrl-C).
inline constexpr int kExitStoppedBase = 128;

// Runs `options` (action verify or recover): the offline rule, the wallet
// data file, the mnemonics, the recovery through the window's own path, then
// the summary on standard output (and OUT written for recover). Failures go
// to standard error as one message line (and the core's diagnostic). On a
// terminal, standard error shows the count of records done while the
// recovery runs. Ctrl-C, SIGTERM or SIGHUP then stop it between chunks:
// nothing is saved. Returns kExitOk, kExitFailed, or kExitStoppedBase plus
// the signal's number.
int RunRecoveryAction(const Options& options);

// Runs `options` (action decrypt): the offline rule, the OUT checks, IN read
// whole, the passphrase, then the plaintext saved to OUT (mode 0600, atomic,
// replacing a file only with --force). A wrong passphrase or a damaged file
// is one message line on standard error and leaves no OUT. Returns kExitOk
// or kExitFailed.
int RunDecryptAction(const Options& options);

// Runs `options` (action sign): the offline rule, the OUT checks, the batch
// file, the keys (rebuilt from the mnemonics and held in locked memory only,
// or read from a --keys file, plain or age), the review on standard output,
// the "确认签名？" question unless --yes, then the signed lines saved to OUT
// (mode 0600, atomic, replacing a file only with --force). A refused line is
// one message on standard error naming it, and leaves no OUT. On a terminal,
// a large batch shows its count while it is signed. Returns kExitOk,
// kExitFailed, or kExitStoppedBase plus a signal's number.
int RunSignAction(const Options& options);

// Runs `options` (action watch-only): the offline rule, the OUT checks, the
// recovery, then each address with its public key, checked against it, and
// the Bitcoin descriptors saved to OUT as JSON (commands/watch_only.h), with no
// private key. Returns as RunRecoveryAction does.
int RunWatchOnlyAction(const Options& options);

}  // namespace kestrune::cli
