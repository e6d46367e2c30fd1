/*
 * Shows the interception texts, in English and Arabic, through the shared diagnostic dialog, which
 * ends the process. The caller's reason string is passed on unchanged as the dialog's code.
 */
#include "diag/interception_dialog.h"

#include "diag/diagnostic_dialog.h"

namespace tavrin {

namespace {

constexpr char kInterceptedTitle[] = "Network Connection Intercepted - اتصال غير آمن";
constexpr char kInterceptedEnglish[] =
    "A security program is blocking the secure connection.\nPlease disable 'HTTPS Scanning' or "
    "'Web Shield' in your antivirus settings and try again.";
constexpr char kInterceptedArabic[] =
    "برنامج حماية يمنع الاتصال الآمن.\nيرجى تعطيل خاصية 'فحص HTTPS' أو 'حماية الويب' في "
    "إعدادات مكافح الفيروسات وحاول مرة أخرى.";

}  // namespace

void ShowInterceptionDialogAndExit(const std::string& reason) {
  // The title carries both languages, while the two body texts are passed separately.
  ShowDiagnosticDialogAndExit(kInterceptedTitle, kInterceptedEnglish, kInterceptedArabic, reason);
}

}  // namespace tavrin
