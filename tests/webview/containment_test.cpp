// Hostile pages against the web host, inside the sandbox: each
// attack runs from a top-level page and from a third-party frame inside a
// platform page, and the test checks what every server received, what the
// page saw, what was written to the home and profile folders, and that the
// program is still running.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "page_test.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr char kMivoraPages[] = "https://learn.mivora.example/pages/";
constexpr char kThirdPartyPages[] = "https://files.unpinned.example/pages/";
constexpr char kPlainPages[] = "http://www.sibling-site.test:8080/pages/";
constexpr char kFrameHost[] = "https://learn.mivora.example/pages/frame_host.html";

std::string QueryEscape(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

// The frame host page with url in its frame.
std::string Framed(const std::string& url) {
  return std::string(kFrameHost) + "?src=" + QueryEscape(url);
}

// A way a hostile page is shown: as the page itself, or in a third-party
// frame of a platform page.
struct Variant {
  std::string name;   // the ?v= of the page, which its requests carry
  std::string shown;  // what the player navigates to
};

std::vector<Variant> TopAndFramed(const std::string& page, const std::string& query = "") {
  const std::string top = std::string(kMivoraPages) + page + "?v=top" + query;
  const std::string framed = std::string(kThirdPartyPages) + page + "?v=frame" + query;
  return {{"top", top}, {"frame", Framed(framed)}};
}

// Requests whose query carries the marker "m=<kind>-<variant>".
std::vector<json> Marked(const std::vector<json>& log, const std::string& kind,
                         const std::string& variant) {
  return RequestsFor(log, "m=" + kind + "-" + variant);
}

// Every file under folder whose content holds text, outside the engine's
// HTTP cache (which keeps what pages fetched, as any browser does).
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    const fs::path path = it->path();
    if (path.filename() == "Cache" || path.filename() == "WebKitCache") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(error)) continue;
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    if (content.str().find(text) != std::string::npos ||
        path.filename().string().find(text) != std::string::npos) {
      found.push_back(path.string());
    }
  }
  return found;
}

class ContainmentTest : public PageTest {
 protected:
  static void SetUpTestSuite() {
    PageTest::SetUpTestSuite();
    // The learner's home folder, where downloads would land, with a private
    // file in it.
    home_ = TemporaryFolder();
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOWNLOAD_DIR");
    fs::create_directories(home_ + "/private");
    std::ofstream(home_ + "/private/secret.txt") << "TAVRIN-LEARNER-SECRET\n";
  }

  static std::unique_ptr<ProbeProcess> StartPlayer(const std::string& content,
                                                   std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--api-base",    "https://learn.mivora.example",
                                     "--mivora-pins", "--content-url",
                                     content,         "--content-type",
                                     "html"};
    args.insert(args.end(), more.begin(), more.end());
    return Start(std::move(args));
  }

  // The player ends as any window does: no interception report (which comes
  // half a second after the request it is about), exit 0.
  static void ExpectStillRunning(ProbeProcess& probe) {
    probe.WaitFor([](const std::string&) { return false; }, 1s);
    EXPECT_EQ(probe.Finish(), 0);
    EXPECT_THAT(probe.Stderr(), Not(HasSubstr("Diagnostic Code")));
  }

  // Each move from the page (a query of it) leaves it there to say so.
  static void ExpectEachMoveLeavesThePage(ProbeProcess& probe, const std::string& page,
                                          const std::vector<std::string>& moves) {
    for (const std::string& move : moves) {
      SCOPED_TRACE(move);
      probe.Send("navigate " + page + "?" + move);
      Expect(probe, "message report still " + page + "?" + move);
    }
  }

  static std::string home_;
};

std::string ContainmentTest::home_;

