// A dialog template built in memory, for DialogBoxIndirectParamW: the
// dialog's frame and font, then its controls, each on its own DWORD boundary
// as the system reads them.
#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

namespace tavrin::platform {

// The system's control classes, by their atoms.
enum class ControlKind : WORD { kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082 };

// A position and size in dialog units (the font's measure).
struct DialogRect {
  short x = 0;
  short y = 0;
  short width = 0;
  short height = 0;
};

class DialogTemplate {
 public:
  // DS_SETFONT is added to `style`: the dialog and its controls use `font`.
  DialogTemplate(DWORD style, DWORD extendedStyle, DialogRect frame, std::wstring_view title,
                 std::wstring_view font, WORD pointSize);

  void AddControl(WORD id, ControlKind kind, std::wstring_view text, DWORD style,
                  DWORD extendedStyle, DialogRect place);

  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void AddWord(WORD value) { words_.push_back(value); }
  void AddDword(DWORD value);
  void AddText(std::wstring_view text);
  void AddRect(DialogRect rect);
  void AlignToDword();

  // Words keep the template's 2-byte units aligned; the vector's storage is
  // aligned for any scalar, which the template's start needs.
  std::vector<WORD> words_;
};

}  // namespace tavrin::platform
