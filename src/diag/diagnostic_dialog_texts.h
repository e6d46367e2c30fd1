// The fixed texts of the diagnostic dialog around the caller's title,
// messages and code, whichever form shows it.
#pragma once

namespace tavrin {

inline constexpr char kDiagnosticCodeLabel[] = "Diagnostic Code / كود التشخيص";
inline constexpr char kDiagnosticCopyButton[] = "Copy Code";
inline constexpr char kDiagnosticCloseButton[] = "Close";
inline constexpr char kDiagnosticCopiedNote[] =
    "The code has been copied to your clipboard automatically.";
inline constexpr char kDiagnosticSendNote[] = "Please send this code to support for assistance.";
inline constexpr char kDiagnosticArabicNote[] = "تم نسخ الكود تلقائياً. يرجى إرساله للدعم الفني.";

}  // namespace tavrin
