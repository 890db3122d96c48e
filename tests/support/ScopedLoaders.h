// Test classes known to the scene-file stream for a fixture's life: each
// name's earlier loader (none, for a test's own class) comes back when it
// goes, so a later test in the same program that loads or walks every
// registered class does not meet them. The stream keeps a name once it has
// seen it; one handed back without a loader loads as an unknown class.
#pragma once

#include "engine/core/NiStream.h"

#include <utility>
#include <vector>

class ScopedLoaders {
public:
    ScopedLoaders() = default;
    ~ScopedLoaders()
    {
        for (auto it = m_akSaved.rbegin(); it != m_akSaved.rend(); ++it)
            NiStream::RegisterLoader(it->first, it->second);
    }
    ScopedLoaders(const ScopedLoaders&) = delete;
    ScopedLoaders& operator=(const ScopedLoaders&) = delete;

    void Register(const char* className, NiStream::CreateFunction create)
    {
        m_akSaved.emplace_back(className, NiStream::FindLoader(className));
        NiStream::RegisterLoader(className, create);
    }

private:
    std::vector<std::pair<const char*, NiStream::CreateFunction>> m_akSaved;
};
