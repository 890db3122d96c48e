// Parses of ini texts shared while a load runs. A level's load reads each
// scene node's settings text in several passes (making its objects, hiding
// the geometry that only shapes their bodies, the shadow skin, the chunks),
// and many nodes carry the same text: while a scope is open on a thread, each
// distinct text is parsed once there and every reader of it shares the parse.
// Shared parses are for reading: a reader that adds keys or changes values
// parses a text of its own. Without an open scope every call parses anew.
#pragma once

#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"

// A reading hold on a parsed text that other readers may share.
class CVoskSharedIni {
public:
    CVoskSharedIni() = default;

    const CVoskIniFile* Get() const { return m_spIni.Get(); }
    const CVoskIniFile* operator->() const { return m_spIni.Get(); }
    const CVoskIniFile& operator*() const { return *m_spIni; }
    bool IsValid() const { return m_spIni.IsValid(); }

private:
    friend class CVoskIniTextCache;
    explicit CVoskSharedIni(CVoskIniFile* ini) : m_spIni(ini) {}

    CVoskRCPtr<CVoskIniFile> m_spIni;
};

class CVoskIniTextCache {
public:
    // Keeps the calling thread's parses from the first scope opened to the
    // end of the last one (scopes nest); opened and closed on one thread.
    class CScope {
    public:
        CScope();
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;
    };

    // The text parsed (as a VoskString keeps it: its first kMaxLength
    // characters) into a file named "", shared with every other reader of
    // the same text while a scope is open.
    static CVoskSharedIni Parse(const char* text);
    // How many distinct texts the open scope holds (0 without one).
    static std::uint32_t GetHeldCount();
};
