// The print flow against a real print server (a private CUPS daemon started
// by with_cups.sh, printers writing PDF files through cups-pdf) on a virtual
// display: the probe's page asks to print, the test works the printer dialog
// with real input events and reads what the page is told and what printed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "webview_harness.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kToken = "PRINTCHECK7431";
constexpr const char* kCancelled = R"({"type":"printResult","status":"cancelled"})";
constexpr const char* kSuccess =
    R"({"type":"printResult","status":"success","message":"Print job sent successfully."})";
constexpr const char* kUnavailable =
    R"({"type":"printResult","status":"error","message":"The selected printer is unavailable."})";

int Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Replaces every queue of the private server with PDF printers of these names.
void SetPrinters(const std::vector<std::string>& names, const std::string& defaultName) {
  std::istringstream queues(Output("lpstat -e 2>/dev/null"));
  for (std::string queue; std::getline(queues, queue);) {
    if (!queue.empty()) Shell("lpadmin -x '" + queue + "'");
  }
  for (const std::string& name : names) {
    ASSERT_EQ(Shell("lpadmin -p '" + name + "' -v '" + Env("TAVRIN_PDF_SINK_URI") + "' -P '" +
                    Env("TAVRIN_PDF_SINK_PPD") + "' -E"),
              0)
        << name;
  }
  if (!defaultName.empty()) {
    ASSERT_EQ(Shell("lpadmin -d '" + defaultName + "'"), 0);
  }
}

// Waits for the next printed document; its text, removed from the printer.
std::string TakePrintedText(std::chrono::seconds limit) {
  const fs::path folder = fs::path(Env("TAVRIN_CUPS_DIR")) / "out";
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.path().extension() != ".pdf") continue;
      // In the order drawn: the turned watermark's letters stay together.
      const std::string text =
          Output("pdftotext -raw '" + entry.path().string() + "' - 2>/dev/null");
      fs::remove(entry.path(), error);
      return text;
    }
    std::this_thread::sleep_for(500ms);
  }
  return "";
}

class PrintFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("CUPS_SERVER"), nullptr) << "run through with_cups.sh";
    ASSERT_TRUE(probe_.WaitFor([](const std::string& l) { return l == "ready 1"; }, 60s));
    probe_.Send(std::string("html ") + TAVRIN_PRINT_PAGE);
    ASSERT_TRUE(probe_.WaitFor([](const std::string& l) { return l == "completed 1"; }, 30s));
  }

  // Every print request got exactly one answer.
  void TearDown() override {
    probe_.WaitFor([](const std::string&) { return false; }, 1s);
    auto count = [this](const std::string& prefix) {
      int n = 0;
      for (const std::string& line : probe_.Lines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
      return n;
    };
    EXPECT_EQ(count("message got "), count("message requestPrint"));
  }

  // The page prints; the dialog's texts once it shows.
  std::string OpenDialog() {
    probe_.Send(R"(post {"do":"print"})");
    const auto request =
        probe_.WaitFor([](const std::string& l) { return l == "message requestPrint"; });
    EXPECT_TRUE(request) << probe_.Stderr();
    const auto dialog = probe_.WaitForPrefix("dialog ", 20s);
    EXPECT_TRUE(dialog);
    return dialog ? dialog->substr(7) : "";
  }

  // Screen position of a row or button the dialog reported.
  std::string Where(const std::string& text) {
    const std::string prefix = "at " + text + " ";
    for (auto it = probe_.Lines().rbegin(); it != probe_.Lines().rend(); ++it) {
      if (it->rfind(prefix, 0) == 0) return it->substr(prefix.size());
    }
    ADD_FAILURE() << "no " << text << " in the dialog";
    return "0 0";
  }

  void Click(const std::string& text, int times = 1) {
    ASSERT_EQ(Shell("xdotool mousemove " + Where(text) + " click --repeat " +
                    std::to_string(times) + " --delay 120 1"),
              0);
  }

  // Keys then go to the dialog (the display has no window manager).
  bool FocusDialog() {
    return Shell(
               "timeout 10 xdotool search --sync --onlyvisible --name '^Select Printer$' "
               "windowfocus") == 0;
  }

  // The page's next print answer, as the page received it.
  nlohmann::json Answer() {
    const auto line = probe_.WaitForPrefix("message got ", 60s);
    if (!line) return nullptr;
    return nlohmann::json::parse(line->substr(12), nullptr, false);
  }

  ProbeProcess probe_{{}};
};

