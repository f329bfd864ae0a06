#include "engine/render/Renderer.h"

#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace norvash {

namespace {

// A renderer showing a tiny sprite tiled over the whole screen would otherwise stall the frame.
constexpr int kMaxTilesPerRenderer = 4096;

// The tiles [first, last) of a run of count tiles of the given size from start (local units)
// that can reach the screen span [lo, hi] of local coordinates.
void VisibleTiles(float start, float size, int count, float lo, float hi, int& first, int& last)
{
    const float a = std::floor((lo - start) / size);
    const float b = std::ceil((hi - start) / size);
    first = std::isfinite(a) ? static_cast<int>(std::clamp(a, 0.0f, static_cast<float>(count))) : 0;
    last = std::isfinite(b) ? static_cast<int>(std::clamp(b, 0.0f, static_cast<float>(count))) : count;
}

struct Pending {
    const SpriteRenderer* renderer;
    int order;
};

thread_local std::vector<Pending> pending;

// Emits one draw of the sprite's part [u0, u1] x [v0, v1] (fractions of its rectangle, v from
// the bottom) onto the local world rectangle, projected and cut to whole pixels.
struct Emitter {
    const SpriteRenderer& r;
    const Projection& proj;
    Vec3 position;
    Vec2 scale;
    Vec2 screen;
    float focalOverDepth;
    Color tint;
    FilterMode filter;
    bool flip;
    std::vector<SpriteDraw>& out;

    void Emit(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) const
    {
        // Mirroring reflects the drawn area about the pivot.
        if (flip) {
            float t = x0;
            x0 = -x1;
            x1 = -t;
        }
        // The plane is parallel to the screen, so two corners give the whole rectangle exactly.
        float ax = screen.x * 0.5f + (position.x + x0 * scale.x - proj.eye.x) * focalOverDepth;
        float bx = screen.x * 0.5f + (position.x + x1 * scale.x - proj.eye.x) * focalOverDepth;
        float ay = screen.y * 0.5f + (position.y + y0 * scale.y - proj.eye.y) * focalOverDepth;
        float by = screen.y * 0.5f + (position.y + y1 * scale.y - proj.eye.y) * focalOverDepth;
        bool flipHere = flip != (scale.x < 0);
        float left = std::round(std::min(ax, bx));
        float right = std::round(std::max(ax, bx));
        float bottom = std::round(std::min(ay, by));
        float top = std::round(std::max(ay, by));
        if (right <= 0 || left >= screen.x || top <= 0 || bottom >= screen.y || right <= left || top <= bottom)
            return;
        const Sprite& s = r.sprite;
        const float texHeight = static_cast<float>(s.texture->Height());
        SpriteDraw d;
        d.texture = s.texture.get();
        d.source = { s.rect.x + u0 * s.rect.width, texHeight - (s.rect.y + v1 * s.rect.height),
            (u1 - u0) * s.rect.width, (v1 - v0) * s.rect.height };
        d.destination = { left, screen.y - top, right - left, top - bottom };
        d.tint = tint;
        d.flipX = flipHere;
        d.filter = filter;
        out.push_back(d);
    }
};

} // namespace

void Renderer::AddLayer(DrawLayer* layer)
{
    if (std::find(layers_.begin(), layers_.end(), layer) == layers_.end())
        layers_.push_back(layer);
}

void Renderer::RemoveLayer(DrawLayer* layer)
{
    std::erase(layers_, layer);
}

