#pragma once

/** Where the build put the plug-in's binaries. The paths are handed in by the build. */
namespace vendril::test::built
{
inline constexpr const char* vst3Bundle = VENDRIL_TEST_VST3_BUNDLE;
inline constexpr const char* lv2Bundle = VENDRIL_TEST_LV2_BUNDLE;
inline constexpr const char* lv2Folder = VENDRIL_TEST_LV2_FOLDER;
inline constexpr const char* lv2Uri = VENDRIL_TEST_LV2_URI;

inline constexpr const char* productName = "Vendril 2";
inline constexpr const char* vendorName = "Quellmark";
} // namespace vendril::test::built
