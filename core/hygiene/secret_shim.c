/* An allocator shim, preloaded (LD_PRELOAD) into the hygiene driver: every
 * block released through free or realloc is searched for the secrets the
 * driver registered, before glibc gets it back. At exit it reports how many
 * released blocks still held a secret. With KESTRUNE_SHIM_BACKTRACE=1 in the
 * environment it also prints where each such block was released.
 *
 * It never allocates: patterns live in static storage, glibc's own
 * __libc_free/__libc_malloc do the real work (no dlsym, which may allocate),
 * and the report is written with write(2). C++ operator delete reaches free
 * through libstdc++, so it is covered too. */
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): glibc's feature switch
#include <execinfo.h>
#include <malloc.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "common/testing/shim_api.h"

/* glibc's own allocator under its exported names. */
extern void* __libc_malloc(size_t);  // NOLINT(bugprone-reserved-identifier)
extern void __libc_free(void*);      // NOLINT(bugprone-reserved-identifier)

enum Kind { kValueBigEndian, kValueLimbOrder, kText };

struct Pattern {
  unsigned char bytes[160];
  size_t len;
  char label[48];
  enum Kind kind;
  unsigned long hits; /* released blocks that held this pattern */
};

#define MAX_PATTERNS 2048
static struct Pattern patterns[MAX_PATTERNS];
static size_t pattern_count;
static size_t shortest = (size_t)-1;

static unsigned long blocks_scanned;
static unsigned long long bytes_scanned;
static unsigned long blocks_with_value; /* each block counted once */
static unsigned long blocks_with_text;
static int show_backtrace;
static int busy; /* set while scanning: nested frees (backtrace) pass through */

static void add_pattern(const char* label, const unsigned char* bytes, size_t len, enum Kind kind) {
  if (pattern_count == MAX_PATTERNS || len > sizeof patterns[0].bytes) return;
  struct Pattern* p = &patterns[pattern_count++];
  memcpy(p->bytes, bytes, len);
  p->len = len;
  p->kind = kind;
  strncpy(p->label, label, sizeof p->label - 1);
  if (len < shortest) shortest = len;
}

int kestrune_shim_watch_value(const char* label, const unsigned char* value, size_t len) {
  while (len > 0 && value[0] == 0) {
    ++value;
    --len;
  }
  if (len < 16 || len > 64) return 0;
  unsigned char reversed[64];
  for (size_t i = 0; i < len; ++i) reversed[i] = value[len - 1 - i];
  add_pattern(label, value, len, kValueBigEndian);
  add_pattern(label, reversed, len, kValueLimbOrder);
  explicit_bzero(reversed, sizeof reversed);
  return 1;
}

int kestrune_shim_watch_text(const char* label, const char* text, size_t len) {
  if (len < 16 || len > sizeof patterns[0].bytes) return 0;
  add_pattern(label, (const unsigned char*)text, len, kText);
  return 1;
}

static void put(const char* s) {
  size_t n = strlen(s);
  while (n > 0) {
    const ssize_t w = write(2, s, n);
    if (w <= 0) return;
    s += w;
    n -= (size_t)w;
  }
}

static void put_number(unsigned long long v) {
  char buf[24];
  char* p = buf + sizeof buf - 1;
  *p = '\0';
  do {
    *--p = (char)('0' + v % 10);
    v /= 10;
  } while (v != 0);
  put(p);
}

/* Searches one block that is about to be released. */
static void scan(void* block) {
  if (block == NULL || pattern_count == 0 || busy) return;
  busy = 1;
  const size_t n = malloc_usable_size(block);
  ++blocks_scanned;
  bytes_scanned += n;
  if (n >= shortest) {
    int found_value = 0, found_text = 0;
    for (size_t i = 0; i < pattern_count; ++i) {
      struct Pattern* p = &patterns[i];
      const unsigned char* at = p->len > n ? NULL : memmem(block, n, p->bytes, p->len);
      if (at == NULL) continue;
      ++p->hits;
      if (p->kind == kText) {
        found_text = 1;
      } else {
        found_value = 1;
      }
      if (show_backtrace) {
        void* frames[32];
        const int depth = backtrace(frames, 32);
        put("secret_shim: released block holds ");
        put(p->label);
        put(p->kind == kText ? " (text)" : "");
        put(" at byte ");
        put_number((unsigned long long)(at - (const unsigned char*)block));
        put(" of ");
        put_number(n);
        put("\n");
        backtrace_symbols_fd(frames, depth, 2);
      }
    }
    blocks_with_value += (unsigned long)found_value;
    blocks_with_text += (unsigned long)found_text;
  }
  busy = 0;
}

/* Every released block is zeroed after the search, so each copy of a secret
 * is counted once, when its own block is released: stale bytes never show
 * up again in a later block that reuses the memory (nor bytes the driver
 * released before it registered its secrets). */
void free(void* block) {
  if (block == NULL) return;
  scan(block);
  explicit_bzero(block, malloc_usable_size(block));
  __libc_free(block);
}

/* Always moves the block, so that every byte that held data is released
 * through scan, whether glibc would have grown it in place or not. */
void* realloc(void* block, size_t size) {
  if (block == NULL) return __libc_malloc(size);
  if (size == 0) {
    free(block);
    return NULL;
  }
  void* moved = __libc_malloc(size);
  if (moved == NULL) return NULL;
  const size_t old = malloc_usable_size(block);
  memcpy(moved, block, old < size ? old : size);
  free(block);
  return moved;
}

__attribute__((constructor)) static void shim_start(void) {
  const char* v = getenv("KESTRUNE_SHIM_BACKTRACE");
  show_backtrace = v != NULL && v[0] == '1';
}

/* Runs after every C++ static destructor of the process (they run from
 * exit's handlers, before the shared objects' finalisers). */
__attribute__((destructor)) static void shim_report(void) {
  unsigned long value_secrets = 0, text_secrets = 0;
  for (size_t i = 0; i < pattern_count; ++i) {
    if (patterns[i].kind == kText) {
      text_secrets += 1;
    } else if (patterns[i].kind == kValueBigEndian) {
      value_secrets += 1;
    }
  }
  put("secret shim: watched ");
  put_number(value_secrets);
  put(" secret values (big-endian and limb order) and ");
  put_number(text_secrets);
  put(" secret texts; scanned ");
  put_number(blocks_scanned);
  put(" released blocks, ");
  put_number(bytes_scanned);
  put(" bytes\n");
  for (size_t i = 0; i < pattern_count; ++i) {
    const struct Pattern* p = &patterns[i];
    if (p->hits == 0) continue;
    put("  ");
    put(p->label);
    put(p->kind == kValueBigEndian   ? " (big-endian)"
        : p->kind == kValueLimbOrder ? " (limb order)"
                                     : " (text)");
    put(": in ");
    put_number(p->hits);
    put(" released blocks\n");
  }
  put("secrets left in freed blocks: ");
  put_number(blocks_with_value);
  put("\nsecret texts left in freed blocks: ");
  put_number(blocks_with_text);
  put("\n");
  explicit_bzero(patterns, sizeof patterns);
}
