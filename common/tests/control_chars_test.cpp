// Control characters in outside text, shown as escapes.
#include "common/control_chars.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

TEST(ControlCharsTest, ShowsEveryControlButLineFeedAndTab) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text, 中文 and \\x1b as typed", "plain text, 中文 and \\x1b as typed"},
      {"line\nnext\tcolumn", "line\nnext\tcolumn"},
      // A window title, a bell, a screen clear and a forged line.
      {"\x1b]0;x\a\x1b[2J\x1b[1;1H通过", "\\x1b]0;x\\x07\\x1b[2J\\x1b[1;1H通过"},
      {"addr\x1b[2K\rfake", "addr\\x1b[2K\\x0dfake"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      // C1 as UTF-8: U+0080, the single-character CSI U+009B, U+009F; U+00A0
      // and later are text.
      {"\xc2\x80|\xc2\x9b"
       "2J|\xc2\x9f|\xc2\xa0|\xc3\x9b",
       "\\xc2\\x80|\\xc2\\x9b"
       "2J|\\xc2\\x9f|\xc2\xa0|\xc3\x9b"},
      // Lone bytes 0x80..0x9F where the text is not UTF-8; other ill-formed
      // bytes are kept.
      {"\x9b"
       "2J\x80\x9f\xa0\xff",
       "\\x9b"
       "2J\\x80\\x9f\xa0\xff"},
      // Continuation bytes 0x80..0x9F of a character are text ("丛" is E4 B8
      // 9B); in a broken sequence the lead byte is kept, the 0x9B is not.
      {"丛", "丛"},
      {"\xe4\x9b"
       "a",
       "\xe4\\x9b"
       "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleControls(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kestrune
