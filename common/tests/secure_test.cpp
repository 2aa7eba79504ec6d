// The wiping containers: SecureString leaves no byte of a short text in its
// own inline buffer once the text grew or the object died.
#include "common/secure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {
namespace {

constexpr std::string_view kShort = "abandon ability";  // fits the inline buffer
const std::string kLong(40, 'z');

// Whether the buffer holds any 6 consecutive bytes of the text.
bool Holds(const unsigned char* buffer, std::size_t n, std::string_view text) {
  for (std::size_t i = 0; i + 6 <= text.size(); ++i) {
    const std::string_view part = text.substr(i, 6);
    if (std::search(buffer, buffer + n, part.begin(), part.end()) != buffer + n) return true;
  }
  return false;
}

// Each case starts from a short text in the inline buffer and grows it or
// replaces it with a text that needs the heap.
struct GrowthCase {
  const char* name;
  std::function<void(SecureString&)> grow;
};

TEST(SecureString, LeavesNoShortTextInItsInlineBuffer) {
  const SecureString heap_text(kLong);
  const std::vector<GrowthCase> cases = {
      {"append", [](SecureString& s) { s.append(kLong); }},
      {"operator+=", [](SecureString& s) { s += kLong; }},
      {"push_back",
       [](SecureString& s) {
         for (char c : kLong) s.push_back(c);
       }},
      {"reserve", [](SecureString& s) { s.reserve(100); }},
      {"resize", [](SecureString& s) { s.resize(60, 'x'); }},
      {"insert", [](SecureString& s) { s.insert(0, kLong); }},
      {"replace", [](SecureString& s) { s.replace(0, 1, kLong); }},
      {"assign", [](SecureString& s) { s.assign(kLong); }},
      {"copy assignment", [&](SecureString& s) { s = heap_text; }},
      {"move assignment", [&](SecureString& s) { s = SecureString(heap_text); }},
      {"nothing (dies short)", [](SecureString&) {}},
  };
  for (const GrowthCase& c : cases) {
    SCOPED_TRACE(c.name);
    alignas(SecureString) unsigned char buffer[sizeof(SecureString)];
    auto* s = new (buffer) SecureString(kShort);
    ASSERT_TRUE(Holds(buffer, sizeof buffer, kShort));
    c.grow(*s);
    const bool grew = s->size() > kShort.size();
    if (grew) {
      EXPECT_FALSE(Holds(buffer, sizeof buffer, kShort)) << "after growth";
    }
    s->~SecureString();
    EXPECT_FALSE(Holds(buffer, sizeof buffer, kShort)) << "after destruction";
  }
}

TEST(SecureString, KeepsItsTextThroughGrowth) {
  SecureString s(kShort);
  s.append(" zoo");
  s += ' ';
  s.push_back('!');
  s.insert(0, ">");
  s.reserve(200);
  EXPECT_EQ(std::string(s), ">abandon ability zoo !");
  s.resize(3);
  EXPECT_EQ(std::string(s), ">ab");
}

}  // namespace
}  // namespace kestrune
