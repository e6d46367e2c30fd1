/*
 * Checks how page messages are recognised. A print request is accepted as the bare word, as its
 * JSON string, or as a flat JSON object with a member whose value is exactly that word. It is
 * refused when case, spacing, nesting, key position or syntax differ. IsPageMessage accepts the
 * bare or quoted name only, while InitToolbarActionFor takes the bare name alone.
 */
#include "player/web_messages.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(WebMessages, PrintRequestInEveryFormAPageMayPost) {
  const struct {
    const char* message;
    bool print;
  } cases[] = {
      {"requestPrint", true},
      {"\"requestPrint\"", true},
      {R"({"type":"requestPrint"})", true},
      {R"({"n":1, "action" : "requestPrint"})", true},
      {"requestprint", false},
      {" requestPrint", false},
      {R"({"type":"requestPrintX"})", false},
      // Text that merely contains the quoted word is no print request.
      {R"(please "requestPrint" now)", false},
      {R"({"requestPrint":1})", false},
      {R"(["requestPrint"])", false},
      {R"({"note":{"type":"requestPrint"}})", false},
      {R"({"type":"requestPrint")", false},
      {R"("requestPrint" "requestPrint")", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPrintRequestMessage(c.message), c.print) << c.message;
}

TEST(WebMessages, PageMessagesCompareExactly) {
  EXPECT_TRUE(IsPageMessage("toggleFullscreen", "toggleFullscreen"));
  EXPECT_TRUE(IsPageMessage("\"toggleFullscreen\"", "toggleFullscreen"));
  EXPECT_FALSE(IsPageMessage("togglefullscreen", "toggleFullscreen"));
  EXPECT_FALSE(IsPageMessage(" pageLoaded", "pageLoaded"));
  EXPECT_FALSE(IsPageMessage("\"pageLoaded", "pageLoaded"));
  // Example: the quoted form that IsPageMessage accepts maps to kNone here.
  EXPECT_EQ(InitToolbarActionFor("btn_back"), InitToolbarAction::kBack);
  EXPECT_EQ(InitToolbarActionFor("\"btn_back\""), InitToolbarAction::kNone);
}

}  // namespace
}  // namespace tavrin
