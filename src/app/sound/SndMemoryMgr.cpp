/*
 * Shares loaded samples between sources and keeps their total within a fixed byte budget.
 * GetSample looks for a block by file name and otherwise has the derived Load make one, which
 * draws a range through Allocate. When no free range is large enough, MakeRoom stops less
 * important sources, whose release returns ranges to the free list. Initialize must run first,
 * since it creates the free range that all others are cut from.
 */
#include "app/sound/SndMemoryMgr.h"

#include "app/sound/SndSource.h"
#include "app/sound/SndType.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskStringHash.h"

#include <algorithm>
#include <vector>

std::uint32_t SSndSampleBlock::GetTotalSize() const
{
    std::uint32_t total = 0;
    for (const CSndMemoryBlock* r : ranges)
        total += r->m_uiSize;
    return total;
}

// Free is not called here, because a derived override can no longer be reached. A derived class
// that holds sample data has to call FreeAll in its own destructor.
CSndMemoryMgr::~CSndMemoryMgr()
{
    for (SSndSampleBlock* b : m_blocks) {
        for (CSndMemoryBlock* r : b->ranges)
            delete r;
        delete b;
    }
    for (CSndMemoryBlock* r : m_freeRanges)
        delete r;
}

bool CSndMemoryMgr::Initialize(std::int32_t poolSize)
{
    // Negative asks for the default size; 0 is kept as an empty pool.
    if (poolSize < 0)
        poolSize = GetDefaultPoolSize();
    m_iPoolSize = poolSize;
    m_freeRanges.Add(NewRange(static_cast<std::uint32_t>(poolSize)));
    return true;
}

void CSndMemoryMgr::FreeAll()
{
    for (SSndSampleBlock* b : m_blocks) {
        // Users drop their pointers before the block goes, so none is left pointing at deleted
        // memory.
        for (CSndSource* u : b->users)
            u->ClearSample();
        Free(nullptr, b);
        for (CSndMemoryBlock* r : b->ranges)
            delete r;
        delete b;
    }
    m_blocks.RemoveAll(true);
    for (CSndMemoryBlock* r : m_freeRanges)
        delete r;
    m_freeRanges.RemoveAll(true);
}

SSndSampleBlock* CSndMemoryMgr::FindBlock(const VoskString& fileName) const
{
    const std::uint32_t crc = VoskStringHash(fileName.GetChars());
    // The hash rules out most blocks cheaply; the path comparison then settles collisions.
    for (SSndSampleBlock* b : m_blocks)
        if (b->fileCrc == crc && VoskComparePaths(b->fileName.GetChars(), fileName.GetChars()) == 0)
            return b;
    return nullptr;
}

SSndSampleBlock* CSndMemoryMgr::GetSample(CSndSource* source, CSndType* type, bool* loaded)
{
    if (loaded)
        *loaded = false;
    if (!type)
        return nullptr;
    SSndSampleBlock* block = FindBlock(type->GetFileName());
    if (block) {
        // A source is listed once however often it asks, so a single ReleaseSample removes it.
        if (block->users.Find(source) < 0)
            block->users.Add(source);
        if (loaded)
            *loaded = true;
        return block;
    }
    block = Load(type, loaded);
    if (block)
        block->users.Add(source);
    return block;
}

std::uint32_t CSndMemoryMgr::GetLargestFreeRange() const
{
    std::uint32_t largest = 0;
    for (const CSndMemoryBlock* r : m_freeRanges)
        largest = std::max(largest, r->m_uiSize);
    return largest;
}

std::uint32_t CSndMemoryMgr::GetFreeBytes() const
{
    std::uint32_t total = 0;
    for (const CSndMemoryBlock* r : m_freeRanges)
        total += r->m_uiSize;
    return total;
}

CSndMemoryBlock* CSndMemoryMgr::TakeRange(std::uint32_t bytes)
{
    for (std::uint32_t i = 0; i < m_freeRanges.GetSize(); ++i) {
        CSndMemoryBlock* r = m_freeRanges[i];
        if (r->m_uiSize < bytes)
            continue;
        if (r->m_uiSize == bytes) {
            m_freeRanges.RemoveAt(i);
            r->m_pData = nullptr;
            return r;
        }
        // Taking 200 from a free range of 500 leaves 300 there and returns a new range of 200.
        r->m_uiSize -= bytes;
        return NewRange(bytes);
    }
    return nullptr;
}

