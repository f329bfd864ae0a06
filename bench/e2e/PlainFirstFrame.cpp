// The baseline of the client's start-up: the simplest program that opens the same off-screen
// software renderer the headless client draws with, clears and presents one frame, and ends.
// With a count of frames as its argument it presents that many at 30 frames a second, the
// baseline of the client's idle cost. It uses SDL directly, as such a program would.
#include <SDL.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 1;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!renderer)
        return 1;
    for (int i = 0; i < frames; ++i) {
        Uint32 start = SDL_GetTicks();
        SDL_SetRenderDrawColor(renderer, 18, 20, 28, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        if (i + 1 < frames && SDL_GetTicks() - start < 33)
            SDL_Delay(33 - (SDL_GetTicks() - start));
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    SDL_Quit();
    return 0;
}
