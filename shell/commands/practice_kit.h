// The practice kit: public mnemonics, a wallet data file and an unsigned
// batch for drills, installed with the program (and found in the source
// tree by a development build).
#pragma once

#include <array>
#include <optional>
#include <string>

namespace kestrune::shell {

// The name of the kit's description in its folder.
inline constexpr char kPracticeKitFile[] = "kit.json";

// The kit's folder: the installed one (the install prefix's data folder +
// "/kestrune-recovery/practice", compiled in) when it is a folder, else the
// source tree's packaging/practice when the build compiled that in and it is
// a folder, else empty. Reads no setting or environment variable.
std::string PracticeKitFolder();

// What kit.json describes, with the files' paths made absolute.
struct PracticeKit {
  std::string folder;
  std::array<std::string, 3> mnemonics;  // in party order 1, 2, 3
  std::string wallet_file;
  std::string batch_file;
  std::string expected_key_file;
};

// Reads `folder`/kit.json: {"mnemonics":[three strings],"walletFile",
// "batchFile","expectedKeyFile"}, the file names plain names in the folder.
// Returns nothing when the folder is empty or the description is missing,
// unreadable or not of that shape.
std::optional<PracticeKit> ReadPracticeKit(const std::string& folder);

}  // namespace kestrune::shell
