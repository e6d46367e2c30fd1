#include "platform/linux/install_layout_linux.h"

#include <optional>

#include "common/install_layout.h"

namespace tavrin::platform::install_layout {

namespace {

// `folder` without "/<tail>" at its end; nothing when it does not end so.
std::optional<std::string> StripTail(std::string_view folder, std::string_view tail) {
  if (folder.size() <= tail.size() || !folder.ends_with(tail)) return std::nullopt;
  const std::string_view head = folder.substr(0, folder.size() - tail.size());
  if (!head.ends_with('/')) return std::nullopt;
  // A program in /bin has the file-system root as its install root.
  if (head.size() == 1) return std::string(head);
  return std::string(head.substr(0, head.size() - 1));
}

}  // namespace

std::string InstallRootOf(std::string_view programFolder) {
  while (programFolder.size() > 1 && programFolder.ends_with('/')) programFolder.remove_suffix(1);
  if (auto root = StripTail(programFolder, kProgramFolder)) return *root;
  if (auto root = StripTail(programFolder, kHelperFolder)) return *root;
  return {};
}

std::string IconFile(std::string_view root, int size) {
  const std::string edge = std::to_string(size);
  return layout::Under(root, std::string(kIconThemeFolder) + "/" + edge + "x" + edge + "/apps/" +
                                 std::string(kIconName) + ".png");
}

}  // namespace tavrin::platform::install_layout