TEST_F(PrintFlow, DoubleClickPrintsThePageToThatPrinter) {
  SetPrinters({"beta", "Zed", "Office", "zz-last"}, "zz-last");
  // The default leads with its badge although its name sorts last.
  EXPECT_EQ(OpenDialog(),
            "Select Printer|Select a printer to print this page:|zz-last|DEFAULT|Office|Zed|beta|"
            "Print|Cancel");
  Click("Office", 2);
  EXPECT_EQ(Answer(), nlohmann::json::parse(kSuccess)) << probe_.Stderr();
  const std::string printed = TakePrintedText(60s);
  EXPECT_NE(printed.find(std::string("Lesson sheet ") + kToken), std::string::npos) << printed;
  // The page's watermark shows in print only, and prints. Its turned letters
  // come out in runs of their own.
  std::string joined = printed;
  std::erase_if(joined, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  EXPECT_NE(joined.find("PRINTMARK"), std::string::npos) << printed;
  EXPECT_NE(Output("lpstat -W completed -o Office"), "");
  EXPECT_EQ(Output("lpstat -W completed -o zz-last"), "");
}

TEST_F(PrintFlow, StoppedRefusingOrRemovedPrinterIsUnavailable) {
  SetPrinters({"Office", "Lab"}, "Office");
  ASSERT_EQ(Shell("cupsdisable Office"), 0);
  OpenDialog();
  Click("Print");
  EXPECT_EQ(Answer(), nlohmann::json::parse(kUnavailable));
  // A printer refusing jobs counts the same.
  ASSERT_EQ(Shell("cupsenable Office"), 0);
  ASSERT_EQ(Shell("cupsreject Office"), 0);
  probe_.WaitFor([](const std::string& l) { return l == "dialog-closed"; }, 5s);
  OpenDialog();
  Click("Print");
  EXPECT_EQ(Answer(), nlohmann::json::parse(kUnavailable));
  // So does one removed after the dialog listed it.
  ASSERT_EQ(Shell("cupsaccept Office"), 0);
  probe_.WaitFor([](const std::string& l) { return l == "dialog-closed"; }, 5s);
  OpenDialog();
  ASSERT_EQ(Shell("lpadmin -x Office"), 0);
  Click("Print");
  EXPECT_EQ(Answer(), nlohmann::json::parse(kUnavailable));
  EXPECT_EQ(Output("lpstat -W all -o"), "");
}

TEST_F(PrintFlow, EscapeCancels) {
  SetPrinters({"Office"}, "Office");
  OpenDialog();
  // Enter does nothing: the dialog stays open.
  ASSERT_TRUE(FocusDialog());
  ASSERT_EQ(Shell("xdotool key Return"), 0);
  EXPECT_FALSE(probe_.WaitFor([](const std::string& l) { return l == "dialog-closed"; }, 1500ms));
  ASSERT_TRUE(FocusDialog());
  ASSERT_EQ(Shell("xdotool key Escape"), 0);
  EXPECT_EQ(Answer(), nlohmann::json::parse(kCancelled));
  EXPECT_EQ(Output("lpstat -W all -o"), "");
}

TEST_F(PrintFlow, ASecondRequestWhileTheDialogIsOpenIsCancelled) {
  SetPrinters({"Office", "Lab"}, "Office");
  OpenDialog();
  // The page asks again: it is told at once, and no second dialog opens.
  probe_.Send(R"(post {"do":"print"})");
  EXPECT_EQ(Answer(), nlohmann::json::parse(kCancelled));
  probe_.Send("count-dialogs");
  EXPECT_TRUE(probe_.WaitFor([](const std::string& l) { return l == "dialogs 1"; }, 5s));
  // The first request still ends the way the learner chooses.
  Click("Lab", 2);
  EXPECT_EQ(Answer(), nlohmann::json::parse(kSuccess));
  EXPECT_NE(TakePrintedText(60s).find(kToken), std::string::npos);
}

TEST_F(PrintFlow, WithoutPrintersOnlyNoticeAndCancel) {
  SetPrinters({}, "");
  EXPECT_EQ(OpenDialog(),
            "Select Printer|Select a printer to print this page:|No printers were found.\\n"
            "Please connect a printer and try again.|Cancel");
  Click("Cancel");
  EXPECT_EQ(Answer(), nlohmann::json::parse(kCancelled));
}

}  // namespace
}  // namespace tavrin::testing
