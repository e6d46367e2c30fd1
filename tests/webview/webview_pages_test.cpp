// The web host with real pages of the local Mivora server, inside the
// sandbox on a virtual display: the page bridge and scripts in every frame,
// messages both ways, what reaches the platform and with which headers, what
// never does, pin failures, new windows, navigation rules and the camera.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/mivora_constants.h"
#include "common/text.h"
#include "page_test.h"
#include "platform/device_identity.h"

namespace tavrin::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

bool StartsWith(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0;
}

using WebViewPagesTest = PageTest;

struct KindCase {
  const char* kind;
  bool initHeaders;
};
void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.kind;
}

class FramesTest : public WebViewPagesTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FramesTest, BridgeScriptsMessagesAndHeadersInEveryFrame) {
  const KindCase& c = GetParam();
  const LogMark mark;
  auto probe = Start({"--kind", c.kind, "--api-base", "https://learn.mivora.example",
                      "--mivora-pins", "--page-scripts", "--script", PagePath("reporter.js")});
  const std::string main = std::string(kLesson) + "?in=main-" + c.kind + "#frames";
  probe->Send("navigate " + main);

  // Bridge first, then the window's scripts: in the page, and in its frame
  // the print redirection without the loader, which only the page shows.
  Expect(*probe, "message frame top " + main + " bridge=true loader=true print=true");
  Expect(*probe, "message frame sub " + std::string(kLesson) +
                     "?in=frame bridge=true loader=false print=true");
  // window.print() of the page reaches the host instead of a print dialog.
  Expect(*probe, "message requestPrint");
  // The unpinned picture has its answer (counted below).
  ExpectPrefix(*probe, "message picture ");

  // The host's JSON arrives as a value; the page's string comes as it is,
  // its object as JSON text.
  probe->Send(R"(post {"greeting":"مرحبا","n":[1,2]})");
  Expect(*probe, R"(message echo {"greeting":"مرحبا","n":[1,2]})");
  Expect(*probe, R"(message {"echo":{"greeting":"مرحبا","n":[1,2]}})");
  probe->Send("post {not json");
  Expect(*probe, "post-refused");
  EXPECT_EQ(probe->Finish(), 0);

