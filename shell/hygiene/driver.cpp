// The shell's hygiene driver: runs the fixtures (and one of them many
// times over, so the recovery runs in chunks on the pool) through the page's
// secret-carrying commands, verify_backup, then recover_private_key and
// export_private_key with the recovered file, review_sign_batch and
// sign_and_save_batch on a batch line from the wallet's first EVM address,
// and once
// save_encrypted_private_key (whose passphrase and file key are watched as
// secrets too), exactly as the window's command
// handler does (the terminal tool shares the verify path), with the
// real core and a save dialog double that answers a file in a private
// temporary folder; then the terminal tool's `sign --keys` on a
// recovered-key file and a batch of every family (sign_case.h), whose keys
// are watched as text and as raw bytes. Under the core's allocator shim the report then counts
// the secrets left in freed blocks by the core and the shell together. It
// prints figures and case names only, never a secret.
//
//   kestrune_shell_hygiene_driver [--locked] CASE_DIR...
//     Exit status 1 when an answer or a saved file is not the expected one.
//     --locked: the wiping containers take the locked pool, as the programs
//     run them (the shim then sees the plain blocks only); the driver also
//     prints the bytes left unwiped in the pool's released memory, and runs
//     passphrases of 12, 15 and 16 bytes through the encrypted save and the
//     terminal tool's passphrase file, counting the places outside locked
//     pages where they sit in the whole memory at each step (goal 0).
#include <fcntl.h>
#include <sodium.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/core_bridge.h"
#include "bridge/envelope.h"
#include "cli/options.h"
#include "cli/passphrase.h"
#include "cli/run.h"
#include "commands/commands.h"
#include "commands/file_io.h"
#include "common/age_file.h"
#include "common/chain_tag.h"
#include "common/csv_reader.h"
#include "common/json_object.h"
#include "common/secret_memory.h"
#include "common/testing/fixture_secrets.h"
#include "common/testing/hygiene_cases.h"
#include "common/testing/locked_pages.h"
#include "hygiene/sign_case.h"
#include "summary/key_file_summary.h"

