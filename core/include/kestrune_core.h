/* The recovery core's plain C interface. */
#ifndef KESTRUNE_CORE_H
#define KESTRUNE_CORE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Recovers the private keys of a wallet.
 * Returns: the result envelope, a compact JSON object
 *   {"data":…,"log_msg":…,"msg":…,"ok":…}, NUL-terminated UTF-8, in a fresh
 *   buffer from malloc that the caller owns and releases with free().
 * Args: shard1..shard3: the three BIP39 mnemonics, NUL-terminated UTF-8;
 *       csv: the whole wallet data file text, NUL-terminated UTF-8.
 *       A null pointer is read as the empty text. The core does not keep
 *       the arguments after it returns. Never returns null.
 */
char *Recover(const char *shard1, const char *shard2, const char *shard3, const char *csv);

/* Returns: the core's version text, NUL-terminated, in a fresh buffer from
 *   malloc that the caller owns. */
char *Version(void);

#ifdef __cplusplus
}
#endif

#endif
