// Every fixed text that the player shares with the Mivora platform. The player
// and the local Mivora server (tools/mivora) both read this header, so the two
// always agree. All texts are scrambled at compile time; call Reveal() to use
// one. Reserved `.example` names stand for the platform's domains.
#pragma once

#include <array>

#include "common/scrambled.h"

namespace tavrin::constants {

// --- Link envelope --------------------------------------------------------
// The 32-byte AES-256 / HMAC key of the link envelopes.
inline constexpr auto kEnvelopeKey = Scramble(
    "\x9c\x3e\x51\xa7\x0d\xe2\x48\x7b\x16\xc9\x5f\x83\x2a\xd4\x61\xbe"
    "\x07\x95\x3c\xf8\x4e\xa1\x6d\x12\xb7\x58\xe3\x29\x8a\x74\xcf\x36");
static_assert(kEnvelopeKey.size() == 32);

// Prefix of the direct-page script URL; the embed-script id follows it.
inline constexpr auto kScriptUrlPrefix =
    Scramble("https://learn.mivora.example/api/desktop/embed-scripts/get/");
static_assert(kScriptUrlPrefix.size() == 59);

// --- Content request --------------------------------------------------------
inline constexpr auto kContentPath = Scramble("/api/desktop/content-links/resolve/data");
static_assert(kContentPath.size() == 39);
inline constexpr auto kContentBodyCredential = Scramble("session=");
static_assert(kContentBodyCredential.size() == 8);
inline constexpr auto kContentBodyLinkId = Scramble("&id=");
static_assert(kContentBodyLinkId.size() == 4);
inline constexpr auto kMemberWrapper = Scramble("data");
static_assert(kMemberWrapper.size() == 4);
inline constexpr auto kMemberType = Scramble("kind");
static_assert(kMemberType.size() == 4);
inline constexpr auto kMemberUrl = Scramble("src");
static_assert(kMemberUrl.size() == 3);
inline constexpr auto kMemberVideoUrl = Scramble("video_source");
static_assert(kMemberVideoUrl.size() == 12);
inline constexpr auto kMemberWatermarkText = Scramble("water_mark");
static_assert(kMemberWatermarkText.size() == 10);
inline constexpr auto kMemberEmbedScriptId = Scramble("embed_script_reference");
static_assert(kMemberEmbedScriptId.size() == 22);

// --- Request layer ------------------------------------------------------------
inline constexpr auto kUserAgent = Scramble("MivoraDesktop/4x");
static_assert(kUserAgent.size() == 16);
inline constexpr auto kSecondKeyHeader = Scramble("x-dk-a1f9");
static_assert(kSecondKeyHeader.size() == 9);
inline constexpr auto kSecondNameHeader = Scramble("x-dn-93xz");
static_assert(kSecondNameHeader.size() == 9);

// --- Pinning -----------------------------------------------------------------
inline constexpr auto kPinListSecret = Scramble("mvr-pins-7Qz2kT9wXc4LpV8sHd");
static_assert(kPinListSecret.size() == 27);
inline constexpr auto kPinListUrl = Scramble("https://learn.mivora.example/pins");
static_assert(kPinListUrl.size() == 33);
inline constexpr auto kDefaultPinScope = Scramble("learn.mivora.example");
static_assert(kDefaultPinScope.size() == 20);
// The Mivora certificate's key, the issuing root's key and two spare keys
// (tools/mivora/fixtures/pins.txt).
inline constexpr std::array kDefaultPins = {
    Scramble("En2RJ/Gd1Nty0C7LCfylRlbuRKoWusFPZS0UFZk6ZoE="),
    Scramble("AAtbiQ+VSkriDVV/ylJuH6A4mpd9xVbg8T2JkFeR6I4="),
    Scramble("WGDaqlAMBSxWt8iwxyFjNFTLl5b1rXfzz4QpRB+rMf0="),
    Scramble("TTAAEvn1jvRIRlK6RLrfVCvNqbn2mialXBk7Bu3U/AA="),
};
static_assert(kDefaultPins[0].size() == 44);

// --- Version check -------------------------------------------------------------
inline constexpr auto kVersionPath = Scramble("/api/desktop/app-version/latest");
static_assert(kVersionPath.size() == 31);
inline constexpr auto kDefaultVersionUrl =
    Scramble("https://learn.mivora.example/api/desktop/version/latest.json");
static_assert(kDefaultVersionUrl.size() == 60);

// --- Pages and downloads -----------------------------------------------------------
inline constexpr auto kStartPageUrl = Scramble("https://learn.mivora.example/desktop/start");
inline constexpr auto kDefaultDownloadUrl =
    Scramble("https://downloads.mivora-cdn.example/desktop/corvela/corvela.exe");
inline constexpr auto kFallbackInstallerUrl =
    Scramble("https://downloads.mivora-cdn.example/desktop/mivora/MivoraPlayer_Setup.exe");
// The installer of the web engine the Windows player renders with, kept on the
// publisher's storage host beside the player's own.
inline constexpr auto kRuntimeInstallerUrl = Scramble(
    "https://downloads.mivora-cdn.example/desktop/webview2/MicrosoftEdgeWebview2Setup.exe");

// --- Mivora domains ------------------------------------------------------------
// The platform's own registered domains; the first is its primary domain.
inline constexpr auto kMivoraDomain0 = Scramble("mivora.example");
inline constexpr auto kMivoraDomain1 = Scramble("mivora-learn.example");
inline constexpr auto kMivoraDomain2 = Scramble("mivora-cdn.example");

// --- Identification headers of the web view -----------------------------------------
// Resource requests to the platform carry these six (two with the device key,
// two with the device name, two with "1").
inline constexpr auto kWebKeyHeader1 = Scramble("x-desktop-key");
inline constexpr auto kWebKeyHeader2 = Scramble("x-dk-a1f9");
inline constexpr auto kWebNameHeader1 = Scramble("x-desktop-name");
inline constexpr auto kWebNameHeader2 = Scramble("x-dn-93xz");
inline constexpr auto kWebFlagHeader1 = Scramble("X-Desktop-App");
inline constexpr auto kWebFlagHeader2 = Scramble("X-Mivora-Desktop");
// The extra header of navigations the player starts itself.
inline constexpr auto kNavigateHeaderName = Scramble("X-Mivora-Shell");
inline constexpr auto kNavigateHeaderValue = Scramble("tavrin-navigate");
// The two headers of the init window's platform requests.
inline constexpr auto kInitHeader1Name = Scramble("X-Mivora-Surface");
inline constexpr auto kInitHeader1Value = Scramble("init-screen");
inline constexpr auto kInitHeader2Name = Scramble("X-Mivora-Client");
inline constexpr auto kInitHeader2Value = Scramble("desktop-init");

}  // namespace tavrin::constants
