/*
 * Generates a chain of soak lesson pages in memory, each with a bitmap and a one-second tone.
 * SoakFile picks the file by the name after kSoakPathPrefix. Only the page takes its number from
 * the query, and each page links to the next number, going back to 0 after kLastPage. A script on
 * each page follows that link one second after the window has loaded and the sound has either
 * become playable, failed, or taken three seconds, so a browser left on a page keeps requesting
 * pages, pictures and sound.
 */
#include "soak_content.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace tavrin::mivora_server {

namespace {

constexpr int kPictureCount = 4;
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
constexpr int kSoundRate = 22050;
constexpr long long kLastPage = 999999999;

// The value is written low byte first. The value 0x0102 with 2 bytes appends 0x02 and then 0x01.
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The page number of a query "n=<digits>"; 0 for anything else.
long long PageNumber(std::string_view query) {
  // "n=42" gives 42, and "n=" gives 0. More than 9 digits makes the query longer than 11
  // characters and gives 0, so n stays within 9 digits and cannot overflow.
  if (!query.starts_with("n=") || query.size() == 2 || query.size() > 11) return 0;
  long long n = 0;
  for (const char ch : query.substr(2)) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return n > kLastPage ? 0 : n;
}

// An uncompressed 24-bit picture, a different colour pattern per index.
std::string Picture(int index) {
  // 320 pixels × 3 bytes is 960, which divides by 4, so rows need no padding.
  const std::uint32_t row = kPictureWidth * 3;  // a multiple of 4: no padding
  // 960 × 240 gives 230400 pixel bytes, so the file size field below is 54 + 230400 = 230454.
  const std::uint32_t pixels = row * kPictureHeight;
  // The 14-byte file header and the 40-byte information header together make the pixel-data offset
  // of 54.
  std::string bmp = "BM";
  PutLittleEndian(bmp, 54 + pixels, 4);
  PutLittleEndian(bmp, 0, 4);
  PutLittleEndian(bmp, 54, 4);
  PutLittleEndian(bmp, 40, 4);
  PutLittleEndian(bmp, kPictureWidth, 4);
  PutLittleEndian(bmp, kPictureHeight, 4);
  PutLittleEndian(bmp, 1, 2);
  PutLittleEndian(bmp, 24, 2);
  PutLittleEndian(bmp, 0, 4);
  PutLittleEndian(bmp, pixels, 4);
  PutLittleEndian(bmp, 2835, 4);
  PutLittleEndian(bmp, 2835, 4);
  PutLittleEndian(bmp, 0, 4);
  PutLittleEndian(bmp, 0, 4);
  // Each pixel is written as three bytes in BMP's blue, green, red order. The index shifts each
  // channel's pattern, so picture 1 starts its first channel at 40.
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      bmp += static_cast<char>((x + 40 * index) & 0xff);
      bmp += static_cast<char>((y * 2 + 60 * index) & 0xff);
      bmp += static_cast<char>(((x ^ y) + 90 * index) & 0xff);
    }
  }
  return bmp;
}

// One second of a quiet tone, 16-bit mono PCM.
std::string Sound() {
  // 22050 samples × 2 bytes gives 44100 data bytes, and the RIFF size field is 36 + 44100.
  const std::uint32_t data = kSoundRate * 2;
  std::string wav = "RIFF";
  PutLittleEndian(wav, 36 + data, 4);
  wav += "WAVEfmt ";
  PutLittleEndian(wav, 16, 4);
  PutLittleEndian(wav, 1, 2);  // PCM
  PutLittleEndian(wav, 1, 2);  // mono
  PutLittleEndian(wav, kSoundRate, 4);
  // The byte rate is the sample rate times the 2-byte block, and each block holds one 16-bit
  // sample.
  PutLittleEndian(wav, kSoundRate * 2, 4);
  PutLittleEndian(wav, 2, 2);
  PutLittleEndian(wav, 16, 2);
  wav += "data";
  PutLittleEndian(wav, data, 4);
  for (int i = 0; i < kSoundRate; ++i) {
    // The amplitude is 2000 at 440 Hz. Casting through int16 and then uint16 keeps the
    // two's-complement bits of negative samples.
    const double sample = 2000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * i / kSoundRate);
    PutLittleEndian(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(sample)), 2);
  }
  return wav;
}

// Moves on one second after the picture and the sound have loaded (or the
// sound has failed, or three seconds have passed without it).
std::string Page(long long n) {
  const std::string number = std::to_string(n);
  // Page 999999999 links to page 0, and every other page links to n + 1.
  const std::string next = std::to_string(n >= kLastPage ? 0 : n + 1);
  // Pictures cycle through the 4 patterns, so page 6 uses picture-2.bmp.
  const std::string picture = std::to_string(n % kPictureCount);
  // The page number is added as a query to the picture and sound URLs, so each page's resources
  // have distinct URLs even though their bytes repeat.
  return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Soak lesson page " + number +
         "</title><style>body{font-family:sans-serif;margin:2em;}img{display:block;}</style>"
         "</head><body><h1>Lesson page " +
         number +
         "</h1><p>Fractions: one half equals two quarters, and three sixths, and four "
         "eighths.</p><img id='picture' src='picture-" +
         picture + ".bmp?n=" + number + "' width='320' height='240' alt='Pattern " + picture +
         "'><audio id='sound' src='sound.wav?n=" + number +
         "' autoplay muted></audio><p><a id='next' href='page.html?n=" + next +
         "'>Next page</a></p><script>(function(){"
         "var pending=2;"
         "function settle(){if(--pending===0)setTimeout(function(){"
         "document.getElementById('next').click();},1000);}"
         "window.addEventListener('load',settle);"
         "var sound=document.getElementById('sound'),heard=false;"
         "function media(){if(!heard){heard=true;settle();}}"
         "sound.addEventListener('canplaythrough',media);"
         "sound.addEventListener('error',media);"
         "setTimeout(media,3000);"
         "})();</script></body></html>\n";
}

}  // namespace

// Paths outside the prefix and unknown names give nothing. The sound and the pictures ignore the
// query.
std::optional<LessonFile> SoakFile(std::string_view path, std::string_view query) {
  if (!path.starts_with(kSoakPathPrefix)) return std::nullopt;
  const std::string_view name = path.substr(kSoakPathPrefix.size());
  if (name == "page.html") return LessonFile{"text/html; charset=utf-8", Page(PageNumber(query))};
  if (name == "sound.wav") return LessonFile{"audio/wav", Sound()};
  // Only picture-0.bmp to picture-3.bmp exist, one for each pattern index.
  for (int i = 0; i < kPictureCount; ++i) {
    if (name == "picture-" + std::to_string(i) + ".bmp") return LessonFile{"image/bmp", Picture(i)};
  }
  return std::nullopt;
}

}  // namespace tavrin::mivora_server
