// The renderer's test environment (GL context, off-screen target, read-back),
// shared with the graphics tests.
#include "../graphics/GraphicsTestEnv.cpp"
