#include "platform/windows/dialog_template_windows.h"

namespace tavrin::platform {

namespace {

// Where the template's control count sits, in 16-bit units: after the style
// and the extended style.
constexpr std::size_t kCountAt = 4;

}  // namespace

DialogTemplate::DialogTemplate(DWORD style, short width, short height, std::wstring_view caption,
                               WORD pointSize, std::wstring_view font) {
  PutDword(style | DS_SETFONT);
  PutDword(0);          // extended style
  words_.push_back(0);  // controls, counted by AddControl
  for (const short value : {short{0}, short{0}, width, height}) {
    words_.push_back(static_cast<WORD>(value));
  }
  words_.push_back(0);  // no menu
  words_.push_back(0);  // the dialog class
  PutText(caption);
  words_.push_back(pointSize);
  PutText(font);
}

void DialogTemplate::AddControl(WORD id, ControlClass kind, DWORD style, short x, short y,
                                short width, short height, std::wstring_view text) {
  AlignToDword();
  PutDword(style);
  PutDword(0);  // extended style
  for (const short value : {x, y, width, height}) words_.push_back(static_cast<WORD>(value));
  words_.push_back(id);
  words_.push_back(0xFFFF);  // a class given by its atom
  words_.push_back(static_cast<WORD>(kind));
  PutText(text);
  words_.push_back(0);  // no creation data
  ++words_[kCountAt];
}

void DialogTemplate::PutDword(DWORD value) {
  words_.push_back(LOWORD(value));
  words_.push_back(HIWORD(value));
}

void DialogTemplate::PutText(std::wstring_view text) {
  for (const wchar_t unit : text) words_.push_back(static_cast<WORD>(unit));
  words_.push_back(0);
}

void DialogTemplate::AlignToDword() {
  if (words_.size() % 2 != 0) words_.push_back(0);
}

}  // namespace tavrin::platform
