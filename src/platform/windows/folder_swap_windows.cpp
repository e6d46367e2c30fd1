/*
 * Provides file-system steps for replacing a folder on Windows. Renames and copies refuse to
 * overwrite, while one file replace is done in a single write-through move. A probe checks that
 * this user can create and delete entries in a folder and in its parent, and a randomly named
 * folder can be created that only this user and the system may open. ExchangePaths always reports
 * kUnavailable. Every system failure goes through SystemError, which maps its code to kNotFound,
 * kInUse or kIo.
 */
#include <windows.h>
// After windows.h:
#include <sddl.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/folder_swap.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

Error SystemError(const std::string& what, DWORD error) {
  ErrorCode code = ErrorCode::kIo;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) code = ErrorCode::kNotFound;
  // A running program's file, or one open without delete sharing (the
  // system also says "access denied" for a folder this user may not write).
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
      error == ERROR_LOCK_VIOLATION) {
    code = ErrorCode::kInUse;
  }
  return MakeError(code, what + ": " + SystemErrorText(error));
}

// For example, "C:\a\b" gives "C:\a", "C:\a" gives "C:\", "\a" gives "\", and "a" gives ".".
std::string ParentOf(const std::string& path) {
  const auto separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  // "C:\" keeps its separator: "C:" alone is the drive's current folder.
  if (separator == 2 && path[1] == ':') return path.substr(0, 3);
  if (separator == 0) return path.substr(0, 1);
  return path.substr(0, separator);
}

// Six picks from the 36 letters and digits give 36^6, about 2.2 billion, possible names.
std::wstring RandomSuffix(std::mt19937_64& generator) {
  constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  // The range 0 to 35 covers the letters and digits but not the terminating zero of kLetters.
  std::uniform_int_distribution<int> pick(0, 35);
  std::wstring suffix;
  for (int i = 0; i < 6; ++i) suffix += kLetters[pick(generator)];
  return suffix;
}

std::mt19937_64 SeededGenerator() {
  std::random_device device;
  // Two random_device draws fill the high and low halves. The tick count and process id are mixed
  // in so that processes started together still get different seeds.
  const std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                             GetTickCount64() ^ GetCurrentProcessId();
  return std::mt19937_64(seed);
}

// Whether this user can create and delete an entry in `folder`: tried with a
// file of a new name that goes when its handle closes.
bool CanCreateAndDeleteIn(const std::string& folder, std::mt19937_64& generator) {
  // Only a name collision leads to another try, up to 16 in all; any other error means the user
  // cannot create entries here.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::wstring probe =
        WideFromUtf8(folder) + L"\\.write-probe-" + RandomSuffix(generator) + L".tmp";
    // CREATE_NEW never opens an existing file. DELETE access allows delete-on-close, so a
    // successful probe removes itself when `file` leaves scope.
    const UniqueKernelHandle file(
        CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file) return true;
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

// Full rights for this user and the system, for the folder and what goes in
// it, and nothing inherited from the parent: no other user may enter it.
Result<UniqueLocalMemory> OwnerOnlyDescriptor() {
  HANDLE token_made = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token_made)) {
    return SystemError("cannot read this process's user", GetLastError());
  }
  const UniqueKernelHandle token(token_made);
  DWORD size = 0;
  // This first call only learns the needed size and is expected to fail; a size of zero means the
  // token could not be read.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) {
    return SystemError("cannot read this process's user", GetLastError());
  }
  wchar_t* sid_text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid_text)) {
    return SystemError("cannot name this process's user", GetLastError());
  }
  const UniqueLocalMemory owned_sid_text(sid_text);
  // "D:P" makes the access list protected from inheritance, "OICI" passes each entry to files and
  // subfolders, "FA" grants full access, and "SY" is the local system account.
  const std::wstring rules = L"D:P(A;OICI;FA;;;" + std::wstring(sid_text) + L")(A;OICI;FA;;;SY)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(rules.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return SystemError("cannot describe a private folder's rights", GetLastError());
  }
  // The caller owns the returned descriptor and must keep it alive while any SECURITY_ATTRIBUTES
  // points at it.
  return UniqueLocalMemory(descriptor);
}

}  // namespace

// No one-step swap is offered here, so callers must fall back on the other steps.
Result<void> ExchangePaths(const std::string& first, const std::string& second) {
  return MakeError(ErrorCode::kUnavailable,
                   "the system cannot swap " + first + " and " + second + " in one step");
}

Result<void> RenameWithoutReplacing(const std::string& from, const std::string& to) {
  // With no flags, the move fails if `to` exists or lies on another volume.
  if (MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), 0)) return Ok();
  return SystemError("cannot rename " + from + " to " + to, GetLastError());
}

Result<void> CopyWithoutReplacing(const std::string& from, const std::string& to) {
  if (CopyFileW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), TRUE)) return Ok();
  return SystemError("cannot copy " + from + " to " + to, GetLastError());
}

Result<void> ReplaceFileInOneStep(const std::string& from, const std::string& to) {
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been written to disk.
  if (MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Ok();
  }
  return SystemError("cannot replace " + to + " with " + from, GetLastError());
}

bool CanReplaceFolder(const std::string& folder) {
  std::mt19937_64 generator = SeededGenerator();
  // Both the folder and its parent must pass the probe; the parent is probed only when the folder
  // passes, and both probes share one generator.
  return CanCreateAndDeleteIn(folder, generator) &&
         CanCreateAndDeleteIn(ParentOf(folder), generator);
}

Result<std::string> CreatePrivateFolder(const std::string& parent, const std::string& prefix) {
  auto descriptor = OwnerOnlyDescriptor();
  if (!descriptor) return descriptor.error();
  // `descriptor` stays alive until this function returns, covering every CreateDirectoryW call
  // below.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor->get(), FALSE};
  std::mt19937_64 generator = SeededGenerator();
  const std::wstring base = WideFromUtf8(parent) + L"\\" + WideFromUtf8(prefix);
  // The suffix follows the prefix directly; parent "C:\x" with prefix "new-" gives a path such as
  // "C:\x\new-k3z9q0".
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path = base + RandomSuffix(generator);
    if (CreateDirectoryW(path.c_str(), &attributes)) return Utf8FromWide(path);
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      return SystemError("cannot create a folder in " + parent, error);
    }
  }
  // This is reached only when all 100 names already existed.
  return MakeError(ErrorCode::kIo, "cannot create a folder of a new name in " + parent);
}

}  // namespace tavrin::platform
