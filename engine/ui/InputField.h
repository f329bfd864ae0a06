#pragma once

#include "engine/core/Color.h"
#include "engine/scene/Action.h"
#include "engine/scene/Handle.h"
#include "engine/ui/FocusHandler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiTypes.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvash {

class TextRasterizer;
class UIText;
void RegisterUiComponents();

// A one-line text box. A press over it (or ActivateInputField from code) gives it keyboard
// focus and starts the platform's text input (the phone's keyboard); typed text goes in at the
// caret; Backspace, Delete, Left, Right, Home and End edit and move; Ctrl+V pastes; Return
// ends editing, as does a press elsewhere. Tab ends editing and moves the focus to the next live
// input field in reading order (rows from the top, each from the left), Shift+Tab to the
// previous one, round the ends. It shows its text on textComponent, masked for
// passwords, and the placeholder text while the text is empty. onValueChanged runs whenever
// the text changes, onEndEdit when editing ends. It draws the caret itself.
class InputField : public Graphic, public FocusHandler, public PointerHandler {
public:
    enum class ContentType { Standard, Password };

    InputField() { raycastTarget = false; }

    Handle<UIText> textComponent;
    Handle<UIText> placeholder;
    ContentType contentType = ContentType::Standard;
    // 0: no limit; otherwise the most characters (code points) the field takes.
    int characterLimit = 0;
    Color caretColor = Color::Black();
    Action onValueChanged;
    Action onEndEdit;

    const std::string& Text() const { return text_; }
    // Sets the text (the caret goes to its end) and raises onValueChanged if it changed.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    void SetContentType(ContentType type);

    // Selects the field and starts editing, as a press over it would.
    void ActivateInputField();
    // Ends editing (raising onEndEdit) and gives up the focus.
    void DeactivateInputField();
    bool IsFocused() const { return focused_; }

    // Whether any live input field (its object active, the field enabled) has keyboard focus.
    static bool IsAnyFocused();
    // The live input field after (step 1) or before (step -1) from in reading order, wrapping
    // round; null when from is the only one.
    static InputField* Neighbour(const InputField& from, int step);

    // The text as shown: the text, or one '*' per character for passwords.
    std::string DisplayText() const;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnSelect() override;
    void OnDeselect() override;
    void DrawGraphic(UiPainter& painter, const RectF& pixels, float scaleFactor) override;

private:
    friend void RegisterUiComponents();
    void Insert(std::string_view typed);
    void Changed();
    void RefreshShown();
    // Keeps the text inside the field: textComponent shows the part of the text that fits the
    // field's width, from its start when the field is not edited and, while it is, the part
    // around the caret, sliding as the caret moves past either end.
    void UpdateScroll();

    // Moves the focus on Tab or Shift+Tab; true when it moved.
    bool TabFocus();

    // Every input field that exists, for the Tab order.
    static inline std::vector<InputField*> all_;
    // The frame in which Tab last moved the focus: the field it went to sees the same key down
    // in the same frame and must not move it again.
    static inline long tabbedFrame_ = -1;

    std::string text_;
    size_t caret_ = 0;
    bool focused_ = false;
    // The caret's measures in pixels, kept until the text, the caret, the font or its size
    // change, so that a steady caret measures nothing.
    struct CaretMeasure {
        std::string text;
        ContentType contentType = ContentType::Standard;
        size_t caret = std::string::npos;
        std::string font;
        float pixelSize = 0;
        const TextRasterizer* rasterizer = nullptr;
        float caretX = 0;
        float textWidth = 0;
        float lineHeight = 0;
        size_t start = 0;
    };
    CaretMeasure caretMeasure_;
    // The part of the shown text that textComponent holds, and what it was worked out from.
    struct Window {
        std::string text;
        ContentType contentType = ContentType::Standard;
        std::string shown;
        size_t caret = std::string::npos;
        bool focused = false;
        float width = -1;
        std::string font;
        float fontSize = 0;
        const TextRasterizer* rasterizer = nullptr;
        // The first byte of the shown text that textComponent holds, and what it holds.
        size_t start = 0;
        std::string drawn;
    };
    Window window_;
    std::vector<size_t> boundaries_;
};

template <> struct EnumNames<InputField::ContentType> {
    static constexpr std::array values { std::pair { std::string_view("Standard"), InputField::ContentType::Standard },
        std::pair { std::string_view("Password"), InputField::ContentType::Password } };
};

} // namespace norvash
