#pragma once

#include <cstdint>
#include <string>

namespace norvash::demo {

// The demo's words in the languages the client reports in its init message: "lang" 0 for
// English, 1 for Russian, 2 for Ukrainian. Any other value reads as English.
class DemoTexts {
public:
    enum class Id {
        Greeting,
        LoginHint,
        NamePlaceholder,
        PasswordPlaceholder,
        Play,
        NameMissing,
        LobbyTitle,
        SayPlaceholder,
        Bet,
        Settings,
        Wave,
        Leave,
        WaveHint,
        BetSet,
        SettingsTitle,
        ScaleNormal,
        ScaleLarge,
        About,
        NextRoll,
        Mic,
        WalkHint,
        Emotes,
        EmoteWave,
        EmoteDance,
        CardScore,
        SoundsOn,
        SoundsQuiet,
        SoundsOff,
        Seconds,
        Help,
        Reload,
        SecondRoom,
        SecondRoomHint,
        Mentioned,
    };

    static const std::string& Get(int32_t lang, Id id);
};

} // namespace norvash::demo
