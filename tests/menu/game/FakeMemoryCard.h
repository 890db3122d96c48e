// A memory card whose answers the test sets: present or not, formatted,
// exchanged, replaced, full, failing saves or loads, and finishing its
// operations later; saves live in memory by name. With a reply source the
// answers come from it while it gives bytes (the fuzz target's random card),
// the set ones once it gives none.
#pragma once

#include "gamedata/MemoryCard.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace menugame_test {

class FakeMemoryCard : public CVoskMemoryCard {
public:
    bool present = true;
    bool formatted = true;
    bool unchanged = true;
    bool exists = true;
    bool formatSucceeds = true;
    bool saveSucceeds = true;
    // Frames (queries of IsOperationComplete) before an operation completes.
    int busyQueries = 0;
    // WasReplaced answers true this many times.
    int replacedReports = 0;
    std::uint32_t freeSpace = 0x7FFFFFFFu;
    // The error of a load without a stored save (-8 none, -9 damaged).
    std::int32_t loadError = ERROR_NOT_FOUND;
    // The most a save buffer takes (a saved game larger than that cannot be
    // written), and the size the card reports for a buffer (-1: its own).
    std::uint32_t bufferLimit = 65535;
    std::int64_t reportedSize = -1;
    std::map<std::string, std::vector<std::uint8_t>> saves;
    int saveCalls = 0;
    int loadCalls = 0;
    int formatCalls = 0;
    // A byte per query, or -1 for the set answer.
    std::function<int()> reply;

    bool IsUnchanged() override { return Answer(unchanged); }
    CVoskSaveGame* CreateSaveGame() override { return new LimitedSave(bufferLimit); }
    bool GetSaveGameSize(const CVoskSaveGame& save, std::uint32_t& size) override
    {
        size = reportedSize >= 0 ? static_cast<std::uint32_t>(reportedSize) : save.GetSize();
        return true;
    }
    bool Exists(const char*, std::uint32_t, std::uint32_t) override
    {
        const bool answer = Answer(exists);
        m_iLastError = answer ? ERROR_NONE : Error(ERROR_NOT_FOUND);
        return answer;
    }
    bool Save(const CVoskSaveGame& save, const char* name, std::uint32_t, std::uint32_t) override
    {
        ++saveCalls;
        if (!Answer(saveSucceeds)) {
            m_iLastError = ERROR_SAVE_FAILED;
            return false;
        }
        saves[name] = std::vector<std::uint8_t>(save.GetData(), save.GetData() + save.GetSize());
        m_iLastError = ERROR_NONE;
        m_iBusy = busyQueries;
        return true;
    }
    CVoskSaveGame* Load(const char* name, std::uint32_t, std::uint32_t) override
    {
        ++loadCalls;
        auto found = saves.find(name);
        if (found == saves.end() || Next() % 4 == 0) {
            m_iLastError = Error(loadError);
            return nullptr;
        }
        m_iLastError = ERROR_NONE;
        m_iBusy = busyQueries;
        return new CVoskMemoryCardPC::CSaveGamePC(std::vector<std::uint8_t>(found->second));
    }
    bool Delete(const char* name, std::uint32_t, std::uint32_t) override { return saves.erase(name) > 0; }
    bool IsOperationComplete() override
    {
        if (const int r = Next(); r >= 0)
            return r % 2 != 0;
        return m_iBusy <= 0 || --m_iBusy <= 0;
    }
    bool IsPresent() override
    {
        m_iLastError = ERROR_NONE;
        return Answer(present);
    }
    std::uint32_t GetFreeSpace() override
    {
        m_iLastError = Error(ERROR_NONE);
        const int r = Next();
        return r >= 0 ? static_cast<std::uint32_t>(r) * 64u : freeSpace;
    }
    bool IsFormatted() override { return Answer(formatted); }
    bool Format() override
    {
        ++formatCalls;
        const bool done = Answer(formatSucceeds);
        if (done)
            formatted = true;
        m_iBusy = busyQueries;
        return done;
    }
    bool IsBusy() override { return false; }
    bool WasReplaced() override
    {
        if (const int r = Next(); r >= 0)
            return r % 16 == 0;
        if (replacedReports <= 0)
            return false;
        --replacedReports;
        return true;
    }

private:
    class LimitedSave : public CVoskMemoryCardPC::CSaveGamePC {
    public:
        explicit LimitedSave(std::uint32_t limit) : m_uiLimit(limit) {}
        bool Write(const void* bytes, std::uint32_t count) override
        {
            return count <= m_uiLimit - GetSize() && CSaveGamePC::Write(bytes, count);
        }

    private:
        std::uint32_t m_uiLimit;
    };

    // The set answer, or a random one (mostly the set one, so that runs go
    // somewhere).
    int Next() { return reply ? reply() : -1; }
    bool Answer(bool set)
    {
        const int r = Next();
        return r < 192 ? set : (r & 1) != 0;
    }
    std::int32_t Error(std::int32_t set)
    {
        static constexpr std::int32_t kErrors[] = {ERROR_NONE, ERROR_NOT_FOUND, ERROR_DAMAGED,
                                                   ERROR_SAVE_FAILED};
        const int r = Next();
        return r < 0 ? set : kErrors[r % 4];
    }

    int m_iBusy = 0;
};

} // namespace menugame_test
