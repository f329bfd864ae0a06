/* The floor for a still screen: the smallest SDL program that clears and presents a frame 30
 * times a second, in a window or (with "headless") into an off-screen surface. */
#include <SDL.h>
#include <string.h>

int main(int argc, char** argv)
{
    int headless = argc > 1 && strcmp(argv[1], "headless") == 0;
    int w = argc > 3 ? SDL_atoi(argv[2]) : 540, h = argc > 3 ? SDL_atoi(argv[3]) : 960;
    SDL_Init(headless ? 0 : SDL_INIT_VIDEO);
    SDL_Window* window = headless ? NULL : SDL_CreateWindow("baseline", 0, 0, w, h, 0);
    SDL_Surface* surface = headless ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : NULL;
    SDL_Renderer* r = headless ? SDL_CreateSoftwareRenderer(surface) : SDL_CreateRenderer(window, -1, 0);
    for (SDL_Event e;;) {
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT)
                return 0;
        SDL_SetRenderDrawColor(r, 16, 20, 28, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        SDL_Delay(33);
    }
}
