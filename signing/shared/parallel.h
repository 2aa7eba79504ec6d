// Work spread over threads: a batch's lines, or a PSBT's inputs, are signed
// independently of each other, so a large one uses every processor.
#pragma once

#include <cstddef>
#include <functional>

namespace kestrune::signing {

// Calls work(i) once for each i in [0, count), on up to `threads` threads
// (the calling one among them), in no set order, and returns when every call
// has returned. With threads <= 1, or count <= 1, the calls are made here, in
// order. When a call throws, no further index is started and the first
// exception is thrown here once every thread has stopped. The stack that
// each added thread used is wiped before the thread ends: signing leaves
// values made from the key there.
void ForEachIndexInParallel(std::size_t count, std::size_t threads,
                            const std::function<void(std::size_t)>& work);

}  // namespace kestrune::signing
