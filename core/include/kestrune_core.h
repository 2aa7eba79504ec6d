/* The recovery core's plain C interface.
 *
 * The first call of either function sets the core up for the whole process:
 * it initialises libsodium and replaces GMP's memory functions, so that
 * every GMP number in the process is wiped when released (details at
 * InitCore in the core's init.h). */
#ifndef KESTRUNE_CORE_H
#define KESTRUNE_CORE_H

/* Marks a function whose result must not be dropped: both answers are
 * buffers the caller has to free. */
#if defined(__GNUC__) || defined(__clang__)
#define KESTRUNE_WARN_UNUSED_RESULT __attribute__((warn_unused_result))
#else
#define KESTRUNE_WARN_UNUSED_RESULT
#endif

#ifdef __cplusplus
#define KESTRUNE_NOEXCEPT noexcept
extern "C" {
#else
#define KESTRUNE_NOEXCEPT
#endif

/* Recovers the private keys of a wallet.
 * Returns: the result envelope, a compact JSON object
 *   {"data":…,"log_msg":…,"msg":…,"ok":…}, NUL-terminated UTF-8, in a fresh
 *   buffer from malloc that the caller owns and releases with free().
 * Args: shard1..shard3: the three BIP39 mnemonics, NUL-terminated UTF-8;
 *       csv: the whole wallet data file text, NUL-terminated UTF-8.
 *       A null pointer is read as the empty text. The core does not keep
 *       the arguments after it returns.
 * Never throws and never stops the process for want of memory (save that the
 * libraries it uses may): when memory runs out, the answer is the failure
 *   envelope {"data":"","log_msg":"std::bad_alloc","msg":…,"ok":false},
 *   from a buffer set aside beforehand if need be. Returns null only when
 *   memory ran out before that buffer could be set aside: in the core's
 *   first call (Recover or Version), or in a call after one that used it.
 */
KESTRUNE_WARN_UNUSED_RESULT char* Recover(const char* shard1, const char* shard2,
                                          const char* shard3, const char* csv) KESTRUNE_NOEXCEPT;

/* Returns: the core's version text, NUL-terminated, in a fresh buffer from
 *   malloc that the caller owns; like Recover, from a buffer set aside
 *   beforehand when memory runs out, and null only when there is none. */
KESTRUNE_WARN_UNUSED_RESULT char* Version(void) KESTRUNE_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
