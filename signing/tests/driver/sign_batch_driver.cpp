// signing_batch_driver: the signing layer's batch on files, for the checks
// with outside libraries (signing/tests/evm_vectors/check_batch.mjs). Not a
// product: test keys only.
// Usage: signing_batch_driver KEYS.csv BATCH.jsonl [--to ADDRESS]...
//   (EVM, Solana, Bitcoin and Tron lines)
//   prints the review on standard error and the signed lines on standard
//   output; a refusal is one line on standard error and status 1.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "batch/batch.h"
#include "common/processors.h"

using namespace kestrune::signing;

namespace {

bool ReadFile(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: signing_batch_driver KEYS.csv BATCH.jsonl [--to ADDRESS]...\n");
    return 2;
  }
  BatchOptions options;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) != "--to") return 2;
    options.pinnedRecipients.emplace_back(argv[i + 1]);
  }
  std::string keyText, batchText;
  if (!ReadFile(argv[1], keyText) || !ReadFile(argv[2], batchText)) return 2;
  const auto keys = ReadRecoveredKeys(keyText);
  if (IsRefused(keys)) {
    std::fprintf(stderr, "%s\n", std::get<Refused>(keys).reason.c_str());
    return 1;
  }
  const auto prepared = PrepareBatch(batchText, std::get<RecoveredKeys>(keys), options);
  if (IsRefused(prepared)) {
    std::fprintf(stderr, "%s\n", std::get<Refused>(prepared).reason.c_str());
    return 1;
  }
  std::fputs(BatchReviewText(std::get<PreparedBatch>(prepared).review()).c_str(), stderr);
  // On every processor, as the tool signs: the outside checks see the
  // output of the threads.
  const auto out =
      SignBatch(std::get<PreparedBatch>(prepared),
                SignSettings{.threads = kestrune::ProcessorsAvailable(), .progress = {}});
  if (IsRefused(out)) {
    std::fprintf(stderr, "%s\n", std::get<Refused>(out).reason.c_str());
    return 1;
  }
  std::fputs(std::get<std::string>(out).c_str(), stdout);
  return 0;
}
