#include "engine/http/HttpRequest.h"

#include "engine/audio/AudioClip.h"
#include "engine/render/Texture.h"

namespace norvash {

std::shared_ptr<Texture> HttpRequest::GetTexture() const
{
    return Decoded<Texture>();
}

std::shared_ptr<AudioClip> HttpRequest::GetAudioClip() const
{
    return Decoded<AudioClip>();
}

Routine HttpRequest::Wait() const
{
    // The state is held by the routine, so the request may be dropped by its maker meanwhile.
    std::shared_ptr<State> state = state_;
    while (state && !state->done)
        co_await NextFrame();
}

} // namespace norvash
