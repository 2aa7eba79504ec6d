// The age file module against the age test kit (tests/data/age-testkit), then
// the files it writes: their shape, round trips over the chunk boundaries,
// and the damage a reader must refuse.
#include "common/age_file.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/hex.h"

namespace kestrune::age {
namespace {

namespace fs = std::filesystem;

std::string Sha256Hex(std::string_view bytes) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                     bytes.size());
  return HexEncode(digest);
}

std::string Inflate(const std::string& compressed) {
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  std::array<char, 1 << 16> buffer{};
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = buffer.size();
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer.data(), buffer.size() - z.avail_out);
  }
  EXPECT_EQ(status, Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

// One test-kit vector: its header fields (the first of a repeated field) and
// the age file.
struct Vector {
  std::map<std::string, std::string> fields;
  std::string file;
};

Vector ReadVector(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t blank = text.find("\n\n");
  Vector v;
  std::size_t at = 0;
  while (at < blank) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    const std::size_t colon = line.find(": ");
    v.fields.emplace(line.substr(0, colon), line.substr(colon + 2));
    at = end + 1;
  }
  v.file = text.substr(blank + 2);
  if (v.fields.count("compressed")) v.file = Inflate(v.file);
  return v;
}

const std::map<std::string, FailureKind> kOutcomes = {
    {"header failure", FailureKind::kHeader},
    {"no match", FailureKind::kNoMatch},
    {"HMAC failure", FailureKind::kHmac},
    {"payload failure", FailureKind::kPayload},
};

// Every vector of the kit. Passphrase vectors reach their exact outcome
// (armored ones are refused as armored: this reader takes binary files only).
// Every other vector fails with a passphrase. With its known file key, every
// unarmored vector whose outcome lies past the recipients (success, a bad
// MAC, a damaged payload) reaches it too, which runs the header MAC and the
// STREAM rules over the whole kit.
TEST(AgeFile, TestKitVectors) {
  const fs::path dir = fs::path(KESTRUNE_AGE_TESTKIT_DIR);
  int passphrase_vectors = 0, file_key_vectors = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    if (name == "README.md") continue;
    SCOPED_TRACE(name);
    const Vector v = ReadVector(entry.path());
    const std::string& expect = v.fields.at("expect");
    const bool armored = v.fields.count("armored") && v.fields.at("armored") == "yes";

    if (v.fields.count("passphrase")) {
      ++passphrase_vectors;
      const auto result = Decrypt(v.file, v.fields.at("passphrase"));
      if (armored) {
        ASSERT_TRUE(std::holds_alternative<Failure>(result));
        EXPECT_EQ(std::get<Failure>(result).kind, FailureKind::kArmored);
      } else if (expect == "success") {
        ASSERT_TRUE(std::holds_alternative<SecureString>(result))
            << std::get<Failure>(result).message;
        EXPECT_EQ(Sha256Hex(std::get<SecureString>(result)), v.fields.at("payload"));
      } else {
        ASSERT_TRUE(std::holds_alternative<Failure>(result)) << expect;
        EXPECT_EQ(std::get<Failure>(result).kind, kOutcomes.at(expect)) << expect;
      }
    } else {
      EXPECT_TRUE(std::holds_alternative<Failure>(Decrypt(v.file, "password")));
    }

    if (armored ||
        !(expect == "success" || expect == "HMAC failure" || expect == "payload failure")) {
      continue;
    }
    ++file_key_vectors;
    const auto key = HexDecode(v.fields.at("file key"));
    ASSERT_TRUE(key.has_value());
    const auto result = DecryptWithFileKey(v.file, *key);
    if (expect == "success") {
      ASSERT_TRUE(std::holds_alternative<SecureString>(result))
          << std::get<Failure>(result).message;
      EXPECT_EQ(Sha256Hex(std::get<SecureString>(result)), v.fields.at("payload"));
    } else {
      ASSERT_TRUE(std::holds_alternative<Failure>(result));
      EXPECT_EQ(std::get<Failure>(result).kind, kOutcomes.at(expect));
    }
  }
  // The kit was found and read: a missing folder must not pass.
  EXPECT_GT(passphrase_vectors, 0);
  EXPECT_GT(file_key_vectors, 0);
}

// A cheap work factor for the format cases; the product always writes 18.
constexpr int kTestWorkFactor = 4;
constexpr std::size_t kChunk = std::size_t{64} * 1024;
const std::string kPassphrase = "correct horse battery staple";

std::string Sealed(std::string_view plaintext, std::string_view passphrase = kPassphrase) {
  auto sealed = EncryptWithWorkFactor(plaintext, passphrase, kTestWorkFactor);
  EXPECT_TRUE(std::holds_alternative<std::string>(sealed));
  return std::get<std::string>(sealed);
}

