// The HTML page of the diagnostic dialog: a dark bilingual window with the
// title, both messages, the diagnostic code in a read-only box, "Copy Code"
// and "Close" buttons, and a script that sizes the window to its size below
// and centres it on the screen.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

// The size of the dialog window the page is made for.
inline constexpr int kDiagnosticPageWidth = 700;
inline constexpr int kDiagnosticPageHeight = 580;

// title, englishMessage and arabicMessage are fixed program texts and go in
// as they are (they hold no markup). The code is HTML-escaped: it is inserted
// into a <textarea> and must never be able to end it.
std::string BuildDiagnosticPage(std::string_view title, std::string_view englishMessage,
                                std::string_view arabicMessage, std::string_view code);

}  // namespace tavrin
