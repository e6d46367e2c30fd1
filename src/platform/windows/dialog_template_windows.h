// A dialog described in memory, in the classic template layout, for dialogs
// made without a resource script (DialogBoxIndirectParamW).
#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

namespace tavrin::platform {

class DialogTemplate {
 public:
  // The system's control classes, by their atoms.
  enum class ControlClass : WORD { kButton = 0x0080, kStatic = 0x0082, kListBox = 0x0083 };

  // A dialog of the given size (dialog units) with a caption and a font
  // (DS_SETFONT is added to the style), no menu, the default class.
  DialogTemplate(DWORD style, short width, short height, std::wstring_view caption, WORD pointSize,
                 std::wstring_view font);

  // One more control, without creation data.
  void AddControl(WORD id, ControlClass kind, DWORD style, short x, short y, short width,
                  short height, std::wstring_view text);

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void PutDword(DWORD value);
  void PutText(std::wstring_view text);
  void AlignToDword();

  // In 16-bit units, as the layout counts; the vector's memory starts
  // aligned for the template's 32-bit fields.
  std::vector<WORD> words_;
};

}  // namespace tavrin::platform
