/*
 * Shows a modal, dark, owner-drawn dialog built from an in-memory template that lists printers and
 * returns the one picked. RunPrinterDialog lays out the controls and passes the address of a
 * DialogState on its stack through DialogBoxIndirectParamW. WM_INITDIALOG stores that address in
 * the dialog's user data, and every later message reads the state from there. Initialize creates
 * the fonts and brushes and fills the list, or shows a notice when there are no printers.
 * WM_DRAWITEM paints items and buttons from the same state. ChooseSelected copies the picked name
 * before EndDialog, and the caller returns it only for kChosen.
 */
#include "platform/windows/printer_dialog_windows.h"

#include <dwmapi.h>

#include <optional>

#include "platform/windows/dialog_template_windows.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

constexpr wchar_t kTitle[] = L"Select Printer";
constexpr wchar_t kPrompt[] = L"Select a printer to print this page:";
constexpr wchar_t kNoPrinters[] =
    L"No printers were found.\nPlease connect a printer and try again.";
constexpr wchar_t kPrintText[] = L"Print";
constexpr wchar_t kCancelText[] = L"Cancel";
constexpr wchar_t kBadgeText[] = L"DEFAULT";
constexpr wchar_t kFontFace[] = L"Segoe UI";

constexpr WORD kListId = 1001;
constexpr WORD kPrintId = 1002;
constexpr WORD kCancelId = 1003;
constexpr WORD kPromptId = 1004;
constexpr WORD kNoticeId = 1005;

// These are the dialog's result codes. RunPrinterDialog returns a name only for kChosen, so
// cancelling, or a dialog that fails with -1, gives an empty string.
constexpr INT_PTR kChosen = 1;
constexpr INT_PTR kCancelled = 2;
// Height in pixels of each list row, handed out in WM_MEASUREITEM. With LBS_OWNERDRAWFIXED every
// row shares it.
constexpr UINT kItemHeight = 44;

// Window attributes of the desktop window manager: the dark title bar (20 on
// current systems, 19 on older Windows 10) and the corner preference (round).
constexpr DWORD kDarkTitleBar = 20;
constexpr DWORD kDarkTitleBarBefore20H1 = 19;
constexpr DWORD kCornerPreference = 33;
constexpr DWORD kRoundCorners = 2;

constexpr COLORREF kDialogBackground = RGB(20, 21, 25);
constexpr COLORREF kListBackground = RGB(28, 30, 36);
constexpr COLORREF kStaticText = RGB(240, 242, 245);
constexpr COLORREF kListText = RGB(230, 235, 240);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kAccent = RGB(37, 99, 235);
constexpr COLORREF kAccentBorder = RGB(59, 130, 246);
constexpr COLORREF kAccentPressed = RGB(29, 78, 216);
constexpr COLORREF kItemFill = RGB(34, 37, 45);
constexpr COLORREF kItemBorder = RGB(46, 50, 62);
constexpr COLORREF kItemText = RGB(225, 230, 240);
constexpr COLORREF kCancelFill = RGB(45, 48, 58);
constexpr COLORREF kCancelFillPressed = RGB(35, 37, 45);
constexpr COLORREF kCancelBorder = RGB(60, 64, 76);
constexpr COLORREF kCancelBorderPressed = RGB(45, 48, 58);
constexpr COLORREF kCancelTextColor = RGB(210, 215, 225);

// Lives on RunPrinterDialog's stack for the dialog's lifetime; its fonts and
// brushes go when it does, after the dialog's controls.
struct DialogState {
  // Row i of the list is drawn from and picks printers[i]. This holds because the rows are added
  // in the vector's order and the list style sets no sorting.
  const std::vector<PrinterInfo>* printers = nullptr;
  // Filled only by ChooseSelected and cleared on cancel.
  std::string chosen;
  UniqueFont title_font;
  UniqueFont normal_font;
  UniqueFont semibold_font;
  UniqueFont badge_font;
  UniqueBrush background;
  UniqueBrush list_background;
};

UniqueFont DialogFont(int height, int weight) {
  return UniqueFont(CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                DEFAULT_PITCH | FF_DONTCARE, kFontFace));
}

// A new brush and pen are made for each shape. The selections are declared after them, so they are
// destroyed first, before the objects they select. With no border the stock null pen draws no
// outline.
void RoundedBox(HDC dc, const RECT& box, COLORREF fill, std::optional<COLORREF> border,
                int corner) {
  const UniqueBrush brush(CreateSolidBrush(fill));
  const UniquePen pen(border ? CreatePen(PS_SOLID, 1, *border) : nullptr);
  const ScopedSelection brush_selected(dc, brush.get());
  const ScopedSelection pen_selected(
      dc, pen ? static_cast<HGDIOBJ>(pen.get()) : GetStockObject(NULL_PEN));
  RoundRect(dc, box.left, box.top, box.right, box.bottom, corner, corner);
}

