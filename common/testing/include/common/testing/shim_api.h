/* The interface of the secret-watching allocator shim (secret_shim.c), which
 * is preloaded into the hygiene driver. The driver finds these functions with
 * dlsym, so it also runs without the shim. */
#ifndef KESTRUNE_SHIM_API_H
#define KESTRUNE_SHIM_API_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Watches for a secret value in every block released from now on.
 * label: a short name for the report (not secret; copied, at most 47 bytes);
 * value: the value's big-endian bytes (len 1..64; copied). Both the minimal
 * big-endian form (leading zero bytes dropped) and its byte-reversed form
 * (GMP's limb order on a little-endian machine) are searched; a value whose
 * minimal form is shorter than 16 bytes is not watched (too many chance hits).
 * Returns 1 when watched, 0 otherwise. */
int kestrune_shim_watch_value(const char* label, const unsigned char* value, size_t len);
typedef int (*kestrune_shim_watch_value_fn)(const char*, const unsigned char*, size_t);

/* Watches for a secret text (a mnemonic or a key text) in every block
 * released from now on. text: len bytes, 16..160, copied. Returns 1 when
 * watched, 0 otherwise. */
int kestrune_shim_watch_text(const char* label, const char* text, size_t len);
typedef int (*kestrune_shim_watch_text_fn)(const char*, const char*, size_t);

#ifdef __cplusplus
}
#endif

#endif
