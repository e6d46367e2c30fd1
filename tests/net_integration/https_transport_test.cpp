// The transport under the request layer, against the local Mivora server:
// an answer's head comes back with it, as on the other system's transport.
#include "platform/https_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "mivora_process.h"

namespace tavrin {
namespace {

using platform::TransportResult;

TEST(HttpsTransport, AnAnswersHeadComesBackWithIt) {
  platform::HttpsSession session("tavrin-test", {}, 1 << 20);
  const std::optional<platform::RequestUrl> url = platform::RequestUrl::Parse(
      "https://learn.mivora.example/"
      "redirect?status=307&to=https%3A%2F%2Ffiles.unpinned.example%2F");
  ASSERT_TRUE(url.has_value());
  const std::size_t before = testing::ReadRequestLog(testing::SandboxLogPath()).size();
  const TransportResult result = session.Perform(platform::TransportRequest(*url));
  ASSERT_EQ(result.outcome, TransportResult::Outcome::kOk) << result.transport_text;
  EXPECT_EQ(result.status, 307);
  EXPECT_EQ(result.reason, "Temporary Redirect");
  const auto location = std::find_if(result.headers.begin(), result.headers.end(),
                                     [](const auto& header) { return header.first == "Location"; });
  ASSERT_NE(location, result.headers.end());
  EXPECT_EQ(location->second, "https://files.unpinned.example/");
  // Not followed: only the redirect itself reached the server.
  EXPECT_EQ(testing::ReadRequestLog(testing::SandboxLogPath()).size(), before + 1);
}

}  // namespace
}  // namespace tavrin
