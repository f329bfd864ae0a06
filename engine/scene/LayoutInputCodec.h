#pragma once

#include "engine/scene/FieldCodec.h"
#include "engine/scene/LayoutInput.h"

namespace norvash {

// A layout input reads as the value it holds; the read counts as a change when it is one.
template <class T> struct FieldCodec<LayoutInput<T>> {
    static void Read(const nlohmann::json& j, LayoutInput<T>& out, TemplateReader& reader)
    {
        T value = out;
        FieldCodec<T>::Read(j, value, reader);
        out = std::move(value);
    }
    static void Remap(LayoutInput<T>& field, const RemapTable& table)
    {
        T value = field;
        FieldCodec<T>::Remap(value, table);
        field = std::move(value);
    }
};

} // namespace norvash