SSndSampleBlock* CSndMemoryMgr::Allocate(std::uint32_t bytes, CSndType* type)
{
    if (!type || bytes > static_cast<std::uint32_t>(m_iPoolSize))
        return nullptr;
    CSndMemoryBlock* range = TakeRange(bytes);
    if (!range && MakeRoom(bytes, type))
        range = TakeRange(bytes);
    if (!range)
        return nullptr;
    auto* block = new SSndSampleBlock;
    block->ranges.Add(range);
    block->priority = type->m_iPriority;
    block->fileName = type->GetFileName();
    block->fileCrc = VoskStringHash(block->fileName.GetChars());
    m_blocks.Add(block);
    return block;
}

// Same-priority blocks are taken only when idle, lower-priority ones even while playing.
bool CSndMemoryMgr::MakeRoom(std::uint32_t bytes, CSndType* type)
{
    const std::uint32_t own = static_cast<std::uint32_t>(type->m_iPriority);
    struct Candidate {
        std::int32_t key;
        SSndSampleBlock* block;
    };
    std::vector<Candidate> candidates;
    for (SSndSampleBlock* b : m_blocks) {
        b->playing = 0;
        for (CSndSource* u : b->users)
            if (u->IsPlaying()) {
                b->playing = 1;
                break;
            }
        // Priorities compare unsigned: -1 ranks above every other.
        const std::uint32_t p = static_cast<std::uint32_t>(b->priority);
        const bool take = (p == own && !b->playing) || (p < own && !b->ranges.IsEmpty());
        if (!take)
            continue;
        const std::uint32_t size = b->GetTotalSize() / 1024;
        const std::uint32_t sizeKey = size >= 0xFFFFF ? 0 : 0xFFFFF - size;
        // Ascending keys put low priority first, then idle before playing, then larger before
        // smaller. Priority 1, idle, 300 KB gives 0x010FFED3; the same block playing gives
        // 0x011FFED3.
        const std::uint32_t key = (p << 24) | (static_cast<std::uint32_t>(b->playing) << 20) | sizeKey;
        candidates.push_back({static_cast<std::int32_t>(key), b});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
    for (const Candidate& c : candidates) {
        if (GetLargestFreeRange() >= bytes)
            break;
        // Stopping earlier users may already have deleted this block, so the pointer is looked up
        // before it is followed. The user list is copied below because StopAndUnload changes it.
        if (m_blocks.Find(c.block) < 0)
            continue;
        // Each user stops and lets go; the last one frees the block.
        std::vector<CSndSource*> users(c.block->users.begin(), c.block->users.end());
        for (CSndSource* u : users)
            u->StopAndUnload();
    }
    return GetLargestFreeRange() >= bytes;
}

void CSndMemoryMgr::DeleteBlock(CSndType* type, SSndSampleBlock* block)
{
    std::int32_t i = m_blocks.Find(block);
    if (i < 0)
        return;
    m_blocks.RemoveAt(static_cast<std::uint32_t>(i));
    // Free needs the data pointers, so it runs before they are cleared. The ranges then pass to
    // the free list and are not deleted with the block.
    Free(type, block);
    for (CSndMemoryBlock* r : block->ranges) {
        r->m_pData = nullptr;
        m_freeRanges.Add(r);
        AddRangeToPool(r);
    }
    block->ranges.RemoveAll();
    delete block;
    MergeFreeRanges();
}

// With unload false, a block without users stays listed, ready for the next GetSample, until
// FreeUnusedBlock or FreeAll removes it.
void CSndMemoryMgr::ReleaseSample(CSndSource* source, CSndType* type, SSndSampleBlock* block, bool unload)
{
    if (!block || m_blocks.Find(block) < 0)
        return;
    std::int32_t i = block->users.Find(source);
    if (i >= 0)
        block->users.RemoveAt(static_cast<std::uint32_t>(i));
    if (unload && block->users.IsEmpty())
        DeleteBlock(type, block);
}

// Does nothing while a source still uses the block. The type must not be null.
void CSndMemoryMgr::FreeUnusedBlock(CSndType* type)
{
    SSndSampleBlock* block = FindBlock(type->GetFileName());
    if (block && block->users.IsEmpty())
        DeleteBlock(type, block);
}
