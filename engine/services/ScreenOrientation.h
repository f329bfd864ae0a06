#pragma once

namespace norvash {

// How the screen is held. On a phone the system rotates to it; on the desktop, portrait and
// landscape make the window taller or wider than it is wide, and automatic lets the user resize
// it freely.
enum class ScreenOrientation { AutoRotation, Portrait, LandscapeLeft };

} // namespace norvash
