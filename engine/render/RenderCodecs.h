/*
 * Translates between template JSON and the drawing types: name tables for the two enums, and
 * codecs that read a sprite or a material. The sprite codec starts from the whole picture and lets
 * optional keys override parts of it, while the material codec looks up a shared built-in. Both
 * report bad input through the reader's Fail, and the code after each such call relies on it not
 * returning.
 */
#pragma once

#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextureResources.h"
#include "engine/scene/FieldCodec.h"

namespace norvash {

template <> struct EnumNames<SpriteDrawMode> {
    static constexpr std::array values
        = { std::pair<std::string_view, SpriteDrawMode> { "Simple", SpriteDrawMode::Simple },
              std::pair<std::string_view, SpriteDrawMode> { "Tiled", SpriteDrawMode::Tiled } };
};

template <> struct EnumNames<FilterMode> {
    static constexpr std::array values = { std::pair<std::string_view, FilterMode> { "Point", FilterMode::Point },
        std::pair<std::string_view, FilterMode> { "Bilinear", FilterMode::Bilinear } };
};

// A sprite in a template: the path of a picture among the resources (the whole picture, 100
// pixels per unit), or {"texture": path, "pixelsPerUnit": n, "rect": [x, y, w, h],
// "pivot": [x, y]}; null for no sprite.
template <> struct FieldCodec<Sprite> {
    static void Read(const nlohmann::json& j, Sprite& out, TemplateReader& reader)
    {
        if (j.is_null()) {
            out = {};
            return;
        }
        const nlohmann::json* path
            = j.is_string() ? &j : (j.is_object() && j.contains("texture") ? &j["texture"] : nullptr);
        // Past this check path is dereferenced, so neither a null path nor one that is not a
        // string may get through.
        if (!path || !path->is_string())
            reader.Fail("expected a picture path or {\"texture\": path, ...}");
        auto texture = TextureResources::Load(path->get<std::string>());
        if (!texture)
            reader.Fail("no picture at " + path->get<std::string>());
        // Supplies the values for every key the object leaves out; a plain string keeps them all.
        Sprite s = Sprite::Whole(texture);
        if (j.is_object()) {
            if (auto it = j.find("pixelsPerUnit"); it != j.end()) {
                // The type is tested before the value is read, as get would throw the JSON
                // library's own error on a string. Zero is refused along with negatives.
                if (!it->is_number() || it->get<float>() <= 0)
                    reader.Fail("pixelsPerUnit must be a positive number");
                s.pixelsPerUnit = it->get<float>();
            }
            if (auto it = j.find("rect"); it != j.end()) {
                if (!it->is_array() || it->size() != 4)
                    reader.Fail("expected rect [x, y, width, height]");
                for (const auto& v : *it)
                    if (!v.is_number())
                        reader.Fail("expected rect [x, y, width, height]");
                // The y counts from the bottom of the picture: in one 64 texels high, y 0 with
                // height 16 is drawn from source row 48 down.
                s.rect = { (*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>() };
            }
            if (auto it = j.find("pivot"); it != j.end())
                FieldCodec<Vec2>::Read(*it, s.pivot, reader);
        }
        // Apart from the null case, out is written only here, once every key has been checked.
        out = std::move(s);
    }
    static void Remap(Sprite&, const RemapTable&) { }
};

template <> struct FieldCodec<const Material*> {
    static void Read(const nlohmann::json& j, const Material*& out, TemplateReader& reader)
    {
        // Unlike a sprite, null is refused here, as is an unknown name.
        const Material* m = j.is_string() ? Material::Find(j.get<std::string>()) : nullptr;
        if (!m)
            reader.Fail("expected one of Default, FadeBilinear, FadePoint");
        // Points at a static object that lives until the program ends, so nobody frees it.
        out = m;
    }
    static void Remap(const Material*&, const RemapTable&) { }
};

} // namespace norvash
