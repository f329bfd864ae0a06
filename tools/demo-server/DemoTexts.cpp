/*
 * Holds the demo's wording in three languages and picks a string by language number and text id.
 * Each language is one fixed-size row whose positions are the numeric values of DemoTexts::Id, so
 * a lookup is two array indexings with no search. DemoSession's T() passes its current lang here,
 * so a changed lang takes effect at the next lookup, while text already sent stays as it was.
 */
#include "tools/demo-server/DemoTexts.h"

#include <array>

namespace norvash::demo {

namespace {

// The row length follows from the last id, so Mentioned has to stay the final enumerator: an id
// placed after it would index past the end of a row.
constexpr size_t kTexts = static_cast<size_t>(DemoTexts::Id::Mentioned) + 1;
using Table = std::array<std::string, kTexts>;

// The order of the rows is the language number: 0 English, 1 Russian, 2 Ukrainian.
const std::array<Table, 3>& Tables()
{
    // Built once, on the first call, and kept until the program ends. A new text needs an entry at
    // the same position in all three rows. Too many entries do not compile, but too few do,
    // leaving empty strings at the end. Adjacent literals without a comma join into one entry, as
    // in the long text about the demo, so a lost comma shifts every later text by one.
    static const std::array<Table, 3> tables { {
        {
            "Hello!",
            "Welcome to Norvash! Pick a name and an avatar, then press Play.",
            "Your name",
            "Password (any)",
            "Play",
            "Please type a name first.",
            "Lobby",
            "Say something",
            "Bet",
            "Menu",
            "Wave",
            "Leave",
            "Hold to wave.",
            "Your bet:",
            "Settings",
            "Normal size",
            "Large size",
            "Norvash demo server. Bet on the die: 4 or more wins. Tap the ground to walk, tap a player to meet them, "
            "hold your avatar for emotes, hold Mic to talk.",
            "Roll in",
            "Mic",
            "Tap to walk.",
            "Emotes",
            "Wave",
            "Dance",
            "Score",
            "Sounds on",
            "Quiet sounds",
            "No sounds",
            "s",
            "Help",
            "Reload",
            "Room 2",
            "Menu leads back.",
            "You were mentioned",
        },
        {
            "Привет!",
            "Добро пожаловать в Норваш! Выберите имя и аватар и нажмите «Играть».",
            "Ваше имя",
            "Пароль (любой)",
            "Играть",
            "Сначала введите имя.",
            "Лобби",
            "Сообщение",
            "Ставка",
            "Меню",
            "Помаши",
            "Выйти",
            "Держите кнопку.",
            "Ваша ставка:",
            "Настройки",
            "Обычный размер",
            "Крупный размер",
            "Демо-сервер Норваш. Ставьте на кубик: 4 и больше выигрывает. Нажмите на землю, чтобы идти, на игрока, "
            "чтобы познакомиться, удерживайте своего героя для эмоций, удерживайте «Голос», чтобы говорить.",
            "Бросок:",
            "Голос",
            "Коснитесь травы.",
            "Эмоции",
            "Помахать",
            "Танцевать",
            "Очки",
            "Звуки включены",
            "Тихие звуки",
            "Без звуков",
            "с",
            "Справка",
            "Обновить",
            "Комната 2",
            "Назад — в меню.",
            "Вас упомянули",
        },
        {
            "Вітаємо!",
            "Ласкаво просимо до Норваша! Оберіть ім'я та аватар і натисніть «Грати».",
            "Ваше ім'я",
            "Пароль (будь-який)",
            "Грати",
            "Спершу введіть ім'я.",
            "Лобі",
            "Повідомлення",
            "Ставка",
            "Меню",
            "Помахай",
            "Вийти",
            "Тримайте кнопку.",
            "Ваша ставка:",
            "Налаштування",
            "Звичайний розмір",
            "Великий розмір",
            "Демо-сервер Норваш. Ставте на кубик: 4 і більше виграє. Торкніться землі, щоб іти, гравця, щоб "
            "познайомитися, утримуйте свого героя для емоцій, утримуйте «Голос», щоб говорити.",
            "Кидок:",
            "Голос",
            "Торкніться трави.",
            "Емоції",
            "Помахати",
            "Танцювати",
            "Очки",
            "Звуки увімкнено",
            "Тихі звуки",
            "Без звуків",
            "с",
            "Довідка",
            "Оновити",
            "Кімната 2",
            "Назад — у меню.",
            "Вас згадали",
        },
    } };
    return tables;
}

} // namespace

// Returns a reference into the static tables, so callers can keep it without copying.
const std::string& DemoTexts::Get(int32_t lang, Id id)
{
    // Any other number, negative ones included, falls back to English: 2 gives row 2, while 7 or
    // -1 gives row 0. The test comes before the cast, since -1 as size_t would be a huge index.
    size_t table = (lang == 1 || lang == 2) ? static_cast<size_t>(lang) : 0;
    // The id is not range-checked, so it must be a real enumerator.
    return Tables()[table][static_cast<size_t>(id)];
}

} // namespace norvash::demo
