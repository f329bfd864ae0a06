#include "engine/ui/InputField.h"

#include "engine/core/Utf8.h"
#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Clipboard.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiGeometry.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>

namespace norvash {

namespace {

// Typed text without control characters (line breaks included: the field has one line).
std::string Printable(std::string_view typed)
{
    std::string out;
    for (char c : typed)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out += c;
    return out;
}

} // namespace

void InputField::Awake()
{
    all_.push_back(this);
    caret_ = text_.size();
    RefreshShown();
}

void InputField::OnDestroy()
{
    std::erase(all_, this);
    if (focused_) {
        focused_ = false;
        Input::StopTextInput();
    }
}

std::string InputField::DisplayText() const
{
    if (contentType == ContentType::Password)
        return std::string(Utf8::Count(text_), '*');
    return text_;
}

void InputField::RefreshShown()
{
    UpdateScroll();
    if (UIText* p = placeholder.Get())
        p->enabled = text_.empty();
}

void InputField::LateUpdate()
{
    // The field's width may change with the layout; what it shows follows (a cheap check when
    // nothing changed).
    UpdateScroll();
}

void InputField::SetTextWithoutNotify(std::string text)
{
    if (characterLimit > 0)
        while (Utf8::Count(text) > static_cast<size_t>(characterLimit))
            text.erase(Utf8::Previous(text, text.size()));
    text_ = std::move(text);
    caret_ = text_.size();
    RefreshShown();
}

void InputField::SetText(std::string text)
{
    std::string before = text_;
    SetTextWithoutNotify(std::move(text));
    if (text_ != before)
        onValueChanged.Invoke();
}

void InputField::SetContentType(ContentType type)
{
    contentType = type;
    RefreshShown();
}

void InputField::Changed()
{
    RefreshShown();
    onValueChanged.Invoke();
}

void InputField::Insert(std::string_view typed)
{
    std::string add = Printable(typed);
    if (characterLimit > 0) {
        size_t room
            = static_cast<size_t>(characterLimit) - std::min(Utf8::Count(text_), static_cast<size_t>(characterLimit));
        size_t end = 0, count = 0;
        while (end < add.size() && count < room) {
            end = Utf8::Next(add, end);
            ++count;
        }
        add.resize(end);
    }
    if (add.empty())
        return;
    text_.insert(caret_, add);
    caret_ += add.size();
    Changed();
}

void InputField::ActivateInputField()
{
    if (EventSystem::Selected() == this)
        OnSelect();
    else
        EventSystem::SetSelected(this);
}

void InputField::DeactivateInputField()
{
    if (EventSystem::Selected() == this)
        EventSystem::SetSelected(nullptr);
    else
        OnDeselect();
}

void InputField::OnSelect()
{
    if (focused_)
        return;
    focused_ = true;
    caret_ = text_.size();
    Input::StartTextInput();
}

void InputField::OnDeselect()
{
    if (!focused_)
        return;
    focused_ = false;
    Input::StopTextInput();
    UpdateScroll();
    onEndEdit.Invoke();
}

bool InputField::IsAnyFocused()
{
    auto* field = dynamic_cast<InputField*>(EventSystem::Selected());
    return field && field->focused_ && field->IsActiveAndEnabled();
}

InputField* InputField::Neighbour(const InputField& from, int step)
{
    struct Place {
        InputField* field;
        RectF rect;
    };
    std::vector<Place> order;
    for (InputField* f : all_)
        if (f == &from || (f->IsActiveAndEnabled() && f->HasObject() && f->Object().HasRect()))
            order.push_back({ f, UiGeometry::CanvasRectOf(f->Object()) });
    if (order.size() < 2)
        return nullptr;
    // Reading order: a field whose top is lower than another's by less than half the smaller
    // height is in the same row (canvas y points up).
    std::stable_sort(order.begin(), order.end(), [](const Place& a, const Place& b) {
        float topA = a.rect.y + a.rect.height, topB = b.rect.y + b.rect.height;
        float row = 0.5f * std::min(a.rect.height, b.rect.height);
        if (std::fabs(topA - topB) > row)
            return topA > topB;
        return a.rect.x < b.rect.x;
    });
    const auto at = std::find_if(order.begin(), order.end(), [&](const Place& p) { return p.field == &from; });
    const long n = static_cast<long>(order.size());
    const long i = ((at - order.begin()) + (step < 0 ? -1 : 1) + n) % n;
    return order[static_cast<size_t>(i)].field;
}

bool InputField::TabFocus()
{
    if (!Input::GetKeyDown(KeyCode::Tab) || tabbedFrame_ == Time::FrameCount())
        return false;
    const bool back = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    InputField* next = Neighbour(*this, back ? -1 : 1);
    if (!next)
        return false;
    tabbedFrame_ = Time::FrameCount();
    next->ActivateInputField();
    return true;
}

void InputField::Update()
{
    if (!focused_)
        return;
    if (EventSystem::Selected() != this) {
        OnDeselect();
        return;
    }
    // What is typed after Tab belongs to the next field, never to this one.
    if (TabFocus())
        return;
    bool control = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl)
        || Input::GetKey(KeyCode::LeftMeta) || Input::GetKey(KeyCode::RightMeta);
    if (!Input::TextTyped().empty() && !control)
        Insert(Input::TextTyped());
    if (control && Input::GetKeyDown(KeyCode::V))
        Insert(Clipboard::GetText());
    if (Input::GetKeyDown(KeyCode::Backspace) && caret_ > 0) {
        size_t from = Utf8::Previous(text_, caret_);
        text_.erase(from, caret_ - from);
        caret_ = from;
        Changed();
    }
    if (Input::GetKeyDown(KeyCode::Delete) && caret_ < text_.size()) {
        text_.erase(caret_, Utf8::Next(text_, caret_) - caret_);
        Changed();
    }
    if (Input::GetKeyDown(KeyCode::LeftArrow))
        caret_ = Utf8::Previous(text_, caret_);
    if (Input::GetKeyDown(KeyCode::RightArrow))
        caret_ = Utf8::Next(text_, caret_);
    if (Input::GetKeyDown(KeyCode::Home))
        caret_ = 0;
    if (Input::GetKeyDown(KeyCode::End))
        caret_ = text_.size();
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter))
        DeactivateInputField();
    else
        UpdateScroll();
}

