# Script mode (cmake -DIN=<text file> -DOUT=<cpp file> -P embed_file.cmake):
# writes a C++ source that defines the bytes of IN as the word list text
# declared in data/bip39_english.h.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
# 0x prefix and a comma after each byte; a line break every 16 bytes.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp
"// Generated from bip39_english.txt by embed_file.cmake; do not edit.
#include \"data/bip39_english.h\"

namespace kestrune::data {
namespace {
const unsigned char kBytes[${size}] = {
${bytes}
};
}  // namespace

std::string_view Bip39EnglishText() {
  return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};
}

}  // namespace kestrune::data
")
# Only touch OUT when its text changes, so an unchanged list rebuilds nothing.
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
