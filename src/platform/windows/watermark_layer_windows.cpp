/*
 * Draws a text watermark in a separate layered, click-through popup that the given window owns and
 * that sits over that window's client area. Render draws the text turned by 30 degrees into a
 * pixel surface, turns each pixel's brightness into translucent premultiplied red, and hands the
 * result to UpdateLayeredWindow. Follow keeps the layer on the client area and renders again only
 * when nothing has been drawn yet or the size changed. UpdateVisibility shows the layer only when
 * it is shown, drawn and has text; the owner calls SetText, SetShown and Follow as its window
 * changes.
 */
#include "platform/windows/watermark_layer_windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/windows/pixel_surface.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

constexpr wchar_t kLayerClass[] = L"TavrinWatermarkLayer";

// The look of the pages' watermark, so a printout and the screen agree.
constexpr int kOpacityPercent = 15;
// With y pointing down, -30 degrees makes the text rise to the right: a point one unit right of
// the centre lands at (0.87, -0.5).
constexpr double kTurnDegrees = -30.0;
// The font height is 3% of the client width: 1920 pixels give 58, and any width up to 49 gives 1.
constexpr double kFontShareOfWidth = 0.03;
constexpr wchar_t kFontFamily[] = L"Arial";

bool ClientAreaOnScreen(HWND window, RECT& area) {
  if (!GetClientRect(window, &area)) return false;
  // The RECT is taken as two POINTs, and both corners go to screen coordinates, where the popup
  // layer is placed.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
  return true;
}

// The text in white on black, turned about the area's centre: the brightness
// of each pixel is how much of it the glyphs cover.
void DrawCoverage(HDC dc, int width, int height, const std::wstring& text) {
  // SetWorldTransform needs GM_ADVANCED; the translation puts the origin at the area's centre, so
  // text drawn about (0,0) turns about that centre.
  SetGraphicsMode(dc, GM_ADVANCED);
  const double turn = kTurnDegrees * std::numbers::pi / 180.0;
  const auto cosine = static_cast<FLOAT>(std::cos(turn));
  const auto sine = static_cast<FLOAT>(std::sin(turn));
  const XFORM transform{cosine,
                        sine,
                        -sine,
                        cosine,
                        static_cast<FLOAT>(width / 2.0),
                        static_cast<FLOAT>(height / 2.0)};
  SetWorldTransform(dc, &transform);

  const int font_height = std::max(1, static_cast<int>(std::lround(width * kFontShareOfWidth)));
  const UniqueFont font(CreateFontW(-font_height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                                    ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, kFontFamily));
  if (!font) return;
  const ScopedSelection selected(dc, font.get());
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);

  // Left-to-right lines wrapped at the window's width, as the page lays its
  // text out; the block they make is centred on the turning point.
  constexpr UINT kLayout = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_LEFT;
  const int length = static_cast<int>(text.size());
  RECT box{0, 0, width, 0};
  // DT_CALCRECT only measures: the box keeps its left edge and gets the wrapped text's width and
  // height.
  DrawTextW(dc, text.c_str(), length, &box, kLayout | DT_CALCRECT);
  const int box_width = box.right - box.left;
  const int box_height = box.bottom - box.top;
  // A 400 by 60 block in an 800-wide area gives {-200, -30, 600, 30}: left-aligned lines fill the
  // first 400 pixels, centred on the origin, and DT_NOCLIP keeps anything past the box from being
  // clipped.
  RECT placed{-box_width / 2, -box_height / 2, width - box_width / 2, box_height - box_height / 2};
  DrawTextW(dc, text.c_str(), length, &placed, kLayout | DT_NOCLIP);
}

}  // namespace

std::unique_ptr<WatermarkLayer> WatermarkLayer::Create(HWND owner) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW layer_class{};
  layer_class.cbSize = sizeof(layer_class);
  layer_class.lpfnWndProc = LayerProc;
  layer_class.hInstance = instance;
  layer_class.lpszClassName = kLayerClass;
  // A second layer finds the class registered.
  RegisterClassExW(&layer_class);

  // layer.get() reaches LayerProc as lpCreateParams, where window_ is set; if creation fails, the
  // unique_ptr frees the layer on return.
  std::unique_ptr<WatermarkLayer> layer(new WatermarkLayer(owner));
  // Transparent and layered: hit-testing passes through it to the windows
  // below. Never activated, and not in the task bar.
  const HWND window = CreateWindowExW(
      WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kLayerClass, L"",
      WS_POPUP, 0, 0, 0, 0, owner, nullptr, instance, layer.get());
  if (window == nullptr) return nullptr;
  return layer;
}