void PaintText(HDC dc, const wchar_t* text, RECT box, HFONT font, COLORREF color, UINT format) {
  const ScopedSelection selected(dc, font);
  // The text background stays transparent so the rounded box drawn beneath shows through.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  DrawTextW(dc, text, -1, &box, format);
}

void DrawPrinterItem(const DRAWITEMSTRUCT& item, const DialogState& state) {
  // The list can send -1 for a row that has no item. The bound check also keeps a stale index from
  // reading past the vector.
  if (item.itemID == static_cast<UINT>(-1) || item.itemID >= state.printers->size()) return;
  const PrinterInfo& printer = (*state.printers)[item.itemID];
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const HDC dc = item.hDC;
  // The whole row is filled first, so the corners outside the rounded box and a row that just lost
  // its selection are repainted.
  FillRect(dc, &item.rcItem, state.list_background.get());
  RECT box = item.rcItem;
  // A 44-pixel row becomes a box inset 4 on each side and 3 at top and bottom, so it is 38 pixels
  // high.
  InflateRect(&box, -4, -3);
  RoundedBox(dc, box, selected ? kAccent : kItemFill, selected ? kAccentBorder : kItemBorder, 8);

  RECT name_box = box;
  name_box.left += 12;
  // The badge is 60 wide and ends 10 from the right edge, so reserving 75 leaves 5 pixels between
  // the name and the badge.
  name_box.right -= printer.isDefault ? 75 : 10;
  const std::wstring name = WideFromUtf8(printer.name);
  PaintText(
      dc, name.c_str(), name_box, selected ? state.semibold_font.get() : state.normal_font.get(),
      selected ? kWhite : kItemText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);

  if (!printer.isDefault) return;
  RECT badge;
  badge.right = box.right - 10;
  badge.left = badge.right - 60;
  // This centres the badge vertically. For a 38-high box, top = box.top + (38 - 20) / 2 = box.top
  // + 9.
  badge.top = box.top + (box.bottom - box.top - 20) / 2;
  badge.bottom = badge.top + 20;
  RoundedBox(dc, badge, selected ? kWhite : kAccentBorder, std::nullopt, 10);
  PaintText(dc, kBadgeText, badge, state.badge_font.get(), selected ? kAccent : kWhite,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void DrawDialogButton(const DRAWITEMSTRUCT& item, const DialogState& state) {
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  // Any owner-drawn button that is not Print is drawn as Cancel.
  const bool print = item.CtlID == kPrintId;
  const HDC dc = item.hDC;
  // Behind the rounded corners.
  FillRect(dc, &item.rcItem, state.background.get());
  if (print) {
    RoundedBox(dc, item.rcItem, pressed ? kAccentPressed : kAccent,
               pressed ? kAccentPressed : kAccentBorder, 8);
  } else {
    RoundedBox(dc, item.rcItem, pressed ? kCancelFillPressed : kCancelFill,
               pressed ? kCancelBorderPressed : kCancelBorder, 8);
  }
  // The label is read back from the button itself, up to 63 characters.
  wchar_t text[64] = {};
  GetWindowTextW(item.hwndItem, text, static_cast<int>(std::size(text)));
  PaintText(dc, text, item.rcItem, state.semibold_font.get(), print ? kWhite : kCancelTextColor,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CentreOnPrimaryScreen(HWND dialog) {
  RECT frame;
  if (!GetWindowRect(dialog, &frame)) return;
  // This centres the dialog on the primary screen only. A 1920-wide screen and a 500-wide frame
  // give x = 710.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void AskForDarkFrame(HWND dialog) {
  const BOOL dark = TRUE;
  // The newer attribute is tried first. The older one is tried only if that call fails.
  if (FAILED(DwmSetWindowAttribute(dialog, kDarkTitleBar, &dark, sizeof(dark)))) {
    DwmSetWindowAttribute(dialog, kDarkTitleBarBefore20H1, &dark, sizeof(dark));
  }
  const DWORD corners = kRoundCorners;
  DwmSetWindowAttribute(dialog, kCornerPreference, &corners, sizeof(corners));
}

// True when the focus was set here.
bool Initialize(HWND dialog, DialogState& state) {
  CentreOnPrimaryScreen(dialog);
  AskForDarkFrame(dialog);
  // Negative heights request character heights rather than cell heights. The fonts live in the
  // state because the controls keep using them until the dialog ends.
  state.title_font = DialogFont(-15, FW_BOLD);
  state.normal_font = DialogFont(-13, FW_NORMAL);
  state.semibold_font = DialogFont(-13, FW_SEMIBOLD);
  state.badge_font = DialogFont(-10, FW_BOLD);
  state.background.reset(CreateSolidBrush(kDialogBackground));
  state.list_background.reset(CreateSolidBrush(kListBackground));
  SendDlgItemMessageW(dialog, kPromptId, WM_SETFONT,
                      reinterpret_cast<WPARAM>(state.title_font.get()), FALSE);
  SendDlgItemMessageW(dialog, kNoticeId, WM_SETFONT,
                      reinterpret_cast<WPARAM>(state.normal_font.get()), FALSE);

  const HWND list = GetDlgItem(dialog, kListId);
  // With no printers, the list and Print are hidden, the notice is shown and Cancel takes the
  // focus. Returning true makes WM_INITDIALOG return FALSE.
  if (state.printers->empty()) {
    ShowWindow(list, SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kPrintId), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kNoticeId), SW_SHOW);
    SetFocus(GetDlgItem(dialog, kCancelId));
    return true;
  }
  ShowWindow(GetDlgItem(dialog, kNoticeId), SW_HIDE);
  for (const PrinterInfo& printer : *state.printers) {
    const std::wstring name = WideFromUtf8(printer.name);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  // The first row is selected, so Print works without a click.
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  return false;
}

void ChooseSelected(HWND dialog, DialogState& state) {
  const LRESULT index = SendDlgItemMessageW(dialog, kListId, LB_GETCURSEL, 0, 0);
  // With no selection LB_GETCURSEL returns a negative value, and the dialog then stays open.
  if (index < 0 || static_cast<std::size_t>(index) >= state.printers->size()) return;
  state.chosen = (*state.printers)[static_cast<std::size_t>(index)].name;
  EndDialog(dialog, kChosen);
}

INT_PTR HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // lParam is the &state given to DialogBoxIndirectParamW.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
    // FALSE: the focus is set already.
    return Initialize(dialog, *reinterpret_cast<DialogState*>(lParam)) ? FALSE : TRUE;
  }
  if (message == WM_MEASUREITEM) {
    // Comes before WM_INITDIALOG, with the list's creation.
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (measure->CtlID != kListId) return FALSE;
    measure->itemHeight = kItemHeight;
    return TRUE;
  }
  // Messages that arrive before WM_INITDIALOG find no state and get the dialog manager's default
  // handling.
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  if (state == nullptr) return FALSE;
  switch (message) {
    case WM_CTLCOLORDLG:
      // Returning this brush paints the dialog's background dark.
      return reinterpret_cast<INT_PTR>(state->background.get());
    case WM_CTLCOLORSTATIC: {
      const auto dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, kStaticText);
      SetBkColor(dc, kDialogBackground);
      return reinterpret_cast<INT_PTR>(state->background.get());
    }
    case WM_CTLCOLORLISTBOX: {
      const auto dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, kListText);
      SetBkColor(dc, kListBackground);
      return reinterpret_cast<INT_PTR>(state->list_background.get());
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlType == ODT_LISTBOX) {
        DrawPrinterItem(item, *state);
      } else if (item.CtlType == ODT_BUTTON) {
        DrawDialogButton(item, *state);
      }
      // TRUE is returned for every WM_DRAWITEM, including control types that are not drawn here.
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kListId:
          // A double click prints to that printer at once.
          if (HIWORD(wParam) == LBN_DBLCLK) ChooseSelected(dialog, *state);
          return TRUE;
        case kPrintId:
          ChooseSelected(dialog, *state);
          return TRUE;
        case kCancelId:
        case IDCANCEL:  // Esc, the close box
          state->chosen.clear();
          EndDialog(dialog, kCancelled);
          return TRUE;
        case IDOK:  // Enter: no default button, nothing happens
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK PrinterDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Nothing may unwind into the dialog manager.
  try {
    return HandleMessage(dialog, message, wParam, lParam);
  } catch (...) {
    return FALSE;
  }
}

}  // namespace