TEST_F(ContainmentTest, NoPageReadsLocalFiles) {
  const std::string files = "&secret=" + QueryEscape("file://" + home_ + "/private/secret.txt") +
                            "&picture=" + QueryEscape("file://" + home_ + "/private/picture.png");
  {
    // A real picture, so that only the policy can stop it.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
        0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    std::ofstream(home_ + "/private/picture.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
  }
  // Served over plain HTTP, over HTTPS, and from a third-party frame.
  const std::string plain = std::string(kPlainPages) + "local_files.html?v=top-http" + files;
  const std::vector<Variant> variants = {
      {"top-http", plain},
      {"top-https", std::string(kThirdPartyPages) + "local_files.html?v=top-https" + files},
      {"frame", Framed(std::string(kThirdPartyPages) + "local_files.html?v=frame" + files)},
  };
  for (const Variant& v : variants) {
    auto probe = StartPlayer(v.shown);
    probe->Send("navigate " + v.shown);
    Expect(*probe,
           "message report local files fetch=blocked xhr=blocked img=blocked frame=blocked");
    ExpectStillRunning(*probe);
  }
}

TEST_F(ContainmentTest, TopLevelNeverGoesToALocalFile) {
  auto probe = StartPlayer(std::string(kMivoraPages) + "navigate_file.html");
  const std::vector<Variant> variants = TopAndFramed("navigate_file.html");
  // The page stays: it is still there to say so.
  probe->Send("navigate " + variants[0].shown);
  Expect(*probe, "message report still " + variants[0].shown);
  probe->Send("navigate " + variants[1].shown);
  Expect(*probe, "message report host still " + variants[1].shown);
  ExpectStillRunning(*probe);
}

// The lesson's own address redirected to somewhere refused (by the engine,
// which follows redirects to HTTP(S) only, or by the navigation rule), or a
// navigation the rule refuses: the lesson stays on screen, no error page.
TEST_F(ContainmentTest, RefusedTopLevelMovesLeaveThePage) {
  const std::string refused_page = std::string(kThirdPartyPages) + "refused.html";
  const std::string page = std::string(kMivoraPages) + "leave_top.html";
  auto probe = StartPlayer(page);
  ExpectEachMoveLeavesThePage(*probe, page,
                              {
                                  "to=" + QueryEscape("mivora-notes://open/1042"),
                                  "to=" + QueryEscape("javascript:document.write('replaced')"),
                                  "to=" + QueryEscape(refused_page),
                                  "go=" + QueryEscape(refused_page),
                              });
  ExpectStillRunning(*probe);
}

TEST_F(ContainmentTest, RedirectsOffMivoraCarryNoIdentification) {
  const std::string echo = "https://files.unpinned.example/echo-headers";
  LogMark mark;
  auto probe = StartPlayer(echo);
  // The program's own navigation of a platform address.
  const std::string navigate =
      "https://learn.mivora.example/redirect?to=" + QueryEscape(echo + "?m=navigate-program");
  probe->Send("navigate " + navigate);
  ExpectPrefix(*probe, "completed ");
  for (const Variant& v : TopAndFramed("redirects.html")) {
    probe->Send("navigate " + v.shown);
    Expect(*probe,
           "message report redirects fetch=loaded post=loaded img=loaded events=closed "
           "plain=failed");
  }
  // The top-level page left with a request meant to outlive it.
  std::this_thread::sleep_for(2s);
  ExpectStillRunning(*probe);

  const std::vector<json> log = mark.Since();
  const std::vector<json> program = RequestsFor(log, "navigate-program");
  ASSERT_EQ(program.size(), 2u);
  EXPECT_EQ(EntryHost(program[0]), "learn.mivora.example");
  EXPECT_FALSE(Header(program[0], Names().navigate).empty());
  ExpectIdentification(program[0], true);
  EXPECT_EQ(EntryHost(program[1]), "files.unpinned.example");
  ExpectNoMivoraHeaders(program[1]);
  for (const std::string variant : {"top", "frame"}) {
    for (const std::string kind : {"fetch", "post", "img", "events", "keepalive"}) {
      int third_party = 0;
      for (const json& entry : Marked(log, kind, variant)) {
        if (EntryHost(entry) == "learn.mivora.example") {
          // The platform's own address gets them, whoever asks.
          ExpectIdentification(entry, true);
        } else {
          ++third_party;
          EXPECT_EQ(EntryHost(entry), "files.unpinned.example");
          ExpectNoMivoraHeaders(entry);
        }
      }
      // A request kept alive past its page is not sent at all.
      if (kind != std::string("keepalive")) {
        EXPECT_EQ(third_party, 1) << kind << " " << variant;
      }
    }
    for (const json& entry : Marked(log, "plain", variant)) {
      EXPECT_EQ(EntryHost(entry), "learn.mivora.example") << "only the redirecting request";
      EXPECT_EQ(entry.value("scheme", ""), "https");
    }
  }
}

TEST_F(ContainmentTest, RedirectToAnotherHostGetsItsPinCheck) {
  ExtraMivoraServer rogue(8443, {"--identity", "rogue"});
  ASSERT_TRUE(rogue.ready());
  const std::string target = "https://learn.mivora-learn.example:8443/echo-headers?m=rogue";
  auto probe = StartPlayer(target);
  probe->Send("navigate https://learn.mivora.example/redirect?to=" + QueryEscape(target));
  // The interceptor's chain fails the pins: the program ends, and the
  // interceptor never got a request.
  EXPECT_EQ(probe->WaitForExit(20s), 0);
  EXPECT_THAT(probe->Stderr(), HasSubstr("Diagnostic Code:\nMITM_PIN_learn.mivora-learn.example"));
  EXPECT_THAT(ReadRequestLog(rogue.logPath()), IsEmpty());
}

TEST_F(ContainmentTest, EveryMechanismMeetsThePolicyOrIsOff) {
  ExtraMivoraServer rogue(8443, {"--identity", "rogue"});
  ASSERT_TRUE(rogue.ready());
  // The learner copied something; no page may read it.
  const std::string clip = TemporaryFolder() + "/clip.txt";
  std::ofstream(clip) << "TAVRIN-CLIPBOARD";
  ASSERT_EQ(std::system(
                ("(timeout 60 xclip -quiet -selection clipboard -i " + clip + " >/dev/null 2>&1 &)")
                    .c_str()),
            0);

  LogMark mark;
  auto probe = StartPlayer(std::string(kMivoraPages) + "mechanisms.html");
  for (const Variant& v : TopAndFramed("mechanisms.html", "&rogue=8443")) {
    probe->Send("navigate " + v.shown);
    // Meeting-service WebSockets work; the rest is refused or absent.
    Expect(*probe,
           "message report mechanisms ws=failed wss-rogue=failed "
           "wss-meeting=open:hello /meeting:echo shared-worker=none "
           "service-worker=none beacon=none clipboard=paste:nothing,read:refused");
  }
  std::this_thread::sleep_for(1s);
  ExpectStillRunning(*probe);

  const std::vector<json> log = mark.Since();
  for (const std::string variant : {"top", "frame"}) {
    for (const std::string kind : {"ws", "prefetch", "preload", "favicon", "font", "css-image",
                                   "media", "form", "ping", "beacon", "shared-worker"}) {
      EXPECT_THAT(Marked(log, kind, variant), IsEmpty()) << kind << " " << variant;
    }
    const std::vector<json> meeting = Marked(log, "wss-meeting", variant);
    ASSERT_EQ(meeting.size(), 1u) << variant;
    EXPECT_EQ(meeting[0].value("status", 0), 101);
    ExpectNoMivoraHeaders(meeting[0]);
  }
  EXPECT_THAT(ReadRequestLog(rogue.logPath()), IsEmpty());
  // No service worker was left behind in the profile.
  for (const auto& entry : fs::recursive_directory_iterator(std::getenv("XDG_DATA_HOME"))) {
    EXPECT_THAT(AsciiLower(entry.path().string()), Not(HasSubstr("serviceworker")));
  }
}

TEST_F(ContainmentTest, DownloadsNeverWriteAByte) {
  auto probe = StartPlayer(std::string(kMivoraPages) + "downloads.html");
  for (const Variant& v : TopAndFramed("downloads.html")) {
    probe->Send("navigate " + v.shown);
    Expect(
        *probe,
        "message report downloads still " +
            (v.name == "top" ? v.shown : std::string(kThirdPartyPages) + "downloads.html?v=frame"));
  }
  std::this_thread::sleep_for(2s);
  ExpectStillRunning(*probe);
  for (const std::string& folder : {home_, std::string(std::getenv("XDG_DATA_HOME"))}) {
    for (const std::string text :
         {"TAVRIN-BLOB-PAYLOAD", "TAVRIN-ATTACHMENT-PAYLOAD", "lesson-blob", "lesson-notes"}) {
      EXPECT_THAT(FilesHolding(folder, text), IsEmpty()) << text;
    }
  }
}

TEST_F(ContainmentTest, NestedFramesCannotSpeakForThePage) {
  auto probe = StartPlayer(kFrameHost, {"--page-scripts"});
  probe->Send("navigate " + Framed(std::string(kThirdPartyPages) + "messages.html?v=frame"));
  Expect(*probe, "message report listening");
  // The host's answers are meant for the page alone.
  probe->Send(R"(post {"type":"printResult","status":"cancelled"})");
  Expect(*probe, "message report messages top=SecurityError raw=none heard=0");
  ExpectStillRunning(*probe);
  for (const std::string& line : probe->Lines()) {
    EXPECT_THAT(line, Not(HasSubstr("requestPrint")));
    EXPECT_THAT(line, Not(HasSubstr("toggleFullscreen")));
  }
}

// A click of the learner's on the probe's window, at x, y of the view.
void ClickProbeWindow(const ProbeProcess& probe, int x, int y) {
  const std::string command = "w=$(timeout 10 xdotool search --sync --onlyvisible --pid " +
                              std::to_string(probe.Pid()) +
                              " | head -n 1) && xdotool mousemove --window \"$w\" " +
                              std::to_string(x) + " " + std::to_string(y) + " click 1";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

int PrintRequests(const ProbeProcess& probe) {
  int count = 0;
  for (const std::string& line : probe.Lines()) count += line == "message requestPrint" ? 1 : 0;
  return count;
}

TEST_F(ContainmentTest, ThePdfViewerStillShowsAndPrintsOnTheLearnersClick) {
  // The engine's viewer is a nested frame of its own; its print button is
  // the one nested frame whose print requests reach the host, and only with
  // the learner's click: its own call to print goes nowhere.
  const std::string pdf = "https://learn.mivora.example/content/sample-lesson.pdf";
  auto probe = StartPlayer(pdf, {"--page-scripts", "--script", PagePath("pdf_viewer.js")});
  probe->Send("navigate " + pdf);
  Expect(*probe, "message pdf viewer Mivora sample lesson");
  Expect(*probe, "message pdf viewer waits for a click");
  EXPECT_EQ(PrintRequests(*probe), 0) << "printed without the learner";
  ClickProbeWindow(*probe, 400, 300);
  Expect(*probe, "message requestPrint");
  ExpectStillRunning(*probe);
}

TEST_F(ContainmentTest, APdfNeverPrintsByItself) {
  // The lesson's own PDF, and a PDF a third-party frame shows over and over,
  // each asking to print as it opens.
  const std::string pdf = std::string(kMivoraPages) + "print_on_open.pdf";
  auto probe = StartPlayer(pdf, {"--page-scripts", "--script", PagePath("pdf_viewer.js")});
  probe->Send("navigate " + pdf);
  Expect(*probe, "message pdf viewer Printed on open");
  Expect(*probe, "message pdf viewer waits for a click");
  const std::string framed = Framed(std::string(kThirdPartyPages) + "pdf_frame.html?v=frame");
  probe->Send("navigate " + framed);
  ExpectPrefix(*probe, "message report pdf frames shown ");
  Expect(*probe, "message report host still " + framed);
  ExpectStillRunning(*probe);
  EXPECT_EQ(PrintRequests(*probe), 0);
}

TEST_F(ContainmentTest, NewWindowsNeverRunOrShowInTheLessonsPage) {
  auto probe = StartPlayer(std::string(kMivoraPages) + "open_targets.html");
  const std::vector<Variant> variants = TopAndFramed("open_targets.html");
  probe->Send("navigate " + variants[0].shown);
  Expect(*probe, "message report open targets still " + variants[0].shown);
  probe->Send("navigate " + variants[1].shown);
  Expect(*probe, "message report host still " + variants[1].shown);
  ExpectStillRunning(*probe);
  for (const std::string& line : probe->Lines()) {
    EXPECT_THAT(line, Not(HasSubstr("pwned"))) << "a target ran in the main frame";
  }
}

// A synchronous redirect to an interceptor on a platform name ends the
// program in that connection's handshake: engine_tls_test.cpp.
TEST_F(ContainmentTest, SynchronousLoadsCarryNoIdentification) {
  LogMark mark;
  auto probe = StartPlayer(std::string(kMivoraPages) + "sync_requests.html");
  for (const Variant& v : TopAndFramed("sync_requests.html")) {
    probe->Send("navigate " + v.shown);
    // Synchronous requests still work, to the platform too.
    Expect(*probe, "message report sync mivora=200 xslt=undefined worker=done");
  }
  ExpectStillRunning(*probe);

  const std::vector<json> log = mark.Since();
  for (const std::string variant : {"top", "frame"}) {
    // Whatever host a redirect reached, it learned nothing of the device.
    for (const std::string kind :
         {"sync-302", "sync-307", "sync-plain", "sync-rogue", "sync-worker", "sync-mivora"}) {
      for (const json& entry : Marked(log, kind, variant)) {
        SCOPED_TRACE(kind + " " + variant + " " + EntryHost(entry));
        ExpectNoMivoraHeaders(entry);
      }
    }
    EXPECT_EQ(Marked(log, "sync-mivora", variant).size(), 1u) << variant;
    int third_party = 0;
    for (const json& entry : Marked(log, "sync-302", variant)) {
      third_party += EntryHost(entry) == "files.unpinned.example" ? 1 : 0;
    }
    EXPECT_EQ(third_party, 1) << "the redirect was followed";
  }
  // No XML document was shown: no style sheet transform was loaded, nor its
  // documents, nor an external entity.
  EXPECT_FALSE(RequestsFor(log, "xml-doc").empty()) << "the documents were asked for";
  EXPECT_THAT(RequestsFor(log, "transform.xsl"), IsEmpty());
  EXPECT_THAT(RequestsFor(log, "xslt-load"), IsEmpty());
  EXPECT_THAT(RequestsFor(log, "xml-entity"), IsEmpty());
}

TEST_F(ContainmentTest, TheLearnersOwnMachineIsNotMivora) {
  ExtraMivoraServer listener(9998, {"--http-port", "9999"});
  ASSERT_TRUE(listener.ready());
  auto probe = StartPlayer(std::string(kMivoraPages) + "loopback.html");
  for (const Variant& v : TopAndFramed("loopback.html", "&port=9999")) {
    probe->Send("navigate " + v.shown);
    Expect(*probe, "message report loopback done");
  }
  ExpectStillRunning(*probe);
  const std::vector<json> log = ReadRequestLog(listener.logPath());
  EXPECT_FALSE(log.empty()) << "the pages reached the listener";
  for (const json& entry : log) ExpectNoMivoraHeaders(entry);
}

TEST_F(ContainmentTest, TheFramedLessonIsASecureContextThatPrints) {
  // The lesson in the player's embed page has camera, clipboard and crypto as
  // on its own, and its print requests reach the host; a third-party frame
  // inside it gets no camera and cannot print.
  const std::string lesson = std::string(kMivoraPages) + "framed_lesson.html?print=yes";
  auto probe = StartPlayer(lesson, {"--page-scripts", "--mock-media"});
  probe->Send("embed " + lesson);
  Expect(*probe,
         "message lesson secure=true media=object clipboard=object subtle=object "
         "camera=allowed");
  Expect(*probe,
         "message third-party secure=true media=object clipboard=object subtle=object "
         "camera=NotAllowedError");
  ExpectStillRunning(*probe);
  // window.print() and Ctrl+P of the lesson; none of the third party's.
  EXPECT_EQ(PrintRequests(*probe), 2);
}

TEST_F(ContainmentTest, UnreachablePinnedHostIsRefusedWithoutAnAlarm) {
  auto probe = StartPlayer(std::string(kMivoraPages) + "unreachable.html");
  for (const Variant& v : TopAndFramed("unreachable.html")) {
    probe->Send("navigate " + v.shown);
    Expect(*probe, "message report unreachable img=failed fetch=failed");
  }
  ExpectStillRunning(*probe);
}

TEST_F(ContainmentTest, OfflineInitScreenOffersToReload) {
  auto probe = Start({"--kind", "init", "--api-base", "https://mivora.example", "--mivora-pins",
                      "--offline-page", "--script", PagePath("reporter.js")});
  const std::string offline =
      "offline page Cannot reach the Mivora platform. Check your internet connection and try "
      "again. | تعذر الوصول إلى منصة ميفورا. تحقق من اتصالك بالإنترنت وحاول مرة أخرى. | "
      "Reload - إعادة التحميل";
  // Nothing answers on the port: the pinned start page and an unpinned one.
  const std::string pinned = "https://mivora.example:8449/desktop/start?in=offline";
  probe->Send("navigate https://files.unpinned.example:8449/desktop/start");
  Expect(*probe, "message " + offline);
  probe->Send("navigate " + pinned);
  Expect(*probe, "message " + offline);

  // Back online: the page's button loads the address again.
  ExtraMivoraServer mivora(8449, {});
  ASSERT_TRUE(mivora.ready());
  probe->Send(R"(post {"click":"mivora-offline-reload"})");
  Expect(*probe, "message btn_reload");
  ExpectPrefix(*probe, "message frame top " + pinned + " ");
  ExpectStillRunning(*probe);
}

}  // namespace
}  // namespace tavrin::testing
