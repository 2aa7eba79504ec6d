// Which embedded file answers an address, and where the window may go.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lib/navigation_rules.h"
#include "lib/page_paths.h"

namespace kestrune::shell {
namespace {

// The resolver sees the embedded files only through the exists callback, so a small set of names
// can play their part.
TEST(PagePathsTest, ResolvesFilesRoutesAndRefusesTheRest) {
  const std::set<std::string> present = {"/p/index.html", "/p/assets/index-3f2a.js", "/p/logo.svg"};
  // Receives the full name with the "/p" prefix, not the address path: "/logo.svg" is looked up as
  // "/p/logo.svg".
  const auto exists = [&](const std::string& p) { return present.count(p) > 0; };
  struct Case {
    const char* path;
    const char* resource;  // nullptr: not found
  };
  // A missing name without an extension counts as a route and gets the index page, while a missing
  // "/missing.js" is not found, so a script request never receives HTML. Dot segments are refused,
  // not normalised: "/assets/./index-3f2a.js" would otherwise reach a present file. "relative"
  // fails for want of a leading slash.
  const Case cases[] = {
      {"", "/p/index.html"},
      {"/", "/p/index.html"},
      {"/index.html", "/p/index.html"},
      {"/assets/index-3f2a.js", "/p/assets/index-3f2a.js"},
      {"/shard2", "/p/index.html"},  // a route of the pages survives a reload
      {"/success/", "/p/index.html"},
      {"/missing.js", nullptr},
      {"/assets/other.css", nullptr},
      {"/../shell/invoke.js", nullptr},
      {"/assets/./index-3f2a.js", nullptr},
      {"relative", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = ResolvePagePath(c.path, "/p", exists);
    if (c.resource == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.path;
    } else {
      // The fallback text turns an unexpected nullopt into a readable mismatch.
      EXPECT_EQ(got.value_or("<none>"), c.resource) << c.path;
    }
  }
}

// The extension is matched without regard to case, as x.MJS shows, and is sought in the last
// segment alone: in "/p.d/noext" the dot belongs to the folder. Unknown and absent extensions both
// give the generic binary type.
TEST(PagePathsTest, MediaTypes) {
  EXPECT_EQ(MediaTypeFor("/p/assets/index-3f2a.js"), "text/javascript");
  EXPECT_EQ(MediaTypeFor("/p/x.MJS"), "text/javascript");
  EXPECT_EQ(MediaTypeFor("/p/index.html"), "text/html");
  EXPECT_EQ(MediaTypeFor("/p/a.css"), "text/css");
  EXPECT_EQ(MediaTypeFor("/p/logo.svg"), "image/svg+xml");
  EXPECT_EQ(MediaTypeFor("/p/a.woff2"), "font/woff2");
  EXPECT_EQ(MediaTypeFor("/p.d/noext"), "application/octet-stream");
  EXPECT_EQ(MediaTypeFor("/p/a.bin"), "application/octet-stream");
}

// The host must end where "kestrune" ends. The refused ".evil", ":8080" and "@evil" addresses all
// begin with the same 14 characters as the page's own, so a bare prefix test would accept them; a
// search anywhere in the text would accept the data address.
TEST(NavigationRulesTest, EmbeddedPageAddresses) {
  EXPECT_TRUE(IsEmbeddedPageUri("app://kestrune/index.html"));
  EXPECT_TRUE(IsEmbeddedPageUri("app://kestrune/shard1?x#y"));
  EXPECT_TRUE(IsEmbeddedPageUri("app://kestrune"));
  EXPECT_FALSE(IsEmbeddedPageUri("app://kestrune.evil/"));
  EXPECT_FALSE(IsEmbeddedPageUri("app://kestrune:8080/"));
  EXPECT_FALSE(IsEmbeddedPageUri("app://kestrune@evil/"));
  EXPECT_FALSE(IsEmbeddedPageUri("data:text/html,app://kestrune/"));
  EXPECT_FALSE(IsEmbeddedPageUri("about:blank"));
  EXPECT_FALSE(IsEmbeddedPageUri("file:///tmp/wallet.csv"));
}

TEST(NavigationRulesTest, Decisions) {
  using V = NavigationVerdict;
  struct Case {
    const char* name;
    NavigationRequest r;
    V verdict;
  };
  // The base request is an ordinary primary-button click on a link; most cases change one thing in
  // it, so a different verdict points to that change.
  const auto link = [](const char* uri, bool new_window) {
    NavigationRequest r;
    r.uri = uri;
    r.new_window = new_window;
    r.link_click = true;
    // Button 1 is the primary one; the cases below use 0 for the keyboard and 2 for the middle
    // button.
    r.mouse_button = 1;
    return r;
  };
  // The request is taken by value, so a case changes its own copy.
  const auto with = [](NavigationRequest r, auto change) {
    change(r);
    return r;
  };
  // An outside address goes to the system only for a link click with button 0 or 1, without alt or
  // meta, that asks for a new window or holds ctrl or shift, and whose scheme is http, https,
  // mailto or tel. Thus a plain https click is refused, and the same click with shift opens
  // outside. The embedded page is allowed in the window itself, even with ctrl, but not in a new
  // one.
  const Case cases[] = {
      {"embedded page", link("app://kestrune/shard1", false), V::kAllow},
      {"_blank https", link("https://example.com/", true), V::kOpenWithSystem},
      {"_blank mailto", link("mailto:a@b.c", true), V::kOpenWithSystem},
      {"_blank tel", link("tel:+100", true), V::kOpenWithSystem},
      {"_blank HTTP upper case", link("HTTP://example.com/", true), V::kOpenWithSystem},
      {"ctrl-click http", with(link("http://example.com/", false), [](auto& r) { r.ctrl = true; }),
       V::kOpenWithSystem},
      {"shift-click https",
       with(link("https://example.com/", false), [](auto& r) { r.shift = true; }),
       V::kOpenWithSystem},
      {"keyboard activation of _blank",
       with(link("https://e.com/", true), [](auto& r) { r.mouse_button = 0; }), V::kOpenWithSystem},
      {"plain click https", link("https://example.com/", false), V::kRefuse},
      {"_blank ftp", link("ftp://example.com/", true), V::kRefuse},
      {"_blank file", link("file:///etc/passwd", true), V::kRefuse},
      {"_blank embedded page", link("app://kestrune/x", true), V::kRefuse},
      {"alt held", with(link("https://e.com/", true), [](auto& r) { r.alt = true; }), V::kRefuse},
      {"meta held", with(link("https://e.com/", true), [](auto& r) { r.meta = true; }), V::kRefuse},
      {"middle button", with(link("https://e.com/", true), [](auto& r) { r.mouse_button = 2; }),
       V::kRefuse},
      {"script-opened window",
       with(link("https://e.com/", true), [](auto& r) { r.link_click = false; }), V::kRefuse},
      {"ctrl-click embedded page",
       with(link("app://kestrune/shard1", false), [](auto& r) { r.ctrl = true; }), V::kAllow},
      {"subframe data page",
       with(link("data:text/html,x", false), [](auto& r) { r.link_click = false; }), V::kRefuse},
      {"dropped file",
       with(link("file:///tmp/w.csv", false), [](auto& r) { r.link_click = false; }), V::kRefuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideNavigation(c.r), c.verdict) << c.name;
  }
}

}  // namespace
}  // namespace kestrune::shell
