// Helpers of the heap and log tests: an allocator over a heap of its own, and a
// fixture whose death-test children write their logs into the parent's folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/VoskAllocator.h"
#include "foundation/VoskHeap.h"
#include "support/TempDirFixture.h"

// An allocator over a heap of its own: always the real heap, also in builds
// that route the default heap to the C runtime.
class OwnHeap {
public:
    explicit OwnHeap(std::uint32_t maxTotal = 0, std::uint32_t reserve = 0, std::uint32_t growth = 256 * 1024)
        : m_handle(new VoskMem::CHeapHandle(maxTotal, reserve, growth, VoskMem::CHeapHandle::Backend::Heap)),
          m_allocator(m_handle, true)
    {
    }
    VoskMem::CAllocator* Allocator() { return &m_allocator; }
    VoskMem::CHeapHandle* Handle() { return m_handle; }
    VoskHeap* Heap() { return m_handle->Heap(); }

    // Consistency check; the reason is empty when the heap is sound.
    std::string Check(VoskHeapStats* stats = nullptr)
    {
        char why[160] = "";
        return Heap()->Verify(stats, why, sizeof(why)) ? std::string() : std::string(why);
    }

private:
    VoskMem::CHeapHandle* m_handle;
    VoskMem::CAllocator m_allocator;
};

// Each test in its own folder; a death-test child (a fresh run of the program)
// moves into its parent's folder so the parent can read the logs it wrote.
class LogDirTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (const char* parent = std::getenv(kVar)) {
            std::filesystem::path mine = Dir();
            std::filesystem::current_path(parent);
            std::filesystem::remove(mine);
        } else {
            ::setenv(kVar, Dir().c_str(), 1);
        }
    }
    void TearDown() override
    {
        ::unsetenv(kVar);
        TempDirTest::TearDown();
    }

private:
    static constexpr const char* kVar = "KORVU_TEST_LOG_DIR";
};
