/*
 * Converts a CodeDialog to and from the helper's argument list through one table of member
 * pointers, so the order CodeDialogArguments writes is the order CodeDialogFromArguments reads.
 */
#include "platform/windows/code_dialog_arguments.h"

#include <array>

namespace tavrin::platform {

namespace {

// The texts in the order they travel; both directions read this one list.
constexpr std::array kFields = {
    &CodeDialog::title,       &CodeDialog::englishMessage, &CodeDialog::arabicMessage,
    &CodeDialog::codeLabel,   &CodeDialog::code,           &CodeDialog::copyButton,
    &CodeDialog::closeButton, &CodeDialog::englishNote,    &CodeDialog::arabicNote,
};

}  // namespace

std::vector<std::string> CodeDialogArguments(const CodeDialog& dialog) {
  std::vector<std::string> args;
  for (const auto field : kFields) args.push_back(dialog.*field);
  return args;
}

std::optional<CodeDialog> CodeDialogFromArguments(const std::vector<std::string>& args) {
  // Only the count is checked; any text, empty included, is taken as it stands.
  if (args.size() != kFields.size()) return std::nullopt;
  CodeDialog dialog;
  for (std::size_t i = 0; i < kFields.size(); ++i) dialog.*kFields[i] = args[i];
  return dialog;
}

}  // namespace tavrin::platform
