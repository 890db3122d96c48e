// The start-up benchmark's peer: a bare SDL2 and OpenGL program, linked with
// nothing of the project's, that opens a window, clears and presents it, says
// so on its error stream and goes on presenting until it is stopped. With a
// fourth argument "textured" each frame also draws one textured, vertex-lit
// triangle: the least a program that draws anything asks of a GL driver that
// compiles its pipeline states (the resident-memory profile's second peer).
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A 64 x 64 checker texture, bound to unit 0 with the fixed-function
// pipeline's texturing and one directional light on.
void SetUpTexturedTriangle()
{
    static unsigned texels[64 * 64];
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            texels[y * 64 + x] = ((x ^ y) & 8) ? 0xFFFFFFFFu : 0xFF4080C0u;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
}

void DrawTexturedTriangle()
{
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 0);
    glVertex3f(-0.8f, -0.8f, 0);
    glTexCoord2f(1, 0);
    glVertex3f(0.8f, -0.8f, 0);
    glTexCoord2f(0.5f, 1);
    glVertex3f(0, 0.8f, 0);
    glEnd();
}

} // namespace

int main(int argc, char** argv)
{
    const int width = argc > 2 ? std::atoi(argv[1]) : 640;
    const int height = argc > 2 ? std::atoi(argv[2]) : 480;
    const char* marker = argc > 3 ? argv[3] : "first frame presented";
    const bool textured = argc > 4 && std::strcmp(argv[4], "textured") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                          height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context)
        return 1;
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    if (textured)
        SetUpTexturedTriangle();
    const GLbitfield buffers = textured ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT;
    glClear(buffers);
    if (textured)
        DrawTexturedTriangle();
    SDL_GL_SwapWindow(window);
    std::fprintf(stderr, "minimal: %s\n", marker);
    std::fflush(stderr);
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        glClear(buffers);
        if (textured)
            DrawTexturedTriangle();
        SDL_GL_SwapWindow(window);
        SDL_Delay(16);
    }
}