WatermarkLayer::~WatermarkLayer() {
  if (window_ == nullptr) return;
  // Cleared first, so the WM_NCDESTROY that DestroyWindow sends finds no layer to update.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

LRESULT CALLBACK WatermarkLayer::LayerProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  // Unlike the top-level window, messages before WM_NCCREATE still reach the switch; its hit-test
  // and activation answers need no layer.
  if (message == WM_NCCREATE) {
    auto* layer = static_cast<WatermarkLayer*>(
        reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    layer->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(layer));
  }
  switch (message) {
    case WM_NCHITTEST:
      // Together with WS_EX_TRANSPARENT, this passes mouse input to the window beneath.
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCDESTROY:
      // The owner's destruction takes the layer's window along.
      if (auto* layer =
              reinterpret_cast<WatermarkLayer*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        layer->window_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void WatermarkLayer::SetText(const std::wstring& text) {
  text_ = text;
  // New text forces a fresh render even when the size is unchanged.
  drawn_ = false;
  Follow();
}

void WatermarkLayer::SetShown(bool shown) {
  shown_ = shown;
  if (shown) {
    Follow();
  } else {
    // Hiding needs neither position nor drawing.
    UpdateVisibility();
  }
}

void WatermarkLayer::Follow() {
  RECT area;
  // Without a window, text or readable client area, only the visibility is updated, which hides
  // the layer when the text is empty.
  if (window_ == nullptr || text_.empty() || !ClientAreaOnScreen(owner_, area)) {
    UpdateVisibility();
    return;
  }
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width >= 1 && height >= 1) {
    // Only a first draw or a new size renders again; dragging an 800 by 600 window just
    // repositions the bitmap already given.
    if (!drawn_ || width != rendered_.cx || height != rendered_.cy) {
      Render(area);
    } else {
      SetWindowPos(window_, nullptr, area.left, area.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  UpdateVisibility();
}

void WatermarkLayer::Render(const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  const PixelSurface surface = MakePixelSurface(width, height);
  // drawn_ becomes true only when UpdateLayeredWindow succeeds, so a failure keeps the layer
  // hidden and the next Follow tries again.
  drawn_ = false;
  if (!surface) return;

  const ScopedSelection selected(surface.dc.get(), surface.bitmap.get());
  DrawCoverage(surface.dc.get(), width, height, text_);
  // GDI may batch drawing, so it is flushed before the pixels are read directly.
  GdiFlush();
  // Red at the coverage times the opacity, premultiplied: the glyphs are laid
  // on as a whole, so overlapping ones do not darken.
  std::uint32_t* pixels = surface.pixels;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t pixel = pixels[i];
    // Antialiasing may tint the channels unevenly, so the brightest channel counts as the
    // coverage.
    const std::uint32_t coverage =
        std::max({pixel & 0xFFu, (pixel >> 8) & 0xFFu, (pixel >> 16) & 0xFFu});
    // Rounded to nearest: full coverage gives (255*15+50)/100 = 38, and coverage 0 gives a clear
    // pixel.
    const std::uint32_t alpha = (coverage * kOpacityPercent + 50) / 100;
    // Red equal to alpha is premultiplied pure red at that alpha; green and blue stay 0.
    pixels[i] = (alpha << 24) | (alpha << 16);
  }
  POINT position{area.left, area.top};
  SIZE size{width, height};
  POINT origin{0, 0};
  // A constant alpha of 255 leaves the per-pixel alpha as the only transparency; AC_SRC_ALPHA
  // expects the premultiplied pixels built above.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Besides the pixels, this also moves and sizes the window to position and size.
  drawn_ = UpdateLayeredWindow(window_, surface.screen.get(), &position, &size, surface.dc.get(),
                               &origin, 0, &blend, ULW_ALPHA) != 0;
  // Recorded even on failure; drawn_ being false still forces the next render.
  rendered_ = size;
}

void WatermarkLayer::UpdateVisibility() {
  if (window_ == nullptr) return;
  const bool visible = shown_ && drawn_ && !text_.empty();
  // ShowWindow is called only on a change, so frequent Follow calls send no redundant show
  // messages.
  if (visible == (IsWindowVisible(window_) != 0)) return;
  ShowWindow(window_, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

}  // namespace tavrin::platform
