#include "evm/rlp.h"

namespace kestrune::signing {

namespace {

Refused Malformed(const char* what) { return Refused{std::string("RLP 编码无效：") + what}; }

void AppendLength(std::vector<std::uint8_t>& out, std::size_t size, std::uint8_t shortBase) {
  if (size < 56) {
    out.push_back(static_cast<std::uint8_t>(shortBase + size));
    return;
  }
  std::uint8_t be[sizeof(std::size_t)];
  int n = 0;
  for (std::size_t v = size; v != 0; v >>= 8) be[n++] = static_cast<std::uint8_t>(v & 0xFF);
  out.push_back(static_cast<std::uint8_t>(shortBase + 55 + n));
  while (n > 0) out.push_back(be[--n]);
}

}  // namespace

Outcome<RlpItem> ReadRlpItem(ByteView in, std::size_t& pos) {
  if (pos >= in.size()) return Malformed("数据提前结束");
  const std::size_t start = pos;
  const std::uint8_t b = in[pos++];
  RlpItem item;
  std::size_t length = 0;
  if (b < 0x80) {
    item.payload = in.subspan(start, 1);
    item.encoded = item.payload;
    return item;
  }
  item.isList = b >= 0xc0;
  const std::uint8_t base = item.isList ? 0xc0 : 0x80;
  if (b - base < 56) {
    length = b - base;
  } else {
    const std::size_t lengthBytes = b - base - 55;
    if (lengthBytes > in.size() - pos) return Malformed("数据提前结束");
    if (lengthBytes > 4) return Malformed("长度过大");
    if (in[pos] == 0) return Malformed("长度有前导零");
    for (std::size_t i = 0; i < lengthBytes; ++i) length = length << 8 | in[pos++];
    if (length < 56) return Malformed("短长度使用了长格式");
  }
  if (length > in.size() - pos) return Malformed("数据提前结束");
  item.payload = in.subspan(pos, length);
  pos += length;
  item.encoded = in.subspan(start, pos - start);
  if (!item.isList && length == 1 && item.payload[0] < 0x80) {
    return Malformed("单字节值带有前缀");
  }
  return item;
}

Outcome<std::vector<RlpItem>> ReadRlpList(const RlpItem& list) {
  if (!list.isList) return Malformed("此处应为列表");
  std::vector<RlpItem> items;
  std::size_t pos = 0;
  while (pos < list.payload.size()) {
    auto item = ReadRlpItem(list.payload, pos);
    if (IsRefused(item)) return std::get<Refused>(item);
    items.push_back(std::get<RlpItem>(item));
  }
  return items;
}

Outcome<RlpItem> ReadRlpWhole(ByteView in) {
  std::size_t pos = 0;
  auto item = ReadRlpItem(in, pos);
  if (!IsRefused(item) && pos != in.size()) return Malformed("末尾有多余的字节");
  return item;
}

void AppendRlpString(std::vector<std::uint8_t>& out, ByteView bytes) {
  if (bytes.size() == 1 && bytes[0] < 0x80) {
    out.push_back(bytes[0]);
    return;
  }
  AppendLength(out, bytes.size(), 0x80);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendRlpListPrefix(std::vector<std::uint8_t>& out, std::size_t payloadSize) {
  AppendLength(out, payloadSize, 0xc0);
}

ByteView RlpScalar(ByteView bigEndian) {
  std::size_t zeros = 0;
  while (zeros < bigEndian.size() && bigEndian[zeros] == 0) ++zeros;
  return bigEndian.subspan(zeros);
}

}  // namespace kestrune::signing
