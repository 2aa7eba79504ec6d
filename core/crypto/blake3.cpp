// BLAKE3, written here because no C or C++ library for it is packaged for
// the platforms we build on. A plain, portable transcription of the
// published algorithm: 1024-byte chunks of 64-byte blocks, chaining values
// merged pairwise up the binary tree, root flag on the last compression.
// Only the default hash mode with a 32-byte output is needed. Its inputs
// here are party identifier messages, made from public keys, so buffers are
// not wiped.
#include "crypto/blake3.h"

#include <algorithm>
#include <cstring>

namespace kestrune::crypto {

namespace {

constexpr std::size_t kBlockLen = 64;
constexpr std::size_t kChunkLen = 1024;

constexpr std::uint32_t kChunkStart = 1u << 0;
constexpr std::uint32_t kChunkEnd = 1u << 1;
constexpr std::uint32_t kParent = 1u << 2;
constexpr std::uint32_t kRoot = 1u << 3;

constexpr std::uint32_t kIv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                  0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
constexpr std::size_t kPermutation[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};

using Words8 = std::array<std::uint32_t, 8>;

inline std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline void G(std::uint32_t* s, int a, int b, int c, int d, std::uint32_t mx, std::uint32_t my) {
  s[a] = s[a] + s[b] + mx;
  s[d] = Rotr(s[d] ^ s[a], 16);
  s[c] = s[c] + s[d];
  s[b] = Rotr(s[b] ^ s[c], 12);
  s[a] = s[a] + s[b] + my;
  s[d] = Rotr(s[d] ^ s[a], 8);
  s[c] = s[c] + s[d];
  s[b] = Rotr(s[b] ^ s[c], 7);
}

// The compression function; returns the first 8 words of its output, all
// that a 32-byte digest or a chaining value needs.
Words8 Compress(const Words8& cv, const std::uint8_t block[kBlockLen], std::uint32_t block_len,
                std::uint64_t counter, std::uint32_t flags) {
  std::uint32_t m[16];
  for (std::size_t i = 0; i < 16; ++i) {
    m[i] = std::uint32_t{block[4 * i]} | std::uint32_t{block[4 * i + 1]} << 8 |
           std::uint32_t{block[4 * i + 2]} << 16 | std::uint32_t{block[4 * i + 3]} << 24;
  }
  std::uint32_t s[16] = {cv[0],
                         cv[1],
                         cv[2],
                         cv[3],
                         cv[4],
                         cv[5],
                         cv[6],
                         cv[7],
                         kIv[0],
                         kIv[1],
                         kIv[2],
                         kIv[3],
                         static_cast<std::uint32_t>(counter),
                         static_cast<std::uint32_t>(counter >> 32),
                         block_len,
                         flags};
  for (int round = 0; round < 7; ++round) {
    G(s, 0, 4, 8, 12, m[0], m[1]);
    G(s, 1, 5, 9, 13, m[2], m[3]);
    G(s, 2, 6, 10, 14, m[4], m[5]);
    G(s, 3, 7, 11, 15, m[6], m[7]);
    G(s, 0, 5, 10, 15, m[8], m[9]);
    G(s, 1, 6, 11, 12, m[10], m[11]);
    G(s, 2, 7, 8, 13, m[12], m[13]);
    G(s, 3, 4, 9, 14, m[14], m[15]);
    std::uint32_t p[16];
    for (int i = 0; i < 16; ++i) p[i] = m[kPermutation[i]];
    std::memcpy(m, p, sizeof m);
  }
  Words8 out;
  for (int i = 0; i < 8; ++i) out[i] = s[i] ^ s[i + 8];
  return out;
}

// Chaining value of one chunk (up to 1024 bytes; empty only for empty
// input), with `root_flag` added to the last block's flags.
Words8 ChunkCv(std::span<const std::uint8_t> chunk, std::uint64_t index, std::uint32_t root_flag) {
  Words8 cv;
  std::copy(std::begin(kIv), std::end(kIv), cv.begin());
  const std::size_t blocks = chunk.empty() ? 1 : (chunk.size() + kBlockLen - 1) / kBlockLen;
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint8_t block[kBlockLen] = {};
    const std::size_t off = b * kBlockLen;
    const std::size_t len = std::min(kBlockLen, chunk.size() - off);
    if (len) std::memcpy(block, chunk.data() + off, len);
    std::uint32_t flags = 0;
    if (b == 0) flags |= kChunkStart;
    if (b + 1 == blocks) flags |= kChunkEnd | root_flag;
    cv = Compress(cv, block, static_cast<std::uint32_t>(len), index, flags);
  }
  return cv;
}

Words8 ParentCv(const Words8& left, const Words8& right, std::uint32_t root_flag) {
  std::uint8_t block[kBlockLen];
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 4; ++k) {
      block[4 * i + k] = static_cast<std::uint8_t>(left[i] >> (8 * k));
      block[32 + 4 * i + k] = static_cast<std::uint8_t>(right[i] >> (8 * k));
    }
  }
  Words8 iv;
  std::copy(std::begin(kIv), std::end(kIv), iv.begin());
  return Compress(iv, block, kBlockLen, 0, kParent | root_flag);
}

}  // namespace

std::array<std::uint8_t, 32> Blake3(std::span<const std::uint8_t> data) {
  const std::size_t chunks = data.empty() ? 1 : (data.size() + kChunkLen - 1) / kChunkLen;
  // Every chunk but the last goes onto a stack of subtree chaining values;
  // after chunk i (1-based count t), one merge per trailing zero bit of t
  // keeps the stack a list of complete subtrees, largest first.
  // 64 entries cover any input a 64-bit size can describe.
  std::array<Words8, 64> stack;
  std::size_t depth = 0;
  for (std::size_t i = 0; i + 1 < chunks; ++i) {
    Words8 cv = ChunkCv(data.subspan(i * kChunkLen, kChunkLen), i, 0);
    for (std::uint64_t t = i + 1; (t & 1) == 0; t >>= 1) cv = ParentCv(stack[--depth], cv, 0);
    stack[depth++] = cv;
  }
  // The last chunk closes the tree: it is the root itself when it is the
  // only chunk, else it is folded into the stacked subtrees right to left
  // and the final parent carries the root flag.
  const std::size_t last = chunks - 1;
  const auto tail = data.subspan(last * kChunkLen);
  Words8 out = ChunkCv(tail, last, depth == 0 ? kRoot : 0);
  while (depth > 0) {
    --depth;
    out = ParentCv(stack[depth], out, depth == 0 ? kRoot : 0);
  }
  std::array<std::uint8_t, 32> digest;
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<std::uint8_t>(out[i] >> (8 * k));
  }
  return digest;
}

}  // namespace kestrune::crypto
