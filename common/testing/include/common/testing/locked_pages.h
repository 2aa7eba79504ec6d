// Where a secret text sits in this process's memory: in locked pages (the
// locked pool) or anywhere else (the stack, the plain heap, static data). For
// the hygiene drivers' check that secrets live in locked memory only.
#pragma once

#include <cstddef>
#include <functional>

namespace kestrune::hygiene {

struct TextPlaces {
  std::size_t locked = 0;    // places in pages locked against swap
  std::size_t unlocked = 0;  // places anywhere else
};

// Counts the places in every readable mapping of this process where any
// `window` consecutive bytes of a text of `length` bytes occur (a place is a
// run of overlapping matches). The text is given by `byte_at`, which returns
// its i-th byte, so the caller needs no plain copy of it; the scan keeps its
// own copy and its reads in a locked buffer of its own, which it skips.
// Throws std::runtime_error when the process's memory cannot be read.
TextPlaces FindText(const std::function<unsigned char(std::size_t)>& byte_at, std::size_t length,
                    std::size_t window);

}  // namespace kestrune::hygiene
