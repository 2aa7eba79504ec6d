#include "runner/key_file_join.h"

#include <string>
#include <string_view>
#include <utility>

#include "common/key_file.h"

namespace kestrune::shell {
namespace {

// The fixed first and last lines of every recovered-key file the core writes.
constexpr std::string_view kKeyFileHeader = "Wallet,Chain,Address,Sk\n";

std::string KeyFileTip() { return std::string(kSkCsvTip) + "\n"; }

}  // namespace

bool KeyFileJoin::Add(RecoverResult result, std::size_t chunk_bytes) {
  const std::string tip = KeyFileTip();
  const std::string_view data = result.data;
  if (data.size() < kKeyFileHeader.size() + tip.size() || !data.starts_with(kKeyFileHeader) ||
      !data.ends_with(tip)) {
    return false;
  }
  const std::string_view records =
      data.substr(kKeyFileHeader.size(), data.size() - kKeyFileHeader.size() - tip.size());
  if (!started_) {
    started_ = true;
    joined_.ok = true;
    joined_.msg = std::move(result.msg);
    joined_.log_msg = std::move(result.log_msg);
    // Foreseen from this chunk's key records per wallet byte, with a
    // sixteenth to spare: the text is then made once, in place, instead of
    // holding every chunk's text and a copy of all of them at the end.
    const double per_byte =
        chunk_bytes == 0 ? 0
                         : static_cast<double>(records.size()) / static_cast<double>(chunk_bytes);
    const auto foreseen =
        static_cast<std::size_t>(per_byte * static_cast<double>(wallet_bytes_) * (1.0 + 1.0 / 16));
    joined_.data.reserve(kKeyFileHeader.size() + foreseen + tip.size());
    joined_.data.append(kKeyFileHeader);
  }
  if (waiting_.empty() &&
      joined_.data.size() + records.size() + tip.size() <= joined_.data.capacity()) {
    joined_.data.append(records);
    return true;  // `result` is wiped as it goes
  }
  waiting_bytes_ += records.size();
  waiting_.push_back(std::move(result.data));
  return true;
}

std::optional<RecoverResult> KeyFileJoin::Finish() {
  if (!started_) return std::nullopt;
  const std::string tip = KeyFileTip();
  const std::size_t size = joined_.data.size() + waiting_bytes_ + tip.size();
  if (size > joined_.data.capacity()) {
    // The foresight fell short: one copy at the exact size.
    SecureString exact;
    exact.reserve(size);
    exact.append(joined_.data);
    joined_.data = std::move(exact);  // wipes the shorter text
  }
  for (SecureString& data : waiting_) {
    joined_.data.append(std::string_view(data).substr(
        kKeyFileHeader.size(), data.size() - kKeyFileHeader.size() - tip.size()));
    data = SecureString();  // wipes the chunk's text now, not at the end
  }
  waiting_.clear();
  joined_.data.append(tip);
  started_ = false;
  return std::move(joined_);
}

}  // namespace kestrune::shell
