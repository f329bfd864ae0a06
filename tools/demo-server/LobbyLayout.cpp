#include "tools/demo-server/LobbyLayout.h"

#include <algorithm>
#include <cmath>

namespace norvash::demo {

LobbyLayout::LobbyLayout(float width, float height)
    : W(width)
    , H(height)
{
    const bool compact = H < 1400;
    margin = W < 800 ? 16.0f : 40.0f;
    gap = compact ? 8.0f : 16.0f;
    field = std::clamp(std::round(H * 0.075f), 72.0f, 140.0f);
    line = compact ? 48.0f : 64.0f;
    pad = compact ? 10.0f : 16.0f;

    // The band: the face as tall as the two lines of text beside it.
    band = { 0, 0, W, 2 * pad + 2 * line };
    face = { margin, pad, 2 * line, 2 * line };
    const float textX = face.Right() + 2 * gap;
    title = { textX, pad, W - margin - textX, line };
    status = { textX, pad + line, title.width, line };

    // The rows from the bottom edge up. The number field's steps keep 96 units each at least.
    const float row = field;
    const float buttonWidth = (W - 2 * margin - 2 * gap) / 3;
    const float buttonsY = H - margin - row;
    settings = { margin, buttonsY, buttonWidth, row };
    wave = { settings.Right() + gap, buttonsY, buttonWidth, row };
    leave = { W - margin - buttonWidth, buttonsY, buttonWidth, row };

    const float micWidth = std::clamp(W * 0.22f, 120.0f, 300.0f);
    const float sayY = buttonsY - gap - row;
    say = { margin, sayY, W - 2 * margin - gap - micWidth, row };
    mic = { W - margin - micWidth, sayY, micWidth, row };

    const float betY = sayY - gap - row;
    const float betWidth = std::max(320.0f, 2 * field + 32 + std::max(1.3f * field, 96.0f));
    bet = { margin, betY, betWidth, row };
    const float barHeight = std::min(row, std::max(72.0f, 0.6f * row));
    round = { bet.Right() + gap, betY + (row - barHeight) / 2, W - margin - bet.Right() - gap, barHeight };

    // Two lines of chat on a short screen, three on a tall one.
    const float lines = compact ? 2.0f : 3.0f;
    const float chatHeight = lines * chatLine + (lines - 1) * chatSpacing + 2 * chatBorder;
    chat = { margin, betY - gap - chatHeight, W - 2 * margin, chatHeight };
}

float LobbyLayout::FeetRow(float screenPixelsHigh, float canvas) const
{
    const float top = OpenTop() * canvas, bottom = OpenBottom() * canvas;
    const float low = top + 0.75f * std::max(bottom - top, 0.0f);
    return std::min(low, 0.51f * screenPixelsHigh - 8);
}

} // namespace norvash::demo
