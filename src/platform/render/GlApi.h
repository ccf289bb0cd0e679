#pragma once
// The GL entry points the renderer calls: OpenGL 3.3 core through libepoxy on the desktop, OpenGL
// ES 3.0 (WebGL 2) as Emscripten provides it on the web. Only the renderer's .cpp files include it.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
