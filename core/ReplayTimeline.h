#pragma once

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

#include <memory>
#include <string>

namespace norvash {

class FileConnection;

// A replay's controls, as a video player has them, and the strip at the top of the screen that
// shows where the replay is: the file, its position and length in seconds, the speed and
// whether it is paused.
//
//   Space    pause or resume            Right    one frame while paused; 5 s on while playing
//   [ and ]  half or double speed       t        ten times the speed, or back (Main's key)
//   Home     the current file again
//
// Pausing, the speed and the ten-fold switch are one rule for the game clock's time scale:
// paused it is 0, else speed × (10 when ten-fold, 1 otherwise). The state is static, so it
// carries over to the next file's scene. Seeking on runs the game clock fast, with drawing
// skipped, until the file's position reaches the target; the step of a paused replay lets the
// game clock run for exactly one frame at the chosen speed.
//
// The strip is drawn above every canvas (and so above the loading screen) as a draw layer of
// its own: it lives outside the GUI tree and is no pointer target. It shows while paused or
// seeking, and for a few seconds after a file starts or a control is used, so that it leaves
// the game's screen as it was recorded the rest of the time.
class ReplayTimeline : public Component, public DrawLayer {
public:
    static constexpr float kMinSpeed = 0.25f;
    static constexpr float kMaxSpeed = 16;
    static constexpr double kSeekSeconds = 5;
    // How long the strip stays after a file starts or a control is used, in real seconds.
    static constexpr double kShowSeconds = 3;

    static inline float speed = 1;
    static inline bool tenfold = false;
    static inline bool paused = false;

    // The time scale the rule gives, and setting the game clock to it.
    static float TimeScale();
    static void Apply();
    static void ToggleTenfold();
    static void TogglePause();
    static void Faster();
    static void Slower();
    // True while a seek runs: the platform skips drawing.
    static bool Seeking() { return seekTarget_ >= 0; }
    // Back to 1×, playing, no seek (tests, and a process's start).
    static void Reset();

    Handle<FileConnection> connection;

    ~ReplayTimeline() override;

    // The strip's text.
    std::string Caption() const;
    bool Shown() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    int DrawOrder() const override { return 1 << 30; }
    void Draw(RenderDevice& device) override;

private:
    void Show();
    void StepFrame();
    void SeekOn();

    static inline double seekTarget_ = -1;
    // The frame whose update lets the clock run for one frame while paused; 0 for none.
    static inline long steppedFrame_ = 0;

    double shownUntil_ = 0;
    // What the strip's text is made of, to tell when it changes.
    struct State {
        const FileConnection* file = nullptr;
        long tenthsIn = -1;
        long tenthsLong = -1;
        float rate = 0;
        bool paused = false;
        bool seeking = false;
        bool operator==(const State&) const = default;
    };
    State state_;
    std::string caption_;
    std::shared_ptr<Texture> text_;
    float textSize_ = 0;
};

} // namespace norvash
