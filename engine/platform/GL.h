#pragma once
// OpenGL 3.3 core entry points. They come straight from the system's GL dispatch library, so
// no loader is needed; every GL call of the engine goes through this header.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
