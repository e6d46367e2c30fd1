#include "platform/windows/code_dialog/dialog_template.h"

namespace tavrin::platform {

namespace {
// The control count is the word after the two style DWORDs.
constexpr std::size_t kCountWord = 4;
}  // namespace

DialogTemplate::DialogTemplate(DWORD style, DWORD extendedStyle, DialogRect frame,
                               std::wstring_view title, std::wstring_view font, WORD pointSize) {
  AddDword(style | DS_SETFONT);
  AddDword(extendedStyle);
  AddWord(0);  // no controls yet
  AddRect(frame);
  AddWord(0);  // no menu
  AddWord(0);  // the system's dialog class
  AddText(title);
  AddWord(pointSize);
  AddText(font);
}

void DialogTemplate::AddControl(WORD id, ControlKind kind, std::wstring_view text, DWORD style,
                                DWORD extendedStyle, DialogRect place) {
  AlignToDword();
  AddDword(style | WS_CHILD | WS_VISIBLE);
  AddDword(extendedStyle);
  AddRect(place);
  AddWord(id);
  AddWord(0xFFFF);  // a class atom follows
  AddWord(static_cast<WORD>(kind));
  AddText(text);
  AddWord(0);  // no creation data
  ++words_[kCountWord];
}

void DialogTemplate::AddDword(DWORD value) {
  AddWord(LOWORD(value));
  AddWord(HIWORD(value));
}

void DialogTemplate::AddText(std::wstring_view text) {
  words_.insert(words_.end(), text.begin(), text.end());
  AddWord(0);
}

void DialogTemplate::AddRect(DialogRect rect) {
  for (const short value : {rect.x, rect.y, rect.width, rect.height}) {
    AddWord(static_cast<WORD>(value));
  }
}

void DialogTemplate::AlignToDword() {
  if (words_.size() % 2 != 0) AddWord(0);
}

}  // namespace tavrin::platform
