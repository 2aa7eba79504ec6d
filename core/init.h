// The core's set-up: explicit, once per process.
#pragma once

namespace kestrune {

// Sets the core up on its first call; later calls return at once (thread-
// safe). Recover and Version call it first. A program that calls the core's
// internals directly (tests, benchmarks, fuzz targets) calls it before them;
// without it the internals abort with a message.
//
// What it does to the host process, once: it sets aside the two spare
// answers (two small malloc'd blocks, kept for the process's life); runs
// sodium_init() (libsodium makes repeated calls harmless); and replaces GMP's
// memory functions for the whole process (mp_set_memory_functions): every
// GMP number of any library in the process is then wiped before release and
// reallocated by copy, and when malloc fails it is served from the core's
// 64 KiB static reserve instead of GMP aborting at once. Blocks made before
// the switch are plain malloc blocks, which the new functions release
// correctly; a host thread inside GMP during the first call races with the
// switch, and a host that sets its own functions later turns the wiping off.
void InitCore() noexcept;

}  // namespace kestrune
