// Folder layer under the virtual file system: opens real files by the names the
// data uses ("\" separators, any letter case) on a case-sensitive file system,
// resolving each missing path component case-insensitively.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Joins root and rel (both may use '\' or '/'), converting '\' to '/'. The root is
// taken as it is; when the path as spelled is missing, each component of rel is
// matched case-insensitively against the folder's cached listing (the exact
// name wins; among several case variants the byte-wise smallest that leads to
// a match). Links that lead out of a non-empty root are not followed there.
// With forCreate set, a last component that matches nothing keeps its own
// spelling (a new file); otherwise it must exist. Returns false when a
// component cannot be resolved. Resolved names are remembered: the next open
// of the same spelling goes straight to the file found before, while it is
// there and no change to a searched folder has been seen since.
bool VoskFolderResolve(std::string_view root, std::string_view rel, bool forCreate, std::string& out);

// Opens root + rel with the platform's open flags (PlatformOpenFlags) and the
// given permission for new files. A file that PlatformOpenCreate creates reuses
// an existing case variant of its name. Folders and other non-regular files
// (named pipes, devices) are refused without waiting on them and named once
// on the terminal. Returns the file descriptor or -1. size, when given,
// receives the file's size as the open found it.
int VoskFolderOpen(std::string_view root, std::string_view rel, int flags, int perm = 0666,
                   std::int64_t* size = nullptr);

// True when root + rel names an existing regular file; its real path goes to
// resolved when given. Anything else there is named once, as by the open.
bool VoskFolderFileExists(std::string_view root, std::string_view rel, std::string* resolved = nullptr);
// True when root + rel names anything at all (a file, a folder, ...).
bool VoskFolderEntryExists(std::string_view root, std::string_view rel);

// Forgets the cached folder listings (tests that rebuild folders use it; the cache
// also notices changed folders by itself).
void VoskFolderClearCache();
