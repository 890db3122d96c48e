// Preload batches.
#include "app/frame/VoskPreload.h"

#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskVfs.h"

#include <cstdio>
#include <cstring>

namespace {

// Numbered names are scanned while below a limit that starts at 25 and grows
// by 10 with every name found, so gaps of up to 25 numbers are crossed.
constexpr int kFirstLimit = 25;
constexpr int kLimitStep = 10;

// Splits at "," into at most three items.
int SplitItems(const VoskString& value, VoskString items[3])
{
    int count = 0;
    int start = 0;
    const int length = value.GetLength();
    while (count < 3) {
        int end = value.Find(",", start);
        // The third item takes the rest of the text, further commas included: "a,b,c,d" gives "a",
        // "b" and "c,d".
        if (end < 0 || count == 2)
            end = length;
        items[count++] = value.Mid(start, end - start);
        // An empty value still yields one empty item, which RunSection then counts as an error.
        if (end >= length)
            break;
        start = end + 1;
    }
    for (int i = 0; i < count; ++i) {
        items[i].TrimLeft();
        items[i].TrimRight();
    }
    return count;
}

} // namespace

VoskString CVoskPreload::ResolvePath(const VoskString& fileName, const VoskString& folder)
{
    // An empty folder adds no separator, so the name stays relative; the test also keeps the
    // last-character index below from going negative.
    if (folder.IsEmpty())
        return fileName;
    VoskString path = folder;
    const char last = path[path.GetLength() - 1];
    if (last != '/' && last != '\\')
        path += "/";
    path += fileName;
    return path;
}

bool CVoskPreload::IsSafeDataName(const VoskString& name)
{
    // Besides staying below the data roots, a list name picks no prefix.
    const char* text = name.GetChars();
    return VfsIsSafeRelative(text) && !std::strchr(text, ':');
}

// Each entry reads "file, folder, parameter", and a missing or empty folder or parameter falls
// back to the section's default. A rejected entry adds one to errors and the rest still run;
// HandleEntry can raise the same counter.
void CVoskPreload::RunSection(const CVoskIniSection& section, int& errors)
{
    const VoskString destination = section.GetString("Destination", "");
    const VoskString defaultFolder = section.GetString("DefaultFolder", "");
    const VoskString defaultParam = section.GetString("DefaultParam", "");
    int limit = kFirstLimit;
    for (int i = 0; i < limit; ++i) {
        char key[16];
        std::snprintf(key, sizeof(key), "%d", i);
        const CVoskIniEntry* entry = section.FindEntry(key);
        if (!entry)
            continue;
        // Rejected entries extend the scan too. With entries 0 and 30, finding 0 lifts the limit
        // from 25 to 35, so 30 is still reached; without 0 the scan would stop at 25.
        limit += kLimitStep;
        VoskString items[3];
        const int count = SplitItems(entry->GetValue(), items);
        const VoskString& file = items[0];
        const VoskString& folder = count >= 2 && !items[1].IsEmpty() ? items[1] : defaultFolder;
        const VoskString& parameter = count >= 3 && !items[2].IsEmpty() ? items[2] : defaultParam;
        // The names are checked before ResolvePath joins them, and the folder is checked even when
        // it came from DefaultFolder.
        if (file.IsEmpty() || !IsSafeDataName(file) || !IsSafeDataName(folder)) {
            ++errors;
            continue;
        }
        HandleEntry(ResolvePath(file, folder), destination, parameter, errors);
    }
}

// The caller makes a counting call first, then sets the cursor to 0 itself, because counting
// leaves the total in it. With three batches, -1 becomes 3 and returns true; the runs from 0 then
// return true, true and false.
bool CVoskPreload::Load(const char* listPath, int& cursor)
{
    CVoskRCPtr<CVoskIniFile> file;
    CVoskIniFileSystem::OpenRef(file, listPath);
    const bool counting = cursor < 0;
    int present = 0;
    int limit = kFirstLimit;
    for (int i = 0; i < limit; ++i) {
        char name[24];
        std::snprintf(name, sizeof(name), "Batch%d", i);
        // A list that did not open behaves like one without batches: counting gives 0 and false.
        const CVoskIniSection* section = file.IsValid() ? file->FindSection(name) : nullptr;
        if (!section)
            continue;
        limit += kLimitStep;
        // The cursor counts the sections found, not the number in their names: with Batch0 and
        // Batch5, cursor 1 runs Batch5.
        if (!counting && present == cursor) {
            int errors = 0;
            RunSection(*section, errors);
        }
        // The scan goes on after the chosen batch has run, since the return value needs the total.
        ++present;
    }
    if (counting) {
        cursor = present;
        return present > 0;
    }
    ++cursor;
    return cursor < present;
}