FailureKind FailureOf(std::string_view file, std::string_view passphrase = kPassphrase) {
  const auto result = Decrypt(file, passphrase);
  EXPECT_TRUE(std::holds_alternative<Failure>(result));
  return std::holds_alternative<Failure>(result) ? std::get<Failure>(result).kind
                                                 : FailureKind::kMemory;
}

std::size_t HeaderSize(const std::string& file) { return file.find("\n--- ") + 1 + 48; }

// Round trips at the chunk boundaries: the file is the header, the 16-byte
// nonce and one 16-byte tag per 64 KiB chunk (an empty text is one empty
// chunk, a multiple of 64 KiB ends in a full one), and it opens to the text.
TEST(AgeFile, RoundTripAtChunkBoundaries) {
  const struct {
    std::size_t size;
    std::size_t chunks;
  } kCases[] = {{0, 1},          {1, 1},          {kChunk - 1, 1},    {kChunk, 1},
                {kChunk + 1, 2}, {2 * kChunk, 2}, {3 * kChunk + 5, 4}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    std::string text(c.size, '\0');
    for (std::size_t i = 0; i < c.size; ++i) text[i] = static_cast<char>(i * 7 + i / kChunk);
    const std::string file = Sealed(text, "口令：一二三四五六七八九十");
    EXPECT_TRUE(file.starts_with("age-encryption.org/v1\n-> scrypt "));
    EXPECT_EQ(file.size(), HeaderSize(file) + 16 + c.size + 16 * c.chunks);
    const auto opened = Decrypt(file, "口令：一二三四五六七八九十");
    ASSERT_TRUE(std::holds_alternative<SecureString>(opened));
    EXPECT_TRUE(std::string_view(std::get<SecureString>(opened)) == text);
  }
}

// What a reader must refuse in a file it wrote: each case changes one thing.
TEST(AgeFile, RefusesDamage) {
  const std::string text(2 * kChunk + 100, 'k');
  const std::string file = Sealed(text);
  const std::size_t header = HeaderSize(file);
  const struct {
    const char* name;
    std::string file;
    std::string passphrase;
    FailureKind kind;
  } kCases[] = {
      {"wrong passphrase", file, "correct horse battery stapl", FailureKind::kNoMatch},
      {"empty passphrase", file, "", FailureKind::kNoMatch},
      {"flipped byte in the last chunk",
       [&] {
         std::string f = file;
         f[f.size() - 20] ^= 1;
         return f;
       }(),
       kPassphrase, FailureKind::kPayload},
      {"flipped byte in the header",
       [&] {
         std::string f = file;
         f[header - 60] = f[header - 60] == 'A' ? 'B' : 'A';  // in the base64 body or salt
         return f;
       }(),
       kPassphrase, FailureKind::kNoMatch},
      {"cut in the middle", file.substr(0, file.size() / 2), kPassphrase, FailureKind::kPayload},
      {"cut at a chunk end", file.substr(0, header + 16 + kChunk + 16), kPassphrase,
       FailureKind::kPayload},
      {"cut in the header", file.substr(0, header - 10), kPassphrase, FailureKind::kHeader},
      {"bytes appended", file + "x", kPassphrase, FailureKind::kPayload},
      {"empty file", "", kPassphrase, FailureKind::kHeader},
      {"armored", "-----BEGIN AGE ENCRYPTED FILE-----\nYWdl\n-----END AGE ENCRYPTED FILE-----\n",
       kPassphrase, FailureKind::kArmored},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FailureOf(c.file, c.passphrase), c.kind);
  }
}

// Two files of one text share no byte past the version line: fresh salt,
// file key and nonce each time.
TEST(AgeFile, FreshRandomnessPerFile) {
  const std::string a = Sealed("same text"), b = Sealed("same text");
  EXPECT_NE(a.substr(0, HeaderSize(a)), b.substr(0, HeaderSize(b)));
  EXPECT_NE(a.substr(HeaderSize(a)), b.substr(HeaderSize(b)));
}

// The product's work factor, once each way; prints the key derivation time.
TEST(AgeFile, ProductWorkFactorAndDerivationTime) {
  const auto start = std::chrono::steady_clock::now();
  const auto sealed = Encrypt("recovered keys", kPassphrase);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(std::holds_alternative<std::string>(sealed));
  const std::string& file = std::get<std::string>(sealed);
  const std::size_t line_end = file.find('\n', 22);
  EXPECT_TRUE(file.substr(22, line_end - 22).ends_with(" 18")) << file.substr(22, line_end - 22);
  std::printf("key derivation (scrypt N=2^18, r=8, p=1): %.2f s\n", seconds.count());
  const auto opened = Decrypt(file, kPassphrase);
  ASSERT_TRUE(std::holds_alternative<SecureString>(opened));
  EXPECT_EQ(std::string_view(std::get<SecureString>(opened)), "recovered keys");
}

}  // namespace
}  // namespace kestrune::age