  const std::vector<json> log = mark.Since();
  int mivora = 0;
  int unpinned = 0;
  for (const json& entry : log) {
    // Only the pages' requests: not the pin list the probe fetched, nor the
    // pin check's HEAD request.
    if (!IsPageRequest(entry)) continue;
    if (EntryHost(entry) == "learn.mivora.example") {
      ++mivora;
      ExpectIdentification(entry, true);
      EXPECT_EQ(!Header(entry, Names().init1).empty(), c.initHeaders) << entry.dump();
      EXPECT_EQ(!Header(entry, Names().init2).empty(), c.initHeaders) << entry.dump();
    } else if (EntryHost(entry) == "files.unpinned.example") {
      ++unpinned;
      ExpectIdentification(entry, false);
      EXPECT_TRUE(Header(entry, Names().init1).empty());
    }
  }
  // Page, frame, their style, script and picture; the unpinned picture.
  EXPECT_GE(mivora, 5);
  EXPECT_EQ(unpinned, 1);
  // The program's own navigation carries its extra header; a frame's does not.
  const std::vector<json> document = RequestsFor(log, "in=main-");
  ASSERT_EQ(document.size(), 1u);
  EXPECT_EQ(Header(document[0], Names().navigate), constants::kNavigateHeaderValue.Reveal());
  const std::vector<json> frame = RequestsFor(log, "in=frame");
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_TRUE(Header(frame[0], Names().navigate).empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FramesTest,
                         ::testing::Values(KindCase{"player", false}, KindCase{"init", true}),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST_F(WebViewPagesTest, WindowScriptsShowInTheTopDocumentOnly) {
  auto probe = Start({"--api-base", "https://learn.mivora.example", "--page-scripts", "--toolbar",
                      "--watermark", "Learner 1042 - المتعلم 1042", "--script",
                      PagePath("window_scripts.js")});
  probe->Send("navigate " + std::string(kLesson) + "?in=scripts");
  // The page has the loader (its spinner turning until the page has loaded),
  // the toolbar, the watermark and the print button; a frame from another
  // site only the print redirection.
  const std::string page =
      "flags=Loader,PrintBlock,Nav,Watermark,PrintBtn "
      "ids=mivora-full-loader,mivora-nav-container,mivora-print-btn,mivora-watermark";
  Expect(*probe, "message scripts top ready " + page + " spinning=1");
  Expect(*probe, "message scripts sub ready flags=PrintBlock ids= spinning=0");
  Expect(*probe, "message scripts sub loaded flags=PrintBlock ids= spinning=0");
  Expect(*probe, "message scripts top loaded " + page + " spinning=0");
  // The watermark's text shows where a window-sized turned box would put it,
  // short or wrapped, from a box only the text's size that takes no input;
  // on screen it is hidden (the window draws it), also after a page removed
  // its rule.
  Expect(*probe,
         "message watermark screen=none place=same long=same lines=true "
         "looks=fixed 0.15 rgb(255, 0, 0) 700 2147483646 none -30 3 small=true input=passes "
         "readded=mivora-watermark,mivora-print-btn screen-again=none");
  EXPECT_EQ(probe->Finish(), 0);
}

TEST_F(WebViewPagesTest, RefusedRequestsNeverReachTheNetwork) {
  const LogMark mark;
  auto probe = Start({"--api-base", "https://learn.mivora.example", "--mivora-pins"});
  probe->Send("html " + PagePath("refused.html"));
  // Answered by the host itself, as the page sees it.
  Expect(*probe, "message plain-http 403 HTTPS required");
  // A host the strict parser rejects is refused, but is no pin failure.
  Expect(*probe, "message ipv6-host 403 Blocked");
  Expect(*probe, "message done");
  // Without the print scripts, the engine's print request reaches the host
  // as the scripts' message would, and no print dialog opens.
  Expect(*probe, "message requestPrint");

  // The program's own plain-HTTP navigation to the platform is dropped.
  probe->Send("navigate http://learn.mivora.example:8080/desktop/start?refused=navigate");
  EXPECT_FALSE(probe->WaitFor(
      [](const std::string& l) { return l.find("refused=navigate") != std::string::npos; }, 3s));
  EXPECT_EQ(probe->Finish(), 0);
  EXPECT_THAT(probe->Stderr(), Not(HasSubstr("MITM_PIN")));
  EXPECT_THAT(RequestsFor(mark.Since(), "refused="), ::testing::IsEmpty());
}

struct PinCase {
  const char* name;
  const char* host;
  const char* code;
};
void PrintTo(const PinCase& c, std::ostream* out) {
  *out << c.host;
}

class PinFailureTest : public WebViewPagesTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PinFailureTest, EndsTheProgramBeforeTheInterceptorSeesARequest) {
  const PinCase& c = GetParam();
  ExtraMivoraServer rogue(8443, {"--identity", "rogue"});
  ASSERT_TRUE(rogue.ready());
  const std::string page = TemporaryFolder() + "/pinned.html";
  std::ofstream(page) << "<!DOCTYPE html><html><body><img src='https://" << c.host
                      << ":8443/content/lesson/diagram.svg?pin=1'></body></html>";

