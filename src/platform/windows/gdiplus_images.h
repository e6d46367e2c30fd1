// Images through GDI+: the library started for as long as a caller needs it,
// and image files (PNG) read into bitmaps.
#pragma once

#include <string>

#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

// Starts GDI+ (it may already run: each start has its own shutdown); empty
// when it cannot start. Keep it while any GDI+ object lives.
UniqueGdiplusToken StartGdiplus();

// The image at the UTF-8 path; null when it is missing or cannot be decoded.
// GDI+ must be started.
UniqueGdiplusBitmap ReadImageFile(const std::string& path);

}  // namespace tavrin::platform
