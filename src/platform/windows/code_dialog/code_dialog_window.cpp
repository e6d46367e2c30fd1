/*
 * Builds the code dialog's layout as an in-memory template, then runs it modally with DialogProc.
 * A DialogState on RunCodeDialogWindow's stack carries the code's wide text, the brushes and the
 * fonts. Its address travels as the dialog's init parameter, WM_INITDIALOG stores it in DWLP_USER,
 * and every later message finds it through StateOf. Colour messages answer with the state's
 * brushes, the Copy button puts the state's code on the clipboard, and Close ends the dialog. The
 * state outlives the window because DialogBoxIndirectParamW does not return until the dialog has
 * ended.
 */
#include "platform/windows/code_dialog/code_dialog_window.h"

#include <string>

#include "platform/windows/clipboard_text.h"
#include "platform/windows/code_dialog/code_dialog_controls.h"
#include "platform/windows/code_dialog/dialog_template.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

namespace ids = code_dialog_controls;

// Dark, with the heading and the code in red.
constexpr COLORREF kBackground = RGB(0x1a, 0x1a, 0x2e);
constexpr COLORREF kHeadingColour = RGB(0xe9, 0x45, 0x60);
constexpr COLORREF kTextColour = RGB(0xcc, 0xcc, 0xcc);
constexpr COLORREF kNoteColour = RGB(0x88, 0x88, 0x88);
// Fills the code box behind its text; ColourControl uses it both as the text background and as the
// returned brush, so the two match.
constexpr COLORREF kCodeBackground = RGB(0x0f, 0x34, 0x60);

// The template's font, set through DS_SETFONT; DerivedFont starts from the font the dialog then
// reports, so the heading and code fonts follow it.
constexpr wchar_t kFont[] = L"MS Shell Dlg 2";
constexpr WORD kPointSize = 9;
// In dialog units, so kLineWidth is 400 - 2 * 10 = 380, the width of each full-line text placed at
// x = kMargin.
constexpr short kWidth = 400;
constexpr short kMargin = 10;
constexpr short kLineWidth = kWidth - 2 * kMargin;

// Lives on RunCodeDialogWindow's stack for the whole modal loop; the GDI objects it owns are
// destroyed when it goes, after the dialog window and its controls are gone.
struct DialogState {
  std::wstring code;
  UniqueGdiObject<HBRUSH> background;
  UniqueGdiObject<HBRUSH> codeBackground;
  UniqueGdiObject<HFONT> headingFont;
  UniqueGdiObject<HFONT> codeFont;
};

// Null for messages that arrive before WM_INITDIALOG has stored the state; DialogProc then returns
// FALSE and leaves them to the system.
DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The dialog's own font, changed by `change`.
UniqueGdiObject<HFONT> DerivedFont(HWND dialog, void (*change)(LOGFONTW&)) {
  // Only this copy of the description is changed. A null result, when there is no dialog font or
  // the copy fails, leaves the control on the dialog's own font.
  LOGFONTW font{};
  const auto base = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  if (base == nullptr || GetObjectW(base, sizeof font, &font) == 0) return nullptr;
  change(font);
  return UniqueGdiObject<HFONT>(CreateFontIndirectW(&font));
}

// Skipping null keeps a control on the dialog's font when its derived font could not be made.
void SetControlFont(HWND dialog, int id, HFONT font) {
  if (font != nullptr)
    SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void Initialise(HWND dialog, DialogState& state) {
  // Stored first, so that any message reaching DialogProc from here on finds the state.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
  state.background.reset(CreateSolidBrush(kBackground));
  state.codeBackground.reset(CreateSolidBrush(kCodeBackground));
  state.headingFont = DerivedFont(dialog, [](LOGFONTW& font) {
    // Scaling by 3/2 keeps lfHeight's sign, whichever it is: a height of -12 becomes -18.
    font.lfHeight = font.lfHeight * 3 / 2;
    font.lfWeight = FW_BOLD;
  });
  state.codeFont = DerivedFont(dialog, [](LOGFONTW& font) {
    // Only the face and pitch change; the height stays the dialog font's, so the code is the same
    // size as the other texts.
    lstrcpynW(font.lfFaceName, L"Consolas", LF_FACESIZE);
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  });
  SetControlFont(dialog, ids::kHeading, state.headingFont.get());
  SetControlFont(dialog, ids::kCode, state.codeFont.get());

  // The system's warning sign, shared: never destroyed.
  const HICON warning = LoadIconW(nullptr, IDI_WARNING);
  // The same icon goes to the icon control and, big and small, to the dialog's own window.
  SendDlgItemMessageW(dialog, ids::kIcon, STM_SETICON, reinterpret_cast<WPARAM>(warning), 0);
  SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(warning));
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(warning));
  SetFocus(GetDlgItem(dialog, ids::kCopy));
}

