#pragma once

#include <filesystem>

namespace norvash::demo::art {

// Draws the frames of the demo world's sprite sheets into out, one folder of numbered frames
// and one animation description per sheet, for sprpack to pack: "ground" (the grass tile),
// "props" (trees, bushes, rocks, flowers and clouds), one walking avatar per avatar of the
// login ("fox", "owl", "cat", "frog", eight facings each) and the "pet" that follows its owner
// (front and back views with a hat drawn over it). Also the translucent "hud.png" that the
// world's GUI bands are tinted with.
void DrawWorld(const std::filesystem::path& out);

} // namespace norvash::demo::art