void InputField::UpdateScroll()
{
    UIText* t = textComponent.Get();
    TextRasterizer* r = TextRasterizer::Current();
    if (!t)
        return;
    const float width = t->HasObject() && t->Object().HasRect() ? UiGeometry::CanvasRectOf(t->Object()).width : 0;
    // Where the caret is in the shown text (a password shows one byte per character).
    const size_t at
        = contentType == ContentType::Password ? Utf8::Count(std::string_view(text_).substr(0, caret_)) : caret_;
    Window& w = window_;
    // Checked every frame: nothing is allocated unless something changed.
    if (text_ == w.text && contentType == w.contentType && at == w.caret && focused_ == w.focused && width == w.width
        && t->font == w.font && t->fontSize == w.fontSize && r == w.rasterizer && t->text == w.drawn)
        return;
    w.text = text_;
    w.contentType = contentType;
    w.shown = DisplayText();
    w.caret = at;
    w.focused = focused_;
    w.width = width;
    w.font = t->font;
    w.fontSize = t->fontSize;
    w.rasterizer = r;

    // Without a width or a rasterizer (before the first layout, or no text backend) the whole
    // text is shown; a centred or right-aligned field shows it whole as well.
    if (!r || width <= 0 || AnchorFraction(t->alignment).x != 0) {
        w.start = 0;
        w.drawn = w.shown;
        t->text = w.drawn;
        return;
    }
    const float s = UiGeometry::ScaleOf(Object());
    auto measure = [&](size_t from, size_t to) {
        TextRequest request { std::string_view(w.shown).substr(from, to - from), t->font, t->fontSize * s, 0,
            TextJustify::Left };
        return r->Measure(request).x / s;
    };
    const float room = width - 2;
    std::vector<size_t>& b = boundaries_;
    b.clear();
    for (size_t i = 0; i < w.shown.size(); i = Utf8::Next(w.shown, i))
        b.push_back(i);
    b.push_back(w.shown.size());
    // The first shown character: kept while the caret stays in view, moved just far enough to
    // bring it back when it leaves; the text's start when the field is not being edited. Widths
    // grow with the span, so each bound is found by bisection over the character boundaries.
    size_t start = 0;
    if (focused_) {
        // Where the text changed, the old start may fall inside a character: back to its start.
        start = *std::prev(std::upper_bound(b.begin(), b.end(), std::min(w.start, at)));
        if (measure(start, at) > room) {
            auto first = std::partition_point(
                b.begin(), b.end(), [&](size_t from) { return from < at && measure(from, at) > room; });
            start = first == b.end() ? at : *first;
        }
        // After a deletion near the end, the text runs back to fill the field.
        if (start > 0 && measure(start, w.shown.size()) < room) {
            auto first = std::partition_point(
                b.begin(), b.end(), [&](size_t from) { return from < start && measure(from, w.shown.size()) > room; });
            if (first != b.end() && *first < start)
                start = *first;
        }
    }
    // The last shown character: as many as fit after the first (the caret's always).
    auto past = std::partition_point(
        b.begin(), b.end(), [&](size_t to) { return to <= start || measure(start, to) <= width; });
    size_t end = past == b.begin() ? start : *(past - 1);
    if (focused_)
        end = std::max(end, at);
    w.start = start;
    w.drawn = w.shown.substr(start, end - start);
    t->text = w.drawn;
}