void Renderer::CollectWorld(const Camera& camera, Vec2 screen, std::vector<SpriteDraw>& out)
{
    pending.clear();
    for (const SpriteRenderer* r : SpriteRenderer::All())
        if (r->sprite && r->sprite.rect.width > 0 && r->sprite.rect.height > 0 && r->IsActiveAndEnabled())
            pending.push_back({ r, r->sortingOrder });
    // Renderers are listed in creation order, so a stable sort by order alone keeps ties in it.
    std::stable_sort(
        pending.begin(), pending.end(), [](const Pending& a, const Pending& b) { return a.order < b.order; });

    Projection proj = camera.GetProjection();
    proj.screen = screen;
    const float focal = proj.Focal();
    for (const Pending& p : pending) {
        const SpriteRenderer& r = *p.renderer;
        const SceneObject& object = r.Object();
        Vec3 position = object.WorldPosition();
        float depth = position.z - proj.eye.z;
        if (depth < camera.nearClip)
            continue;
        Vec3 worldScale = object.WorldScale();
        Color tint = r.color;
        const Material* material = r.material ? r.material : Material::Default();
        tint.a *= material->AlphaScale();
        if (tint.a <= 0)
            continue;
        Emitter e { r, proj, position, { worldScale.x, worldScale.y }, screen, focal / depth, tint,
            material->Filter().value_or(r.sprite.texture->Filter()), r.flipX, out };

        const Vec2 tile = r.sprite.WorldSize();
        if (r.drawMode == SpriteDrawMode::Simple) {
            RectF b = r.sprite.WorldBounds();
            e.Emit(b.x, b.y, b.x + b.width, b.y + b.height, 0, 0, 1, 1);
            continue;
        }
        if (r.size.x <= 0 || r.size.y <= 0)
            continue;
        const float x0 = -r.sprite.pivot.x * r.size.x;
        const float y0 = -r.sprite.pivot.y * r.size.y;
        const float columnsWanted = std::ceil(r.size.x / tile.x - 1e-4f);
        const float rowsWanted = std::ceil(r.size.y / tile.y - 1e-4f);
        if (!(columnsWanted >= 1 && rowsWanted >= 1 && columnsWanted < 1e9f && rowsWanted < 1e9f))
            continue;
        const int columns = static_cast<int>(columnsWanted);
        const int rows = static_cast<int>(rowsWanted);
        // Only the tiles that can reach the screen are drawn: the screen's edges in the
        // renderer's local units (before mirroring, which reflects x about the pivot).
        const float unitsX = e.focalOverDepth * worldScale.x;
        const float unitsY = e.focalOverDepth * worldScale.y;
        if (unitsX == 0 || unitsY == 0)
            continue;
        float lx0 = (0 - screen.x * 0.5f) / unitsX + (proj.eye.x - position.x) / worldScale.x;
        float lx1 = (screen.x - screen.x * 0.5f) / unitsX + (proj.eye.x - position.x) / worldScale.x;
        float ly0 = (0 - screen.y * 0.5f) / unitsY + (proj.eye.y - position.y) / worldScale.y;
        float ly1 = (screen.y - screen.y * 0.5f) / unitsY + (proj.eye.y - position.y) / worldScale.y;
        float xLo = std::min(lx0, lx1), xHi = std::max(lx0, lx1);
        if (r.flipX) {
            const float t = xLo;
            xLo = -xHi;
            xHi = -t;
        }
        int firstColumn, lastColumn, firstRow, lastRow;
        VisibleTiles(x0, tile.x, columns, xLo, xHi, firstColumn, lastColumn);
        VisibleTiles(y0, tile.y, rows, std::min(ly0, ly1), std::max(ly0, ly1), firstRow, lastRow);
        if (static_cast<long long>(lastColumn - firstColumn) * (lastRow - firstRow) > kMaxTilesPerRenderer)
            continue;
        for (int row = firstRow; row < lastRow; ++row) {
            float ty0 = y0 + row * tile.y;
            float ty1 = std::min(ty0 + tile.y, y0 + r.size.y);
            float v1 = (ty1 - ty0) / tile.y;
            for (int column = firstColumn; column < lastColumn; ++column) {
                float tx0 = x0 + column * tile.x;
                float tx1 = std::min(tx0 + tile.x, x0 + r.size.x);
                e.Emit(tx0, ty0, tx1, ty1, 0, 0, (tx1 - tx0) / tile.x, v1);
            }
        }
    }
}

void Renderer::Draw(RenderDevice& device)
{
    device.SetClip(std::nullopt);
    if (Camera* camera = Camera::Main()) {
        draws_.clear();
        CollectWorld(*camera, device.ScreenSize(), draws_);
        for (const SpriteDraw& d : draws_)
            device.DrawTexture(*d.texture, d.source, d.destination, d.tint, d.flipX, d.filter);
    }
    // A layer may add or remove layers while it draws; draw from a copy of the order.
    thread_local std::vector<DrawLayer*> ordered;
    ordered = layers_;
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const DrawLayer* a, const DrawLayer* b) { return a->DrawOrder() < b->DrawOrder(); });
    for (DrawLayer* layer : ordered) {
        if (std::find(layers_.begin(), layers_.end(), layer) == layers_.end())
            continue;
        device.SetClip(std::nullopt);
        layer->Draw(device);
    }
    device.SetClip(std::nullopt);
}

bool Renderer::RecordFrame(Vec2 screen)
{
    recorded_.Begin(screen);
    Draw(recorded_);
    return invalid_ || !recorded_.SameAs(shown_);
}

void Renderer::ReplayFrame(RenderDevice& device)
{
    recorded_.Replay(device);
    std::swap(recorded_, shown_);
    recorded_.Begin(shown_.ScreenSize());
    invalid_ = false;
    ++replays_;
}

} // namespace norvash
