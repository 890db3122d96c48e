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
// leaves the old or the new file: two flushes, the new file's and its
// folder's. False when any step failed. Every function here refuses names
// under a read-only prefix (the data set).
bool VoskReplaceFileWithTemp(const char* tempName, const char* fileName);
// The same, the existing file first renamed to previousName (replacing an
// older one there), so the file before this one stays readable; still two
// flushes. When the new file cannot be put in place the old one goes back.
bool VoskReplaceFileKeepingPrevious(const char* tempName, const char* fileName, const char* previousName);
// Moves an existing file to newName in its own folder; false, with nothing
// changed, when newName exists or the move fails.
bool VoskMoveFileAside(const char* name, const char* newName);
// Removes the file when it exists; true when it was removed.
bool VoskRemoveFile(const char* name);
// Adds the owner's write permission to an existing file; false when there is
// no such file or the permission could not be changed.
bool VoskMakeFileWritable(const char* name);