std::string RunPrinterDialog(HWND owner, const std::vector<PrinterInfo>& printers) {
  using Control = DialogTemplate::ControlClass;
  // Positions and sizes in the template are in dialog units, scaled by the 10-point font named
  // here.
  DialogTemplate layout(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 280, 210,
                        kTitle, 10, kFontFace);
  layout.AddControl(kPromptId, Control::kStatic, WS_CHILD | WS_VISIBLE | SS_LEFT, 12, 10, 256, 16,
                    kPrompt);
  layout.AddControl(kListId, Control::kListBox,
                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY |
                        LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                    12, 30, 256, 135, L"");
  // The notice is created hidden (no WS_VISIBLE) and only Initialize shows it, when the list is
  // empty.
  layout.AddControl(kNoticeId, Control::kStatic, WS_CHILD | SS_CENTER, 12, 60, 256, 40,
                    kNoPrinters);
  layout.AddControl(kPrintId, Control::kButton, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                    124, 174, 70, 24, kPrintText);
  layout.AddControl(kCancelId, Control::kButton, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                    198, 174, 70, 24, kCancelText);

  // The state outlives the dialog, because DialogBoxIndirectParamW returns only after the dialog
  // has ended.
  DialogState state;
  state.printers = &printers;
  const INT_PTR result =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.Get(), owner, PrinterDialogProc,
                              reinterpret_cast<LPARAM>(&state));
  return result == kChosen ? state.chosen : std::string();
}

}  // namespace tavrin::platform
