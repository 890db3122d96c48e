// Start-up registration of the animation classes: the key-operation rows and
// the scene-file create functions of the key data, text keys and controllers.
#pragma once

// Safe to call more than once; the engine's class registration calls it.
void NiRegisterAnimationClasses();
