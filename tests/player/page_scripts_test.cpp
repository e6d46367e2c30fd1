#include "player/page_scripts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

namespace tavrin {
namespace {

std::size_t CountOf(std::string_view text, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

TEST(PageScripts, FixedScriptsRunOncePerDocument) {
  const std::string watermark = WatermarkScript("x");
  const struct {
    std::string_view script;
    const char* flag;
    const char* id;
    bool topDocumentOnly;
  } cases[] = {
      {LoaderScript(), "_mivoraLoaderAdded", "'mivora-full-loader'", true},
      {PrintRedirectScript(), "_mivoraPrintBlockAdded", "'requestPrint'", false},
      {NavToolbarScript(), "_mivoraNavAdded", "'mivora-nav-container'", true},
      {watermark, "_mivoraWatermarkAdded", "'mivora-watermark'", true},
      {PrintButtonScript(), "_mivoraPrintBtnAdded", "'mivora-print-btn'", true},
  };
  for (const auto& c : cases) {
    // An arrow function run at once, whose first statements test and set the
    // flag; in a frame, those shown over the whole window stop before it.
    const std::size_t start = c.script.find("(() => {");
    ASSERT_NE(start, std::string_view::npos) << c.flag;
    const std::string guard = std::string("(() => {\n") +
                              (c.topDocumentOnly ? "  if (window.top !== window) return;\n" : "") +
                              "  if (window." + c.flag + ") return;\n  window." + c.flag +
                              " = true;\n";
    EXPECT_EQ(c.script.substr(start, guard.size()), guard) << c.flag;
    EXPECT_NE(c.script.rfind("})();"), std::string_view::npos) << c.flag;
    EXPECT_NE(c.script.find(c.id), std::string_view::npos) << c.flag;
  }
}

// The watermark text as the script holds it: the single-quoted literal after
// `const watermarkText = `, up to its closing quote, and the rest of the line.
struct Literal {
  std::string body;
  std::string rest_of_line;
};

Literal WatermarkLiteral(const std::string& script) {
  const std::string lead = "const watermarkText = '";
  std::size_t i = script.find(lead);
  if (i == std::string::npos) return {};
  i += lead.size();
  Literal literal;
  while (i < script.size() && script[i] != '\'') {
    if (script[i] == '\\') literal.body += script[i++];
    literal.body += script[i++];
  }
  literal.rest_of_line = script.substr(i, script.find('\n', i) - i);
  return literal;
}

const std::string kHostileText =
    "O'Brien \"quoted\" back\\slash\r\nnew line </script><script>alert(1)</script> "
    "__MIVORA_WATERMARK_TEXT__ \xD8\xB9\xD9\x84\xD9\x8A \\";

TEST(PageScripts, WatermarkTextStaysInsideItsLiteral) {
  const std::string script = WatermarkScript(kHostileText);
  const Literal literal = WatermarkLiteral(script);
  EXPECT_EQ(literal.rest_of_line, "';");
  EXPECT_EQ(literal.body.find_first_of("\r\n<>"), std::string::npos) << literal.body;
  // Only the placeholder was replaced; the same token inside the text is text.
  EXPECT_EQ(CountOf(script, kWatermarkTextMarker), 1u);
  EXPECT_EQ(script.find("</script>"), std::string::npos);
  EXPECT_NE(WatermarkScript("").find("const watermarkText = '';\n"), std::string::npos);
}

TEST(PageScripts, DirectPageScriptWrapper) {
  EXPECT_EQ(DirectPageScriptWrapper("document.title='x';"),
            "(function(){function run(){document.title='x';}if(document.readyState==='loading'){"
            "document.addEventListener('DOMContentLoaded',run);}else{run();}})();");
  EXPECT_EQ(CountOf(DirectPageScriptWrapper("a(); /* __MIVORA_DIRECT_PAGE_SCRIPT__ */"),
                    kDirectPageScriptMarker),
            1u);
}

#ifdef TAVRIN_NODE
// Runs node on a file holding `source`; returns what it printed, or nullopt
// when it failed.
std::optional<std::string> RunNode(const std::string& option, const std::string& source) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("tavrin_page_script_" + std::to_string(::getpid()) + ".js");
  std::ofstream(path, std::ios::binary) << source;
  const std::string command = std::string(TAVRIN_NODE) + " " + option + " " + path.string();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = ::pclose(pipe);
  std::filesystem::remove(path);
  if (status != 0) return std::nullopt;
  return out;
}

TEST(PageScripts, AssembledScriptsParseAndKeepTheText) {
  EXPECT_TRUE(RunNode("--check", WatermarkScript(kHostileText)).has_value());
  EXPECT_TRUE(RunNode("--check", DirectPageScriptWrapper("if (a) { b(); }")).has_value());
  // Evaluated by a real engine, the literal is the text itself.
  const Literal literal = WatermarkLiteral(WatermarkScript(kHostileText));
  EXPECT_EQ(RunNode("", "process.stdout.write('" + literal.body + "');"), kHostileText);
}
#endif

}  // namespace
}  // namespace tavrin
