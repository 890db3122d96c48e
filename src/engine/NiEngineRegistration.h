// Start-up registration of the engine's streamable classes. Static
// initialisers in a static library may be dropped by the linker, so start-up
// code and tests call this entry point explicitly before reading scene files.
#pragma once

// Registers every engine class with the process-wide registries; safe to call
// more than once.
void NiRegisterEngineClasses();
