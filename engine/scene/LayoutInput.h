#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <type_traits>
#include <utility>

namespace norvash {

// Counts the changes of every LayoutInput field: a layout that saw one count and sees another
// may have something to redo. A canvas reads it once a frame instead of checking each of
// thousands of text fields (a chat's lines) for a change.
class LayoutInputs {
public:
    static uint64_t Generation() { return generation_; }
    static void Changed() { ++generation_; }

private:
    static inline uint64_t generation_ = 0;
};

template <class T> class LayoutInput;

namespace layout_input {
template <class U> constexpr bool kIsField = false;
template <class T> constexpr bool kIsField<LayoutInput<T>> = true;
// A value other than T itself or a field, from which a T can be made or assigned.
template <class U, class T>
concept MakesValue = !std::is_same_v<std::remove_cvref_t<U>,
                         T> && !kIsField<std::remove_cvref_t<U>> && std::is_constructible_v<T, U&&>;
template <class U, class T>
concept SetsValue
    = !std::is_same_v<std::remove_cvref_t<U>, T> && !kIsField<std::remove_cvref_t<U>> && std::is_assignable_v<T&, U&&>;
template <class U, class T>
concept ComparesWith = !kIsField<U> && requires(const T& a, const U& b)
{
    {
        a == b
        } -> std::convertible_to<bool>;
};
template <class T>
concept IsString = std::is_convertible_v<const T&, std::string_view> && requires(T& t)
{
    t.clear();
    t.size();
    t.empty();
    t.c_str();
};
template <class S, class T>
concept Prints = requires(S& s, const T& v)
{
    s << v;
};
} // namespace layout_input

// A public field that a layout reads (a text's string, its font size; a component's enabled
// flag). It reads like the value it holds (converts to const T&, compares like T); assigning a
// different value counts a change in LayoutInputs. Construction and copying into a new object
// count none: a new object is noted when it joins the scene.
template <class T> class LayoutInput {
public:
    LayoutInput() = default;
    LayoutInput(const T& v)
        : value_(v)
    { }
    LayoutInput(T&& v)
        : value_(std::move(v))
    { }
    template <layout_input::MakesValue<T> U>
    LayoutInput(U&& v)
        : value_(std::forward<U>(v))
    { }
    LayoutInput(const LayoutInput&) = default;
    LayoutInput(LayoutInput&&) = default;

    LayoutInput& operator=(const LayoutInput& other) { return Set(other.value_); }
    LayoutInput& operator=(LayoutInput&& other) { return Set(std::move(other.value_)); }
    LayoutInput& operator=(const T& v) { return Set(v); }
    LayoutInput& operator=(T&& v) { return Set(std::move(v)); }
    template <layout_input::SetsValue<T> U> LayoutInput& operator=(U&& v)
    {
        if constexpr (layout_input::ComparesWith<std::remove_cvref_t<U>, T>)
            if (value_ == v)
                return *this;
        value_ = std::forward<U>(v);
        LayoutInputs::Changed();
        return *this;
    }

    const T& Get() const { return value_; }
    operator const T&() const { return value_; }

    // A string field also reads as a view, and has the few members of a string that code uses
    // through it; its edits in place count a change each.
    template <class V = T>
    requires layout_input::IsString<V>
    operator std::string_view() const { return value_; }
    template <class U> LayoutInput& operator+=(U&& v)
    {
        value_ += std::forward<U>(v);
        LayoutInputs::Changed();
        return *this;
    }
    template <class V = T>
    requires layout_input::IsString<V>
    void clear()
    {
        if (!value_.empty()) {
            value_.clear();
            LayoutInputs::Changed();
        }
    }
    template <class V = T>
    requires layout_input::IsString<V> size_t size()
    const { return value_.size(); }
    template <class V = T>
    requires layout_input::IsString<V>
    bool empty() const { return value_.empty(); }
    template <class V = T>
    requires layout_input::IsString<V>
    const char* c_str() const { return value_.c_str(); }
    template <class V = T>
    requires layout_input::IsString<V>
    const char* data() const { return value_.data(); }

    friend bool operator==(const LayoutInput& a, const LayoutInput& b) { return a.value_ == b.value_; }
    template <layout_input::ComparesWith<T> U> friend bool operator==(const LayoutInput& a, const U& b)
    {
        return a.value_ == b;
    }
    template <layout_input::Prints<T> S> friend S& operator<<(S& s, const LayoutInput& v)
    {
        s << v.value_;
        return s;
    }

private:
    template <class V> LayoutInput& Set(V&& v)
    {
        if (value_ == v)
            return *this;
        value_ = std::forward<V>(v);
        LayoutInputs::Changed();
        return *this;
    }

    T value_ {};
};

} // namespace norvash