namespace {

using kestrune::JsonObjectWriter;
using kestrune::SecureString;
using namespace kestrune::hygiene;
using namespace kestrune::shell;

// The save dialog: always the same file in the driver's own folder.
// For the encrypted save, it first calls `in_encrypted_save` when set: the
// moment the save holds the passphrase and the recovered keys.
class SaveInto final : public FileDialogs {
 public:
  explicit SaveInto(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> ChooseFileToOpen(const OpenDialog&) override { return std::nullopt; }
  std::optional<std::string> ChooseFileToSave(const SaveDialog& dialog) override {
    if (in_encrypted_save && dialog.proposed_name.ends_with(".age")) in_encrypted_save();
    return path_;
  }
  std::function<void()> in_encrypted_save;

 private:
  std::string path_;
};

// The passphrase of the encrypted save, watched as a secret text.
constexpr std::string_view kPassphrase = "hygiene passphrase 口令";

// The randomness under the encrypted save, made predictable so that its file
// key can be watched: every call after RestartRandomness() gets the next
// block of one fixed deterministic stream, and the save asks for its file key
// first. Only this driver installs it; the programs keep libsodium's own.
std::array<unsigned char, randombytes_SEEDBYTES> g_seed{7};
std::uint64_t g_random_calls = 0;

void PredictableBytes(void* buf, std::size_t size) {
  std::array<unsigned char, randombytes_SEEDBYTES> seed = g_seed;
  for (int i = 0; i < 8; ++i) seed[i] ^= static_cast<unsigned char>(g_random_calls >> (8 * i));
  ++g_random_calls;
  randombytes_buf_deterministic(buf, size, seed.data());
}
std::uint32_t PredictableRandom() {
  std::uint32_t value = 0;
  PredictableBytes(&value, sizeof value);
  return value;
}
const char* PredictableName() { return "hygiene-predictable"; }
randombytes_implementation g_predictable = {&PredictableName, &PredictableRandom, nullptr,
                                            nullptr,          &PredictableBytes,  nullptr};

void RestartRandomness() { g_random_calls = 0; }

// The file key the encrypted save draws right after RestartRandomness().
// Kept on the stack: a heap copy freed unwiped would count against the save.
std::array<std::uint8_t, 16> PredictedFileKey() {
  std::array<std::uint8_t, 16> key{};
  RestartRandomness();
  PredictableBytes(key.data(), key.size());
  return key;
}

// The message the page's wrapper sends for `command` (recover_private_key,
// verify_backup or save_encrypted_private_key, with `passphrase`) on `c`.
SecureString RecoveryMessage(const Case& c, const char* command,
                             std::string_view passphrase = kPassphrase) {
  SecureString m;
  JsonObjectWriter message(m);
  message.String("cmd", command);
  JsonObjectWriter args = message.Object("args");
  const char* keys[] = {"shard1", "shard2", "shard3"};
  for (int i = 0; i < 3; ++i) args.String(keys[i], c.shares[i]);
  args.String("keyFile", c.wallet);
  if (std::string_view(command) == "save_encrypted_private_key") {
    args.String("passphrase", passphrase);
  }
  args.Close();
  message.Close();
  return m;
}

// Runs the encrypted save of `c` into `saved`: true when the file opens with
// the passphrase to the bytes of `expected_file`, and with the predicted file
// key, which proves that the watched key is the one used.
bool EncryptedSaveMatches(const Case& c, const CommandEnv& env, const std::string& saved,
                          const std::string& expected_file,
                          const std::array<std::uint8_t, 16>& file_key) {
  RestartRandomness();
  const Answer answer = HandleCommandMessage(RecoveryMessage(c, "save_encrypted_private_key"), env);
  auto file = ReadWholeFile(saved);
  auto want = ReadWholeFileUtf8(expected_file);
  unlink(saved.c_str());
  if (!answer.ok || !std::holds_alternative<SecureString>(file) ||
      !std::holds_alternative<SecureString>(want)) {
    return false;
  }
  const auto opened = kestrune::age::Decrypt(std::get<SecureString>(file), kPassphrase);
  const auto by_key = kestrune::age::DecryptWithFileKey(std::get<SecureString>(file), file_key);
  return std::holds_alternative<SecureString>(opened) &&
         std::get<SecureString>(opened) == std::get<SecureString>(want) &&
         std::holds_alternative<SecureString>(by_key);
}

// The export message for the recovered file in a successful answer, whose
// "data" member is copied as the JSON string it already is; nothing when the
// answer holds no data.
std::optional<SecureString> ExportMessage(const SecureString& answer) {
  const std::size_t start = answer.find(R"("data":")");
  if (start == SecureString::npos) return std::nullopt;
  std::size_t end = start + 8;
  while (end < answer.size() && answer[end] != '"') end += answer[end] == '\\' ? 2 : 1;
  if (end == start + 8) return std::nullopt;  // empty: a failure
  SecureString m;
  JsonObjectWriter message(m);
  message.String("cmd", "export_private_key");
  JsonObjectWriter args = message.Object("args");
  args.Json("content", std::string_view(answer).substr(start + 7, end + 1 - (start + 7)));
  args.Close();
  message.Close();
  return m;
}

// An unsigned EIP-1559 transfer; an EVM batch line signs it for any sender.
constexpr std::string_view kUnsignedEvmTx =
    "0x02f001808459682f008506fc23ac00825208945aaeb6053f3e94c9b9a09f33669435e7ef1beaed8814d1120d7b"
    "16000080c0";

// The signing batch for `c`: one EVM line from the wallet's first EVM
// address (the wallet data file's Chain and Address columns), or empty when
// the wallet has none.
std::string EvmBatch(const Case& c) {
  kestrune::CsvReader reader(c.wallet);
  kestrune::CsvRecord record;
  if (reader.Read(&record).status != kestrune::CsvStatus::kRecord || record.size() < 5) return {};
  while (reader.Read(&record).status == kestrune::CsvStatus::kRecord) {
    if (record.size() >= 5 && kestrune::ChainTags().IsEvm(record[3])) {
      return R"({"chain":")" + std::string(record[3]) + R"(","from":")" + std::string(record[4]) +
             R"(","tx":")" + std::string(kUnsignedEvmTx) + "\"}\n";
    }
  }
  return {};
}

// The message for the signing command `command` (review_sign_batch or
// sign_and_save_batch) on `c`'s mnemonics and wallet with `batch`.
SecureString SignMessage(const Case& c, const char* command, std::string_view batch) {
  SecureString m;
  JsonObjectWriter message(m);
  message.String("cmd", command);
  JsonObjectWriter args = message.Object("args");
  args.String("batch", batch).String("to", "");
  const char* keys[] = {"shard1", "shard2", "shard3"};
  for (int i = 0; i < 3; ++i) args.String(keys[i], c.shares[i]);
  args.String("keyFile", c.wallet);
  args.Close();
  message.Close();
  return m;
}

// Reviews and signs `c`'s EVM batch through the window's commands into
// `saved`: true when the review names the line and the saved line carries
// its signed form.
bool SignedThroughCommands(const Case& c, const std::string& batch, const CommandEnv& env,
                           const std::string& saved) {
  const Answer review = HandleCommandMessage(SignMessage(c, "review_sign_batch", batch), env);
  const Answer signed_batch =
      HandleCommandMessage(SignMessage(c, "sign_and_save_batch", batch), env);
  auto file = ReadWholeFileUtf8(saved);
  unlink(saved.c_str());
  return review.ok && review.text.find(R"("family":"evm")") != SecureString::npos &&
         signed_batch.ok && std::holds_alternative<SecureString>(file) &&
         std::get<SecureString>(file).find(R"("signed":"0x)") != SecureString::npos;
}

// True when the expected envelope `expected` is a success whose recovered-key
// file holds at least one key record.
bool HoldsKeyRecord(std::string_view expected) {
  auto parsed = ParseEnvelope(expected);
  auto* result = std::get_if<RecoverResult>(&parsed);
  if (result == nullptr || !result->ok) return false;
  const auto counted = SummarizeKeyFile(result->data);
  const auto* summary = std::get_if<KeyFileSummary>(&counted);
  return summary == nullptr || summary->records > 0;
}

// Times over that a case's records are repeated: past the size the runner
// runs as one call (4,000 records), for a good case of 40 records.
constexpr int kRepeats = 150;

// Returns `c` with its records repeated kRepeats times, and the path of its
// expected recovered-key file, written into `folder` from `expected` (the
// case's own), or nothing when the texts do not split as expected.
std::optional<std::pair<Case, std::string>> RepeatedCase(const Case& c, std::string_view expected,
                                                         const std::string& folder) {
  // Header line, then records; the recovered file ends with the one tip line.
  const std::size_t wallet_body = c.wallet.find('\n') + 1;
  const std::size_t rows = expected.find('\n') + 1;
  const std::size_t tip = expected.rfind('\n', expected.size() - 2) + 1;
  if (wallet_body == 0 || rows == 0 || tip <= rows || c.wallet.back() != '\n') return std::nullopt;
  Case large = c;
  large.name = c.name + " x" + std::to_string(kRepeats);
  for (int i = 1; i < kRepeats; ++i) large.wallet += c.wallet.substr(wallet_body);
  // The keys: built in one wiping block, never grown.
  SecureString want;
  want.reserve(rows + kRepeats * (tip - rows) + (expected.size() - tip));
  want.append(expected.substr(0, rows));
  for (int i = 0; i < kRepeats; ++i) want.append(expected.substr(rows, tip - rows));
  want.append(expected.substr(tip));
  const std::string path = folder + "/expected-large.csv";
  if (!WriteWholeFile(path, want).cause.empty()) return std::nullopt;
  return std::make_pair(std::move(large), path);
}

// The i-th byte of the passphrase of `length` bytes: letters and digits in
// an order found nowhere else, made where they are needed so that the driver
// holds no plain copy.
unsigned char PassphraseByte(std::size_t length, std::size_t i) {
  constexpr std::string_view kAlphabet = "kXq7RmZ2vLw9TbN4yHs6JdP3gFc8VtM5";
  return static_cast<unsigned char>(kAlphabet[(i * 13 + length * 7 + i * i) % kAlphabet.size()]);
}

// Looks for the passphrase of `length` bytes in the whole process's memory
// at `step`; prints the places and counts what misses the goal: a place
// outside locked pages, or none inside them (the live copy must be seen).
void CheckPassphrasePlaces(std::size_t length, const char* step, std::size_t& outside,
                           std::size_t& unseen) {
  const TextPlaces places =
      FindText([length](std::size_t i) { return PassphraseByte(length, i); }, length, 8);
  std::printf("passphrase of %zu bytes, %s: %zu places outside locked pages, %zu in them\n", length,
              step, places.unlocked, places.locked);
  outside += places.unlocked;
  unseen += places.locked == 0 ? 1 : 0;
}

// The locked pool's passphrase rows: passphrases of 12, 15 and 16 bytes
// (around the 15 a std::string holds inside itself) through the window's
// encrypted save of `c` and the terminal tool's passphrase file, looked for
// in the whole memory at each step. Returns the failed rows.
int PassphraseRows(const Case& c, const CommandEnv& env, SaveInto& dialogs,
                   const std::string& folder, const std::string& saved) {
  std::size_t outside = 0, unseen = 0;
  int failed = 0;
  for (const std::size_t length : {12U, 15U, 16U}) {
    SecureString passphrase;
    for (std::size_t i = 0; i < length; ++i) {
      passphrase.push_back(static_cast<char>(PassphraseByte(length, i)));
    }
    const SecureString message = RecoveryMessage(c, "save_encrypted_private_key", passphrase);
    CheckPassphrasePlaces(length, "in the page's message", outside, unseen);
    dialogs.in_encrypted_save = [&] {
      CheckPassphrasePlaces(length, "in the window's save", outside, unseen);
    };
    const bool saved_ok = HandleCommandMessage(message, env).ok;
    dialogs.in_encrypted_save = nullptr;
    unlink(saved.c_str());
    CheckPassphrasePlaces(length, "after the window's save", outside, unseen);

    const std::string file = folder + "/passphrase.txt";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = fd >= 0 &&
                         ::write(fd, passphrase.data(), passphrase.size()) ==
                             static_cast<ssize_t>(passphrase.size()) &&
                         ::write(fd, "\n", 1) == 1;
    if (fd >= 0) ::close(fd);
    const auto read = kestrune::cli::ReadPassphrase(file, kestrune::cli::PassphraseUse::kEncrypt);
    unlink(file.c_str());
    const auto* got = std::get_if<SecureString>(&read);
    CheckPassphrasePlaces(length, "read by the terminal tool", outside, unseen);
    if (!saved_ok || !written || got == nullptr || *got != passphrase) {
      ++failed;
      std::printf("passphrase of %zu bytes: the save or the reading failed\n", length);
    }
  }
  std::printf("passphrase places outside locked pages: %zu (goal 0)\n", outside);
  std::printf("passphrase steps with no place in locked pages: %zu (goal 0)\n", unseen);
  return failed + static_cast<int>(outside + unseen);
}

// Runs the terminal tool's `sign --yes --keys FILE` on `sign` in `folder`,
// as its command line does (its review, on standard output, is kept out of
// the log). Returns true when it signs every line as the fixtures say.
bool SignMatches(const SignCase& sign, const std::string& folder) {
  kestrune::cli::Options options;
  options.action = kestrune::cli::Action::kSign;
  options.keys = folder + "/sign-keys.csv";
  options.in = folder + "/unsigned.jsonl";
  options.out = folder + "/signed.jsonl";
  options.yes = true;
  options.allow_online = true;  // the run is the point here, wherever the check runs
  const bool written = WriteWholeFile(*options.keys, sign.keyFile).cause.empty() &&
                       WriteWholeFile(options.in, sign.batch).cause.empty();
  std::fflush(stdout);
  const int kept = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (kept < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) return false;
  ::close(null);
  const int status = written ? kestrune::cli::RunSignAction(options) : -1;
  std::fflush(stdout);
  ::dup2(kept, STDOUT_FILENO);
  ::close(kept);
  const auto out = ReadWholeFileUtf8(options.out);
  const std::string why = status != 0 ? "status " + std::to_string(status)
                          : !std::holds_alternative<SecureString>(out)
                              ? "no output file"
                              : CheckSigned(sign, std::get<SecureString>(out));
  for (const std::string& f : {*options.keys, options.in, options.out}) unlink(f.c_str());
  if (!why.empty()) std::printf("signing case: %s\n", why.c_str());
  return why.empty();
}

int Run(const std::vector<std::string>& dirs) {
  std::vector<Case> cases;
  std::vector<std::string> expected_files;
  std::vector<Secret> secrets;
  for (const std::string& dir : dirs) {
    cases.push_back(ReadCase(dir));
    auto known = FixtureSecrets(dir, cases.back());
    expected_files.push_back(known.empty() ? "" : dir + "/expected-recovered.csv");
    for (Secret& s : known) secrets.push_back(std::move(s));
  }
  const SignCase sign = [&secrets] {
    SignCase made = MakeSignCase(KESTRUNE_SIGNING_TESTDATA_DIR);
    for (Secret& s : made.secrets) secrets.push_back(std::move(s));
    made.secrets.clear();
    return made;
  }();
  const std::array<std::uint8_t, 16> file_key = PredictedFileKey();
  secrets.push_back(Secret{"encryption passphrase", std::string(kPassphrase), true});
  secrets.push_back(Secret{"age file key", std::string(file_key.begin(), file_key.end()), false});
  int watched = 0;
  const bool shim = WatchAndWipe(secrets, &watched);

  std::string folder = "/tmp/kestrune-shell-hygiene.XXXXXX";
  if (const char* tmp = getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
    folder = std::string(tmp) + "/kestrune-shell-hygiene.XXXXXX";
  }
  if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("cannot make a folder");
  const std::string saved = folder + "/recovered.csv";
  // One large case, so the recovery runs in chunks on the pool and the
  // chunks' key records pass through memory: the first good case's records
  // many times over (the same keys, already watched).
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (expected_files[i].empty()) continue;
    const auto expected = ReadWholeFileUtf8(expected_files[i]);
    if (!std::holds_alternative<SecureString>(expected)) continue;
    auto large = RepeatedCase(cases[i], std::get<SecureString>(expected), folder);
    if (!large) continue;
    cases.push_back(std::move(large->first));
    expected_files.push_back(std::move(large->second));
    break;
  }
  const CoreBridge core(LinkedCoreApi());
  SaveInto dialogs(saved);
  // The runs are the point here, wherever the check runs.
  const CommandEnv env{.core = core, .dialogs = dialogs, .machine_online = [] { return false; }};

