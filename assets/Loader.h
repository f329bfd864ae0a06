#pragma once

#include "assets/Asset.h"
#include "engine/loop/Routine.h"
#include "engine/scene/Handle.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace norvash {

class LoadingScreen;

// The asset loader and its one cache, shared by the whole client. Users start Load(name) from
// their own frame routine, wait for it to end and then take the object with Get(name):
//
//   co_await Loader::Load(name);
//   std::shared_ptr<Texture> picture = Loader::Get(name).GetTexture();
//
// Names ending in ".png" or ".jpg" give pictures, ".spr" sprite sheets, ".ogg" or ".mp3"
// sounds, compared case-sensitively. Each name is downloaded at most once per cache lifetime:
// an entry holding nothing marks a name being loaded (or whose loading failed), and a second
// load of it only watches that entry.
class Loader {
public:
    // Name to object; an empty Asset while loading, or after loading failed.
    static inline std::map<std::string, Asset, std::less<>> cache;
    // The loading screen whose countdown Get restarts (set with the scene by the main
    // controller); none is fine.
    static inline Handle<LoadingScreen> loadingScreen;

    // Loads name into the cache; awaited from a frame routine.
    static Routine Load(std::string name);
    // The cached object; restarts the loading screen's countdown at 2 seconds.
    static Asset Get(std::string_view name);
    // Removes every entry whose name starts with prefix.
    static void Clear(std::string_view prefix);
    static void Clear();

    // The address assets are fetched from: "http://" + the asset host + "/norvash/" unless
    // replaced (the command line may).
    static void SetBaseUrl(std::string url) { baseUrl = std::move(url); }
    static const std::string& BaseUrl() { return baseUrl; }
    // The name itself when it starts with "http", else the base URL followed by the name; the
    // bytes that cannot stand in a URL (control bytes, the space, non-ASCII bytes and
    // "<>\^`{|}) are percent-encoded, and only those.
    static std::string UrlOf(std::string_view name);

    static constexpr int kAttempts = 3;
    static constexpr double kRetryWait = 0.5;
    static constexpr double kPollWait = 0.1;

private:
    static std::string DefaultBaseUrl();
    static inline std::string baseUrl = DefaultBaseUrl();
};

} // namespace norvash
