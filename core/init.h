// The core's set-up: explicit, once per process.
#pragma once

namespace kestrune {

namespace derr {
class SpareBuffer;
}

// Sets the core up on its first call; later calls return at once (thread-
// safe). Recover and Version call it first. A program that calls the core's
// internals directly (tests, benchmarks, fuzz targets) calls it before them;
// without it the internals abort with a message.
//
// What it does to the host process, once: sets aside the two spare answers
// (two small malloc'd blocks kept for the process's life); runs sodium_init()
// (repeated calls, the host's included, are harmless); and replaces GMP's
// memory functions for the whole process (mp_set_memory_functions). Every
// GMP number of any library in the process is then allocated with malloc as
// before, but wiped before release and moved on each reallocation; when
// malloc fails, a block of up to 256 bytes comes from the core's 64 KiB
// static reserve (GMP's own functions abort at once). Numbers made before the
// switch are plain malloc blocks, which the new functions release correctly.
// A host thread inside GMP during that first call races with the switch; a
// host that sets its own functions afterwards turns the wiping off.
void InitCore() noexcept;

// The spare answers for when memory has run out: the out-of-memory envelope
// (kOutOfMemoryEnvelope) and the version text. InitCore sets them aside; an
// entry point sets its own aside again before its work, in case the
// previous call used it.
derr::SpareBuffer& envelopeSpare() noexcept;
derr::SpareBuffer& versionSpare() noexcept;

}  // namespace kestrune