  auto probe = Start({"--api-base", "https://learn.mivora.example", "--mivora-pins"});
  probe->Send("html " + page);
  // The diagnostic dialog (console form) ends the process with code 0.
  EXPECT_EQ(probe->WaitForExit(20s), 0);
  EXPECT_THAT(probe->Stderr(), HasSubstr("Diagnostic Code:\n" + std::string(c.code)));
  EXPECT_THAT(ReadRequestLog(rogue.logPath()), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, PinFailureTest,
    ::testing::Values(PinCase{"MivoraDomain", "learn.mivora-learn.example",
                              "MITM_PIN_learn.mivora-learn.example"},
                      // The primary domain ends it with the request layer's code.
                      PinCase{"PrimaryDomain", "learn.mivora.example", "SSL_learn.mivora.example"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OpenCase {
  const char* target;
  bool starts;  // the program lets the view go there (its rules may still cancel)
  bool reachesServer;
};

TEST_F(WebViewPagesTest, NewWindowsNavigateTheSameViewUnderThePlayerRules) {
  const std::vector<OpenCase> cases = {
      // Another site: the player stays on its page, decided in the program.
      {"http://www.sibling-site.test:8080/desktop/start?open=sibling", false, false},
      // Cancelled by the window's own navigation callback.
      {"https://learn.mivora.example/desktop/start?open=cancel-me", true, false},
      // The content with another query.
      {"https://learn.mivora.example/content/lesson/index.html?open=content", true, true},
  };
  auto probe = Start({"--api-base", "https://learn.mivora.example", "--content-url", kLesson,
                      "--content-type", "pdf", "--cancel-containing", "cancel-me", "--script",
                      PagePath("reporter.js")});
  for (const OpenCase& c : cases) {
    const LogMark mark;
    probe->Send("html " + PagePath("open_window.html"));
    Expect(*probe, "message opener ready");
    // Frames and pictures are not bound by the player's navigation rule.
    Expect(*probe, "message img loaded");
    probe->Send(std::string(R"(post {"open":")") + c.target + "\"}");
    if (c.starts) Expect(*probe, std::string("starting ") + c.target);
    if (c.reachesServer) {
      Expect(*probe, std::string("message frame top ") + c.target +
                         " bridge=true loader=false print=false");
    } else {
      Expect(*probe, "message still about:blank");
    }
    const std::string marker = std::string(c.target).substr(std::string(c.target).find("open="));
    EXPECT_EQ(RequestsFor(mark.Since(), marker).size(), c.reachesServer ? 1u : 0u) << c.target;
    EXPECT_EQ(RequestsFor(mark.Since(), "as=img").size(), 1u);
  }
  EXPECT_EQ(probe->Finish(), 0);
}

TEST_F(WebViewPagesTest, InitWindowLearnsOnlyFromItsMainFrame) {
  auto probe = Start({"--kind", "init", "--api-base", "https://mivora.example", "--script",
                      PagePath("reporter.js")});
  LogMark mark;
  probe->Send("navigate https://mivora.example/content/lesson/index.html?in=start#unpinned-frame");
  probe->WaitFor([](const std::string& l) {
    return StartsWith(l, "message frame sub https://files.unpinned.example/");
  });
  std::this_thread::sleep_for(1s);  // the frame's own files
  int frame_requests = 0;
  for (const json& entry : mark.Since()) {
    if (!IsPageRequest(entry) || EntryHost(entry) != "files.unpinned.example") continue;
    ++frame_requests;
    ExpectIdentification(entry, false);
  }
  EXPECT_GE(frame_requests, 1);

  mark = LogMark();
  const std::string school = "https://files.unpinned.example/content/lesson/index.html?in=learned";
  probe->Send("navigate " + school);
  Expect(*probe, "message frame top " + school + " bridge=true loader=false print=false");
  std::this_thread::sleep_for(1s);
  int learned = 0;
  for (const json& entry : mark.Since()) {
    if (!IsPageRequest(entry) || EntryHost(entry) != "files.unpinned.example") continue;
    ++learned;
    ExpectIdentification(entry, true);
    EXPECT_FALSE(Header(entry, Names().init1).empty());
  }
  EXPECT_GE(learned, 2) << "the page and its files";
  EXPECT_EQ(probe->Finish(), 0);
}

TEST_F(WebViewPagesTest, CameraForMivoraPagesOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(kLesson) + "#media", "message media allowed"},
      {"https://files.unpinned.example/content/lesson/index.html#media",
       "message media NotAllowedError"},
  };
  // The content's own site is open to the player too.
  auto probe = Start({"--api-base", "https://learn.mivora.example", "--content-url",
                      "https://files.unpinned.example/content/lesson/index.html", "--mock-media",
                      "--script", PagePath("reporter.js")});
  for (const auto& [url, answer] : cases) {
    probe->Send("navigate " + url);
    Expect(*probe, answer);
  }
  EXPECT_EQ(probe->Finish(), 0);
}

}  // namespace
}  // namespace tavrin::testing
