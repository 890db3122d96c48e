// Replacing a file safely: a save writes a temporary file beside it and puts
// it in place by renaming, so a failed or cut-short save leaves the old file as
// it was. Names are the game's (plain names lie under "file:").
#pragma once

#include <string>

// The temporary name a save of the file writes first: "name.ext" becomes
// "name.~ext" (the extension kept within 15 characters), a name without an
// extension gets ".~" appended.
std::string VoskMakeTempFileName(const char* fileName);

// The real path of an existing file in the first folder location that holds
// it; false when none does.
bool VoskResolveExistingFile(const char* name, std::string& real);
// Renames the written temporary file over the file (an existing copy in the
// same folder under another letter case is the one replaced). The new bytes
// reach the device before the rename and the rename after it, so a power cut
// leaves the old or the new file. False when any step failed.
bool VoskReplaceFileWithTemp(const char* tempName, const char* fileName);
// Removes the file when it exists; true when it was removed.
bool VoskRemoveFile(const char* name);
// Adds the owner's write permission to an existing file; false when there is
// no such file or the permission could not be changed.
bool VoskMakeFileWritable(const char* name);
