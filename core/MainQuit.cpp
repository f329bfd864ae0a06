/*
 * Keeps the first failure reason, shows it with a capital first letter if the text object still
 * exists, and starts the quit routine.
 */
#include "core/Main.h"

#include "engine/ui/UIText.h"

#include <cctype>

namespace norvash {

void Main::QuitFor(const std::string& reason)
{
    if (!failure)
        failure = reason;
    if (UIText* text = reasonText.Get()) {
        std::string line = *failure;
        if (!line.empty())
            line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        text->text = line;
    }
    StartRoutine(Quit());
}

} // namespace norvash
