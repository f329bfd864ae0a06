#include "engine/services/DeviceInfo.h"

#include "engine/core/Log.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/DataFolder.h"
#include "engine/services/DevicePlatform.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>

namespace norvash {

namespace {

bool IsDeviceId(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// A random (version 4) UUID in its usual text form.
std::string NewDeviceId()
{
    std::random_device random;
    unsigned char bytes[16];
    for (size_t i = 0; i < sizeof bytes; i += 4) {
        unsigned value = random();
        for (size_t j = 0; j < 4; ++j)
            bytes[i + j] = static_cast<unsigned char>(value >> (8 * j));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < sizeof bytes; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

} // namespace

std::string DeviceInfo::LanguageOfLocale(std::string_view locale)
{
    size_t end = locale.find_first_of("_-.@");
    std::string_view language = locale.substr(0, end);
    if (language == "C" || language == "POSIX")
        return "";
    std::string code;
    for (char c : language) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return "";
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
}

std::string DeviceInfo::SystemLanguage()
{
    // The variables in the order in which they decide the language of messages: the first
    // entry of the list in LANGUAGE, then LC_ALL, LC_MESSAGES and LANG. The first one set
    // decides, also when it names no language ("C"). The platform's own list (which on the
    // desktop reads LANG before LANGUAGE and ignores the others) counts only when none is set,
    // as on a phone.
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view first(list);
        first = first.substr(0, first.find(':'));
        if (!first.empty())
            return LanguageOfLocale(first);
    }
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(name);
        if (value && *value)
            return LanguageOfLocale(value);
    }
    if (platform_) {
        for (const std::string& language : platform_->PreferredLanguages()) {
            std::string code = LanguageOfLocale(language);
            if (!code.empty())
                return code;
        }
    }
    return "";
}

std::string DeviceInfo::AppVersion()
{
    return NORVASH_VERSION;
}

std::string DeviceInfo::DeviceId()
{
    if (deviceId_)
        return *deviceId_;
    std::filesystem::path file = DataFolder::Path() / "device-id";
    std::string text;
    if (std::ifstream in(file); in)
        std::getline(in, text);
    if (!IsDeviceId(text)) {
        text = NewDeviceId();
        // An identifier that cannot be kept still serves for this run.
        if (auto failure = AtomicFile::Write(file, text + "\n"))
            Log::Error("Device id not saved: " + *failure);
    }
    deviceId_ = text;
    return text;
}

void DeviceInfo::SetOrientation(ScreenOrientation orientation)
{
    orientation_ = orientation;
    if (platform_)
        platform_->ApplyOrientation(orientation);
}

} // namespace norvash