  int wrong = 0, exported = 0, encrypted = 0, signings = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // A good case verifies with its counts; a failing one, or one whose
    // recovered-key file holds no record, answers ok false.
    const Answer verified = HandleCommandMessage(RecoveryMessage(c, "verify_backup"), env);
    const bool counted = verified.ok && verified.text.find(R"("summary":{)") != SecureString::npos;
    if (counted != HoldsKeyRecord(c.expected)) {
      ++wrong;
      std::printf("case %s: the verification is not the expected one\n", c.name.c_str());
    }
    const Answer recovered = HandleCommandMessage(RecoveryMessage(c, "recover_private_key"), env);
    const auto export_message = recovered.ok ? ExportMessage(recovered.text) : std::nullopt;
    if (expected_files[i].empty() || !export_message) continue;  // a failing case: no save
    const Answer written = HandleCommandMessage(*export_message, env);
    ++exported;
    auto got = ReadWholeFileUtf8(saved);
    auto want = ReadWholeFileUtf8(expected_files[i]);
    const bool same = written.ok && std::holds_alternative<SecureString>(got) &&
                      std::holds_alternative<SecureString>(want) &&
                      std::get<SecureString>(got) == std::get<SecureString>(want);
    if (!same) {
      ++wrong;
      std::printf("case %s: the saved file is not the expected one\n", c.name.c_str());
    }
    unlink(saved.c_str());
    if (const std::string batch = EvmBatch(c); !batch.empty()) {
      ++signings;
      if (!SignedThroughCommands(c, batch, env, saved)) {
        ++wrong;
        std::printf("case %s: the batch was not reviewed and signed\n", c.name.c_str());
      }
    }
    // Once: the key derivation takes about a second.
    if (encrypted == 0) {
      ++encrypted;
      if (!EncryptedSaveMatches(c, env, saved, expected_files[i], file_key)) {
        ++wrong;
        std::printf("case %s: the encrypted file is not the expected one\n", c.name.c_str());
      }
    }
  }
  const bool signed_ok = SignMatches(sign, folder);
  if (!signed_ok) ++wrong;
  if (kestrune::LockedSecretMemoryInUse() && !expected_files.empty() &&
      !expected_files[0].empty()) {
    wrong += PassphraseRows(cases[0], env, dialogs, folder, saved);
  }
  int missing = 0;
  for (const std::string& f : expected_files) missing += f.empty() ? 0 : 1;
  if (exported != missing) {
    std::printf("cases recovered and saved: %d of %d\n", exported, missing);
    wrong += missing - exported;
  }
  for (Case& c : cases) WipeCase(c);
  for (std::size_t i = dirs.size(); i < expected_files.size(); ++i)
    unlink(expected_files[i].c_str());
  rmdir(folder.c_str());
  std::printf(
      "shell commands run: %zu verifications, %zu recoveries, %d saves, %d encrypted, %d batches "
      "signed through the window's commands, %zu lines signed by the terminal tool%s\n",
      cases.size(), cases.size(), exported, encrypted, signings, signed_ok ? sign.wants.size() : 0,
      shim ? (", secrets watched: " + std::to_string(watched)).c_str() : "");
  return wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything initialises libsodium.
  randombytes_set_implementation(&g_predictable);
  int status;
  try {
    const bool locked = argc > 1 && std::string_view(argv[1]) == "--locked";
    if (locked) kestrune::UseLockedSecretMemory();
    const int first = locked ? 2 : 1;
    status = argc <= first ? 2 : Run({argv + first, argv + argc});
    if (status == 2) {
      std::fprintf(stderr, "usage: kestrune_shell_hygiene_driver [--locked] CASE_DIR...\n");
    }
    if (locked) {
      std::printf("secret bytes left in released locked memory: %zu (goal 0)\n",
                  kestrune::UnwipedFreeSecretBytes());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrune_shell_hygiene_driver: %s\n", e.what());
    status = 2;
  }
  std::fflush(stdout);  // before the shim's report, which is written at exit
  return status;
}