void InputField::DrawGraphic(UiPainter& painter, const RectF&, float scaleFactor)
{
    UIText* t = textComponent.Get();
    TextRasterizer* r = TextRasterizer::Current();
    if (!focused_ || !t || !t->HasObject() || !t->Object().ActiveInHierarchy() || !r)
        return;
    // The caret blinks on the real-time clock: shown for the first half of every second.
    if (std::fmod(Time::RealTime(), 1.0) >= 0.5)
        return;
    float pixelSize = t->fontSize * scaleFactor;
    CaretMeasure& m = caretMeasure_;
    if (text_ != m.text || contentType != m.contentType || caret_ != m.caret || t->font != m.font
        || pixelSize != m.pixelSize || r != m.rasterizer || window_.start != m.start) {
        // The caret stands among the characters shown (UpdateScroll's window of the text).
        std::string shown = DisplayText();
        size_t at
            = contentType == ContentType::Password ? Utf8::Count(std::string_view(text_).substr(0, caret_)) : caret_;
        size_t from = std::min(window_.start, at);
        m.caretX
            = r->Measure({ std::string_view(shown).substr(from, at - from), t->font, pixelSize, 0, TextJustify::Left })
                  .x;
        m.textWidth = t->text.empty() ? 0 : r->Measure({ t->text, t->font, pixelSize, 0, TextJustify::Left }).x;
        m.lineHeight = r->LineHeight(t->font, pixelSize);
        m.text = text_;
        m.contentType = contentType;
        m.caret = caret_;
        m.font = t->font;
        m.pixelSize = pixelSize;
        m.rasterizer = r;
        m.start = window_.start;
    }
    RectF box = t->Object().GetRect().computed;
    RectF px = ToPixels(box, scaleFactor);
    Vec2 f = AnchorFraction(t->alignment);
    float lineHeight = m.lineHeight;
    float x = std::round(px.x + (px.width - m.textWidth) * f.x + m.caretX);
    float y = std::round(px.y + (px.height - lineHeight) * f.y);
    painter.FillRect({ x, y, std::max(1.0f, std::round(scaleFactor * 1.5f)), lineHeight }, caretColor);
}

} // namespace norvash
