#pragma once

#include <filesystem>

namespace norvash::demo::art {

// Draws the frames of the demo world's sprite sheets into out, one folder of numbered frames
// and one animation description per sheet, for sprpack to pack: "ground" (the grass tile),
// "props" (trees, bushes, rocks, flowers and clouds), one walking avatar per avatar of the
// login ("fox", "owl", "cat", "frog", eight facings each) and the "pet" that follows its owner
// (front and back views with a hat drawn over it). The frames of the avatars and the pet are
// cut to the top of the figure, since the client places a label at the top of the frame. Also
// "hud.png", the dark picture of the lobby's band along the top of the screen.
void DrawWorld(const std::filesystem::path& out);

} // namespace norvash::demo::art
