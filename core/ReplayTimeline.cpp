/*
 * Turns key presses into a time scale for the game clock and draws a strip that reports the state.
 * The controls change shared static state and let Apply write the scale; a running seek or a
 * single step writes its own scale instead, and Update hands the clock back to Apply when that is
 * done. Update settles a finished step or seek before it reads the keys, so a new key press acts
 * on settled state.
 */
#include "core/ReplayTimeline.h"

#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/render/Renderer.h"
#include "engine/ui/TextRasterizer.h"
#include "net/FileConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace norvash {

namespace {

// A seek lets the game clock run at most this much per frame, so that a frame's routines and
// motion still see steps of a sensible size.
constexpr double kSeekStepSeconds = 0.5;

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

// The format drops trailing zeros, so rates read 0.25x, 2x or, at top speed with the ten-fold
// switch on, 16 × 10 = 160x.
std::string Rate(float rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%gx", static_cast<double>(rate));
    return text;
}

} // namespace

float ReplayTimeline::TimeScale()
{
    return paused ? 0.0f : speed * (tenfold ? 10.0f : 1.0f);
}

void ReplayTimeline::Apply()
{
    Time::SetTimeScale(TimeScale());
}

void ReplayTimeline::ToggleTenfold()
{
    tenfold = !tenfold;
    Apply();
}

// A seek left running would raise the clock's scale again in the next Update, even while paused,
// so toggling ends it.
void ReplayTimeline::TogglePause()
{
    paused = !paused;
    seekTarget_ = -1;
    steppedFrame_ = 0;
    Apply();
}

void ReplayTimeline::Faster()
{
    speed = std::min(kMaxSpeed, speed * 2);
    Apply();
}

void ReplayTimeline::Slower()
{
    speed = std::max(kMinSpeed, speed / 2);
    Apply();
}

void ReplayTimeline::Reset()
{
    speed = 1;
    tenfold = false;
    paused = false;
    seekTarget_ = -1;
    steppedFrame_ = 0;
}

// Awake gave the renderer a pointer to this object, so the layer is also taken out here in case
// OnDestroy has not run.
ReplayTimeline::~ReplayTimeline()
{
    Renderer::RemoveLayer(this);
}

void ReplayTimeline::Awake()
{
    // A seek or a step does not carry over into the next file.
    if (Seeking() || steppedFrame_ != 0) {
        seekTarget_ = -1;
        steppedFrame_ = 0;
        Apply();
    }
    Renderer::AddLayer(this);
    Show();
}

void ReplayTimeline::OnDestroy()
{
    Renderer::RemoveLayer(this);
}

void ReplayTimeline::Show()
{
    shownUntil_ = Time::RealTime() + kShowSeconds;
}

bool ReplayTimeline::Shown() const
{
    return paused || Seeking() || Time::RealTime() < shownUntil_;
}

void ReplayTimeline::StepFrame()
{
    // The clock runs at the chosen speed for the next frame only; that frame's update pauses it
    // again.
    Time::SetTimeScale(speed * (tenfold ? 10.0f : 1.0f));
    // Pressed in frame 100, the step lasts until the Update of frame 101, which finds the higher
    // count and pauses the clock again.
    steppedFrame_ = Time::FrameCount();
}

// The target counts from the present position, not from an earlier target, and is cut to the
// file's length: at 12 s of a 14 s file it is 14, not 17.
void ReplayTimeline::SeekOn()
{
    if (FileConnection* file = connection.Get(); file && file->Playing())
        seekTarget_ = std::min(file->Position() + kSeekSeconds, file->Length());
}

