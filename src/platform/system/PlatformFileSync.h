// Flushing files and folders to the storage device, for saves that must leave
// either the old or the new file after a power cut. Tests install a fake to see
// the order of the flushes or to make them fail.
#pragma once

// Flushes the file or folder at a real path; false when it cannot be opened
// or the device reports an error.
bool PlatformSyncPath(const char* path);

// Replaces the real flush (null puts it back).
using PlatformSyncFunction = bool (*)(const char* path);
void PlatformSetSyncFunction(PlatformSyncFunction function);
