#pragma once

namespace norvash {

// The client's one scene, "Main": the world camera, the UI canvas carrying the root GUI node,
// the loading screen over everything, the voice audio source and the Main controller, which
// starts the client when it wakes. A reconnect reloads it by this name.
class ClientScene {
public:
    static constexpr const char* kName = "Main";

    // Registers every component kind of the client and the scene's builder; call once.
    static void Register();
    static void Build();
};

} // namespace norvash