void ReplayTimeline::Update()
{
    FileConnection* file = connection.Get();
    if (steppedFrame_ != 0 && Time::FrameCount() > steppedFrame_) {
        steppedFrame_ = 0;
        Apply();
    }
    if (Seeking()) {
        // A seek also ends when the file is gone or no longer playing; otherwise the target might
        // never be reached and drawing would stay skipped.
        if (!file || !file->Playing() || file->Position() >= seekTarget_) {
            seekTarget_ = -1;
            Apply();
        } else {
            // The scale is the game time wanted divided by the real time of a frame: 0.5 s over
            // 1/60 s gives 30. The floor of 1/240 s avoids a division by zero and holds this
            // quotient to 120. The outer max keeps a seek from running slower than the chosen
            // speed.
            double remaining = std::min(kSeekStepSeconds, seekTarget_ - file->Position());
            double step = std::max(static_cast<double>(Time::UnscaledDeltaTime()), 1.0 / 240);
            Time::SetTimeScale(std::max(TimeScale(), static_cast<float>(remaining / step)));
        }
    }

    if (Input::GetKeyDown(KeyCode::Space)) {
        TogglePause();
        Show();
    }
    if (Input::GetKeyDown(KeyCode::RightArrow)) {
        if (paused)
            StepFrame();
        else
            SeekOn();
        Show();
    }
    if (Input::GetKeyDown(KeyCode::LeftBracket)) {
        Slower();
        Show();
    }
    if (Input::GetKeyDown(KeyCode::RightBracket)) {
        Faster();
        Show();
    }
    // The ten-fold switch itself is the main controller's key; the strip shows its effect.
    if (Input::GetKeyDown(KeyCode::T))
        Show();
    if (Input::GetKeyDown(KeyCode::Home) && file) {
        file->Restart();
        Show();
    }
}

std::string ReplayTimeline::Caption() const
{
    const FileConnection* file = connection.Get();
    const bool hasFile = file && !file->File().empty();
    std::string caption = hasFile ? file->File().filename().string() : "no more files";
    if (hasFile)
        caption += "   " + Seconds(file->Position()) + " / " + Seconds(file->Length()) + " s";
    // This is the chosen rate rather than TimeScale, which would read 0 while paused.
    caption += "   " + Rate(speed * (tenfold ? 10.0f : 1.0f));
    if (paused)
        caption += "   paused";
    if (Seeking())
        caption += "   seeking";
    return caption;
}

void ReplayTimeline::Draw(RenderDevice& device)
{
    if (!Shown())
        return;
    const Vec2 screen = device.ScreenSize();
    const float pixelSize = std::clamp(screen.y / 48, 12.0f, 48.0f);
    TextRasterizer* rasterizer = TextRasterizer::Current();
    const float line = rasterizer ? rasterizer->LineHeight("sans-serif", pixelSize) : pixelSize;
    const float height = std::round(line * 1.5f);
    device.FillRect({ 0, 0, screen.x, height }, Color { 0, 0, 0, 0.7f });

    const FileConnection* file = connection.Get();
    if (file && file->Length() > 0) {
        float played = static_cast<float>(std::clamp(file->Position() / file->Length(), 0.0, 1.0));
        const float bar = std::max(2.0f, std::round(height / 12));
        device.FillRect({ 0, height - bar, screen.x * played, bar }, Color { 0.95f, 0.62f, 0.18f, 1 });
    }

    if (!rasterizer)
        return;
    // The text changes at most every tenth of a second of the file; it is built and rendered
    // only then.
    const FileConnection* shownFile = file && !file->File().empty() ? file : nullptr;
    // Times are compared in tenths, the precision the caption prints: 12.34 s becomes 123.
    const State state { shownFile, shownFile ? std::lround(shownFile->Position() * 10) : 0,
        shownFile ? std::lround(shownFile->Length() * 10) : 0, speed * (tenfold ? 10.0f : 1.0f), paused, Seeking() };
    // The pixel size is checked on its own because State does not hold it. A missing texture
    // causes a new attempt at each draw.
    if (!(state == state_) || pixelSize != textSize_ || !text_) {
        state_ = state;
        caption_ = Caption();
        textSize_ = pixelSize;
        TextRequest request;
        request.text = caption_;
        request.pixelSize = pixelSize;
        TextBitmap bitmap = rasterizer->Render(request);
        text_ = bitmap.width > 0 && bitmap.height > 0
            ? Texture::FromPixels(bitmap.width, bitmap.height, std::move(bitmap.rgba))
            : nullptr;
    }
    if (!text_)
        return;
    const float w = static_cast<float>(text_->Width());
    const float h = static_cast<float>(text_->Height());
    device.DrawTexture(*text_, { 0, 0, w, h }, { std::round(pixelSize * 0.5f), std::round((height - h) / 2), w, h },
        Color::White(), false, FilterMode::Point);
}

} // namespace norvash
