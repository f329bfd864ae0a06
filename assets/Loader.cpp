#include "assets/Loader.h"

#include "assets/LoadingScreen.h"
#include "assets/SpriteData.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/http/HttpClient.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureResources.h"
#include "engine/scene/Resources.h"

#ifndef NORVASH_ASSET_HOST
#define NORVASH_ASSET_HOST "127.0.0.1:20280"
#endif

namespace norvash {

namespace {

void LogLoaded(const std::string& name, int code)
{
    if (Log::IsEnabled())
        Log::Info("Loader loaded " + name + " " + std::to_string(code));
}

void LogError(std::string_view prefix, std::string_view name)
{
    if (Log::IsEnabled())
        Log::Error(std::string(prefix) + std::string(name));
}

std::shared_ptr<Texture> UnknownTexture()
{
    auto unknown = TextureResources::Load("Unknown");
    if (!unknown)
        LogError("Missing built-in texture ", "Unknown");
    return unknown;
}

// Decoded once for the sheet settings it was made with (the scale sets its pixels per unit),
// rather than read and decoded on the frame thread for every missing sheet.
std::shared_ptr<SpriteData> UnknownSheet()
{
    static std::shared_ptr<SpriteData> sheet;
    static SpriteData::Settings madeWith;
    SpriteData::Settings now = SpriteData::Settings::Current();
    if (sheet && madeWith.antialiasing == now.antialiasing && madeWith.scale == now.scale)
        return sheet;
    sheet.reset();
    auto bytes = Resources::ReadBytes("Unknown");
    if (!bytes) {
        LogError("Missing built-in sheet ", "Unknown");
        return nullptr;
    }
    try {
        sheet = std::make_shared<SpriteData>(*bytes, now);
        madeWith = now;
    } catch (const std::exception& e) {
        LogError("Built-in sheet does not decode: ", e.what());
    }
    return sheet;
}

} // namespace

std::string Loader::DefaultBaseUrl()
{
    return std::string("http://") + NORVASH_ASSET_HOST + "/norvash/";
}

namespace {

// Bytes that can never stand in a URL: control bytes, the space, bytes above ASCII and the
// few printable ones that RFC 3986 leaves out. Every other byte, "%" and the reserved ones
// included, is kept, so a name that makes a valid URL as it is keeps making the same URL.
bool NeedsEscape(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7F)
        return true;
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

void AppendEscaped(std::string& url, std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            url += '%';
            url += digits[c >> 4];
            url += digits[c & 0x0F];
        } else {
            url += ch;
        }
    }
}

} // namespace

std::string Loader::UrlOf(std::string_view name)
{
    std::string url;
    if (!name.starts_with("http"))
        url = baseUrl;
    url.reserve(url.size() + name.size());
    AppendEscaped(url, name);
    return url;
}

Routine Loader::Load(std::string name)
{
    if (name.empty())
        co_return;

    if (cache.contains(name)) {
        // Loaded, being loaded or failed: only watch the entry until it holds an object or a
        // clear removes it.
        co_await WaitSeconds(kPollWait);
        for (;;) {
            auto it = cache.find(name);
            if (it == cache.end() || it->second)
                co_return;
            co_await WaitSeconds(kPollWait);
        }
    }

    cache[name] = Asset();
    // A load stopped before its end (its routine's component went, say with a scene reload)
    // removes the entry it made, so that the next load of the name starts afresh instead of
    // watching an entry that nothing will ever fill.
    struct Unfinished {
        std::string name;
        bool finished = false;
        ~Unfinished()
        {
            if (!finished)
                if (auto it = cache.find(name); it != cache.end() && !it->second)
                    cache.erase(it);
        }
    } unfinished { name };
    std::string url = UrlOf(name);
    HttpClient& http = HttpClient::Instance();

    if (name.ends_with(".ogg") || name.ends_with(".mp3")) {
        HttpRequest request = http.GetAudio(url);
        // Polled here rather than awaited through request.Wait(): a nested routine would
        // resume this one a frame after the request completes.
        while (!request.Done())
            co_await NextFrame();
        cache[name] = Asset(request.GetAudioClip());
        unfinished.finished = true;
        co_return;
    }

    bool picture = name.ends_with(".png") || name.ends_with(".jpg");
    bool sheet = name.ends_with(".spr");
    if (!picture && !sheet) {
        LogError("Wrong load ", name);
        unfinished.finished = true;
        co_return;
    }

    for (int attempt = 0; attempt < kAttempts;) {
        if (picture) {
            HttpRequest request = http.GetTexture(url);
            while (!request.Done())
                co_await NextFrame();
            LogLoaded(name, request.Code());
            if (request.Code() == 200) {
                if (!request.GetTexture())
                    LogError("Image does not decode ", name);
                cache[name] = Asset(request.GetTexture());
                unfinished.finished = true;
                co_return;
            }
            if (request.Code() == 404) {
                cache[name] = Asset(UnknownTexture());
                LogError("Not found image ", name);
                unfinished.finished = true;
                co_return;
            }
        } else {
            // The sheet is decoded on a worker with the settings in force when its bytes
            // arrive (an init message may change them while the download is in flight); they
            // are read on the frame thread, at the response's arrival.
            HttpRequest request = http.GetDecodedOnArrival(url, [] {
                SpriteData::Settings settings = SpriteData::Settings::Current();
                return HttpRequest::Decoder(
                    [settings](int code, std::span<const uint8_t> body) -> std::shared_ptr<void> {
                        if (code != 200)
                            return nullptr;
                        return std::make_shared<SpriteData>(body, settings);
                    });
            });
            while (!request.Done())
                co_await NextFrame();
            LogLoaded(name, request.Code());
            if (request.Code() == 200) {
                if (!request.DecodeError().empty()) {
                    // The entry stays empty, as after a failed download.
                    LogError("Sprite sheet does not decode " + name + ": ", request.DecodeError());
                    unfinished.finished = true;
                    co_return;
                }
                cache[name] = Asset(request.Decoded<SpriteData>());
                unfinished.finished = true;
                co_return;
            }
            if (request.Code() == 404) {
                cache[name] = Asset(UnknownSheet());
                LogError("Not found sprite ", name);
                unfinished.finished = true;
                co_return;
            }
        }
        co_await WaitSeconds(kRetryWait);
        ++attempt;
    }
    unfinished.finished = true;
}

Asset Loader::Get(std::string_view name)
{
    if (LoadingScreen* screen = loadingScreen.Get())
        screen->hide = 2;
    auto it = cache.find(name);
    if (it != cache.end() && it->second)
        return it->second;
    LogError("Loader.Get null ", name);
    return {};
}

void Loader::Clear(std::string_view prefix)
{
    std::vector<std::string> names;
    for (const auto& [name, asset] : cache)
        if (name.starts_with(prefix))
            names.push_back(name);
    for (const auto& name : names) {
        cache.erase(name);
        if (Log::IsEnabled())
            Log::Info("Clear " + name);
    }
}

void Loader::Clear()
{
    cache.clear();
}

} // namespace norvash