// Static texts and the read-only code box ask here for their colours.
INT_PTR ColourControl(const DialogState& state, HDC context, HWND control) {
  // Opaque, with a background colour set on each path below, so static text paints its own box.
  SetBkMode(context, OPAQUE);
  switch (GetDlgCtrlID(control)) {
    // A read-only edit control asks through WM_CTLCOLORSTATIC, which is why the code box is
    // handled here and not under WM_CTLCOLOREDIT.
    case ids::kCode:
      SetTextColor(context, kHeadingColour);
      SetBkColor(context, kCodeBackground);
      return reinterpret_cast<INT_PTR>(state.codeBackground.get());
    // The heading and the label take the code's text colour, the notes a dimmer one, and the
    // messages fall to the default colour.
    case ids::kHeading:
    case ids::kCodeLabel:
      SetTextColor(context, kHeadingColour);
      break;
    case ids::kEnglishNote:
    case ids::kArabicNote:
      SetTextColor(context, kNoteColour);
      break;
    default:
      SetTextColor(context, kTextColour);
      break;
  }
  SetBkColor(context, kBackground);
  return reinterpret_cast<INT_PTR>(state.background.get());
}

// TRUE means a message was handled and FALSE leaves it to the system's dialog handling; for the
// colour messages the returned brush is the answer.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Initialise(dialog, *reinterpret_cast<DialogState*>(lParam));
    return FALSE;  // the focus is set
  }
  DialogState* state = StateOf(dialog);
  if (state == nullptr) return FALSE;
  switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORBTN:
      // The dialog's client area and the buttons' background get the dark brush, with no text
      // colour set.
      return reinterpret_cast<INT_PTR>(state->background.get());
    case WM_CTLCOLORSTATIC:
      return ColourControl(*state, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ids::kCopy:
          // The dialog is named as the clipboard's owner; a failure, such as the clipboard staying
          // busy past its wait, goes unreported.
          PutTextOnClipboard(dialog, state->code);
          return TRUE;
        case ids::kClose:
          // IDCANCEL becomes the dialog's result; RunCodeDialogWindow only tests for -1.
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case ids::kCode:
          // A click into the code selects all of it, after the click has
          // placed the caret.
          if (HIWORD(wParam) == EN_SETFOCUS) {
            PostMessageW(reinterpret_cast<HWND>(lParam), EM_SETSEL, 0, -1);
          }
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// Lays out top to bottom on a 400 by 240 frame: icon, heading, the two messages, label, code box,
// the two buttons side by side, then the two notes. The title is used twice, as the caption and as
// the heading.
DialogTemplate BuildTemplate(const CodeDialog& dialog) {
  const auto text = [](const std::string& utf8) { return WideFromUtf8(utf8); };
  constexpr DWORD kCentred = SS_CENTER | SS_NOPREFIX;
  constexpr DWORD kRightToLeft = SS_RIGHT | SS_NOPREFIX;
  constexpr short kButtonWidth = 70;
  DialogTemplate result(
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFOREGROUND,
      WS_EX_APPWINDOW, {0, 0, kWidth, 240}, text(dialog.title), kFont, kPointSize);
  result.AddControl(ids::kIcon, ControlKind::kStatic, L"", SS_ICON | SS_CENTERIMAGE, 0,
                    {kWidth / 2 - 10, 8, 20, 20});
  result.AddControl(ids::kHeading, ControlKind::kStatic, text(dialog.title), kCentred, 0,
                    {kMargin, 32, kLineWidth, 14});
  result.AddControl(ids::kEnglishMessage, ControlKind::kStatic, text(dialog.englishMessage),
                    kCentred, 0, {kMargin, 50, kLineWidth, 28});
  result.AddControl(ids::kArabicMessage, ControlKind::kStatic, text(dialog.arabicMessage),
                    kRightToLeft, WS_EX_RTLREADING, {kMargin, 80, kLineWidth, 28});
  result.AddControl(ids::kCodeLabel, ControlKind::kStatic, text(dialog.codeLabel), kCentred, 0,
                    {kMargin, 112, kLineWidth, 10});
  result.AddControl(ids::kCode, ControlKind::kEdit, text(dialog.code),
                    ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP, 0,
                    {kWidth / 20, 124, kWidth * 9 / 10, 44});
  result.AddControl(ids::kCopy, ControlKind::kButton, text(dialog.copyButton),
                    BS_DEFPUSHBUTTON | WS_TABSTOP, 0,
                    {kWidth / 2 - kButtonWidth - 5, 176, kButtonWidth, 16});
  result.AddControl(ids::kClose, ControlKind::kButton, text(dialog.closeButton),
                    BS_PUSHBUTTON | WS_TABSTOP, 0, {kWidth / 2 + 5, 176, kButtonWidth, 16});
  result.AddControl(ids::kEnglishNote, ControlKind::kStatic, text(dialog.englishNote), kCentred, 0,
                    {kMargin, 200, kLineWidth, 20});
  result.AddControl(ids::kArabicNote, ControlKind::kStatic, text(dialog.arabicNote), kRightToLeft,
                    WS_EX_RTLREADING, {kMargin, 222, kLineWidth, 10});
  return result;
}

}  // namespace

bool RunCodeDialogWindow(HINSTANCE instance, const CodeDialog& dialog) {
  const DialogTemplate layout = BuildTemplate(dialog);
  DialogState state;
  // The code goes into the state as well as the template, so the Copy button can read it.
  state.code = WideFromUtf8(dialog.code);
  // Blocks until EndDialog; -1 means the dialog could not be created. &state stays valid
  // throughout, because this call does not return before the dialog ends.
  return DialogBoxIndirectParamW(instance, layout.get(), nullptr, DialogProc,
                                 reinterpret_cast<LPARAM>(&state)) != -1;
}

}  // namespace tavrin::platform
