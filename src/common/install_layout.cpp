/*
 * Joins a relative path to an install root, adding a slash only when the root lacks one.
 */
#include "common/install_layout.h"

namespace tavrin::layout {

std::string Under(std::string_view root, std::string_view relative) {
  if (root.empty()) return {};
  std::string path(root);
  if (!path.ends_with('/')) path += '/';
  path += relative;
  return path;
}

}  // namespace tavrin::layout
