// Scene-file classes of the renderer side of the engine: cameras, screen
// overlays and the accumulators that sort-adjust nodes link to.
#pragma once

// Registers their create functions with the scene-file stream.
void NiRegisterRenderClasses();
