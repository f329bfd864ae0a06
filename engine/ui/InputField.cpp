#include "engine/ui/InputField.h"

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

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t CodePoints(std::string_view s)
{
    size_t n = 0;
    for (char c : s)
        n += !IsContinuation(c);
    return n;
}

size_t PreviousBoundary(const std::string& s, size_t at)
{
    if (at == 0)
        return 0;
    --at;
    while (at > 0 && IsContinuation(s[at]))
        --at;
    return at;
}

size_t NextBoundary(const std::string& s, size_t at)
{
    if (at >= s.size())
        return s.size();
    ++at;
    while (at < s.size() && IsContinuation(s[at]))
        ++at;
    return at;
}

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
    caret_ = text_.size();
    RefreshShown();
}

void InputField::OnDestroy()
{
    if (focused_) {
        focused_ = false;
        Input::StopTextInput();
    }
}

std::string InputField::DisplayText() const
{
    if (contentType == ContentType::Password)
        return std::string(CodePoints(text_), '*');
    return text_;
}

void InputField::RefreshShown()
{
    if (UIText* t = textComponent.Get())
        t->text = DisplayText();
    if (UIText* p = placeholder.Get())
        p->enabled = text_.empty();
}

void InputField::SetTextWithoutNotify(std::string text)
{
    if (characterLimit > 0)
        while (CodePoints(text) > static_cast<size_t>(characterLimit))
            text.erase(PreviousBoundary(text, text.size()));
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
            = static_cast<size_t>(characterLimit) - std::min(CodePoints(text_), static_cast<size_t>(characterLimit));
        size_t end = 0, count = 0;
        while (end < add.size() && count < room) {
            end = NextBoundary(add, end);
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

void InputField::Update()
{
    if (!focused_)
        return;
    if (EventSystem::Selected() != this) {
        OnDeselect();
        return;
    }
    bool control = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl)
        || Input::GetKey(KeyCode::LeftMeta) || Input::GetKey(KeyCode::RightMeta);
    if (!Input::TextTyped().empty() && !control)
        Insert(Input::TextTyped());
    if (control && Input::GetKeyDown(KeyCode::V))
        Insert(Clipboard::GetText());
    if (Input::GetKeyDown(KeyCode::Backspace) && caret_ > 0) {
        size_t from = PreviousBoundary(text_, caret_);
        text_.erase(from, caret_ - from);
        caret_ = from;
        Changed();
    }
    if (Input::GetKeyDown(KeyCode::Delete) && caret_ < text_.size()) {
        text_.erase(caret_, NextBoundary(text_, caret_) - caret_);
        Changed();
    }
    if (Input::GetKeyDown(KeyCode::LeftArrow))
        caret_ = PreviousBoundary(text_, caret_);
    if (Input::GetKeyDown(KeyCode::RightArrow))
        caret_ = NextBoundary(text_, caret_);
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
    if (!t || !t->HasObject() || !r || !t->Object().HasRect())
        return;
    Rect& rect = t->Object().GetRect();
    if (!scrollBaseKnown_) {
        scrollBase_ = rect.anchoredPosition.x;
        scrollBaseKnown_ = true;
    }
    float scroll = 0;
    if (focused_ && AnchorFraction(t->alignment).x == 0) {
        if (text_ == scrolledText_ && caret_ == scrolledCaret_)
            return;
        scrolledText_ = text_;
        scrolledCaret_ = caret_;
        float s = UiGeometry::ScaleOf(Object());
        std::string shown = DisplayText();
        size_t at
            = contentType == ContentType::Password ? CodePoints(std::string_view(text_).substr(0, caret_)) : caret_;
        float caret
            = r->Measure({ std::string_view(shown).substr(0, at), t->font, t->fontSize * s, 0, TextJustify::Left }).x
            / s;
        float width = UiGeometry::CanvasRectOf(t->Object()).width;
        scroll = scroll_;
        if (caret - scroll > width - 2)
            scroll = caret - width + 2;
        if (caret - scroll < 0)
            scroll = caret;
        scroll = std::max(0.0f, scroll);
    } else {
        scrolledText_.clear();
        scrolledCaret_ = std::string::npos;
    }
    scroll_ = scroll;
    rect.anchoredPosition.x = scrollBase_ - scroll;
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
        || pixelSize != m.pixelSize || r != m.rasterizer) {
        std::string shown = DisplayText();
        size_t at
            = contentType == ContentType::Password ? CodePoints(std::string_view(text_).substr(0, caret_)) : caret_;
        m.caretX = r->Measure({ std::string_view(shown).substr(0, at), t->font, pixelSize, 0, TextJustify::Left }).x;
        m.textWidth = shown.empty() ? 0 : r->Measure({ shown, t->font, pixelSize, 0, TextJustify::Left }).x;
        m.lineHeight = r->LineHeight(t->font, pixelSize);
        m.text = text_;
        m.contentType = contentType;
        m.caret = caret_;
        m.font = t->font;
        m.pixelSize = pixelSize;
        m.rasterizer = r;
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
