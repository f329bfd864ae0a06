/*
 * Template codecs that turn JSON into a Padding or a list of drop-down options. Each Read takes
 * the short and the long form of a value and passes a wrong shape to the TemplateReader's Fail
 * with a message. Both Remap functions leave their value untouched.
 */
#pragma once

#include "engine/render/RenderCodecs.h"
#include "engine/scene/FieldCodec.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Padding.h"

#include <vector>

namespace norvash {

// Padding as [left, right, top, bottom], or one number for all four.
template <> struct FieldCodec<Padding> {
    static void Read(const nlohmann::json& j, Padding& out, TemplateReader& reader)
    {
        if (j.is_number()) {
            float v = j.get<float>();
            out = { v, v, v, v };
            return;
        }
        float v[4];
        ReadNumbers(j, 4, 4, v, reader, "expected [left, right, top, bottom]");
        // Filled by position, as in the message above: [8, 8, 4, 2] gives left 8, right 8, top 4
        // and bottom 2.
        out = { v[0], v[1], v[2], v[3] };
    }
    static void Remap(Padding&, const RemapTable&) { }
};

// Drop-down options: each a text, or {"text": ..., "image": sprite}.
template <> struct FieldCodec<std::vector<Dropdown::Option>> {
    static void Read(const nlohmann::json& j, std::vector<Dropdown::Option>& out, TemplateReader& reader)
    {
        if (!j.is_array())
            reader.Fail("expected an array of options");
        // The array replaces whatever the list held; without this, a second read into the same
        // list would append to it.
        out.clear();
        for (const auto& item : j) {
            Dropdown::Option option;
            if (item.is_string()) {
                option.text = item.get<std::string>();
            } else if (item.is_object()) {
                // Both keys may be left out: a missing one leaves that member as Option's default,
                // so {} still adds an entry and keeps the later options' indices in step with the
                // array.
                for (const auto& [key, value] : item.items()) {
                    if (key == "text")
                        FieldCodec<std::string>::Read(value, option.text, reader);
                    else if (key == "image")
                        FieldCodec<Sprite>::Read(value, option.image, reader);
                    else
                        reader.Fail("unknown option key " + key);
                }
            } else {
                reader.Fail("expected an option text or {\"text\": ..., \"image\": ...}");
            }
            out.push_back(std::move(option));
        }
    }
    static void Remap(std::vector<Dropdown::Option>&, const RemapTable&) { }
};

} // namespace norvash
