// Sample memory: a byte budget shared by the sample data of the sound files.
// Blocks hold one file's data and know the sources using it; when the budget
// is spent, blocks of lower priority (idle before playing, larger first) are
// evicted. The voice manager hands out the device voices of sources.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CSndEngine;
class CSndSource;
class CSndType;

// A range of the budget: its size and the back end's data for it.
class CSndMemoryBlock {
public:
    explicit CSndMemoryBlock(std::uint32_t size) : m_uiSize(size) {}
    virtual ~CSndMemoryBlock() = default;
    virtual void CopyFrom(const CSndMemoryBlock& other)
    {
        m_uiSize = other.m_uiSize;
        m_pData = other.m_pData;
    }
    std::uint32_t m_uiSize;
    void* m_pData = nullptr;
};

// One sound file's sample and its users.
struct SSndSampleBlock {
    CVoskArray<CSndMemoryBlock*> ranges; // owned; one on this platform
    std::int32_t priority = 0;
    VoskString fileName;
    std::uint32_t fileCrc = 0;
    CVoskArray<CSndSource*> users;
    std::uint8_t playing = 0; // refreshed while room is made

    std::uint32_t GetTotalSize() const;
};

class CSndMemoryMgr {
public:
    explicit CSndMemoryMgr(CSndEngine* engine) : m_pEngine(engine) {}
    CSndMemoryMgr(const CSndMemoryMgr&) = delete;
    CSndMemoryMgr& operator=(const CSndMemoryMgr&) = delete;

    // Back end: loads the type's sample into a new block; null when not loaded.
    virtual SSndSampleBlock* Load(CSndType* type, bool* loaded) = 0;
    // Back end: frees the data of a block's ranges.
    virtual void Free(CSndType* type, SSndSampleBlock* block) = 0;
    virtual void MergeFreeRanges() = 0;
    virtual bool MoveRange(CSndMemoryBlock*, CSndMemoryBlock*) { return true; }
    // Removes the source from the block's users; with unload, the block goes
    // when no user is left.
    virtual void ReleaseSample(CSndSource* source, CSndType* type, SSndSampleBlock* block, bool unload);
    virtual ~CSndMemoryMgr();
    // A negative size means the default pool size.
    virtual bool Initialize(std::int32_t poolSize);
    // Frees every block and range.
    virtual void FreeAll();
    virtual CSndMemoryBlock* NewRange(std::uint32_t size) { return new CSndMemoryBlock(size); }
    virtual void AddRangeToPool(CSndMemoryBlock*) {}
    virtual std::int32_t GetDefaultPoolSize() const { return m_iDefaultPoolSize; }

    // The block of the type's file (the source joins its users), loaded when
    // there is none yet.
    SSndSampleBlock* GetSample(CSndSource* source, CSndType* type, bool* loaded);
    // n bytes of the budget as a new block for the type, evicting when needed;
    // null when no room can be made.
    SSndSampleBlock* Allocate(std::uint32_t bytes, CSndType* type);
    // The block of a sound file (CRC first, then the path itself).
    SSndSampleBlock* FindBlock(const VoskString& fileName) const;
    // Frees the block of the type's file when no source uses it.
    void FreeUnusedBlock(CSndType* type);
    // Takes a block out and returns its ranges to the free pool.
    void DeleteBlock(CSndType* type, SSndSampleBlock* block);

    std::int32_t GetPoolSize() const { return m_iPoolSize; }
    std::uint32_t GetLargestFreeRange() const;
    std::uint32_t GetFreeBytes() const;
    const CVoskArray<SSndSampleBlock*>& GetBlocks() const { return m_blocks; }

protected:
    bool MakeRoom(std::uint32_t bytes, CSndType* type);
    CSndMemoryBlock* TakeRange(std::uint32_t bytes);

    CVoskArray<SSndSampleBlock*> m_blocks;
    CVoskArray<CSndMemoryBlock*> m_freeRanges;
    std::int32_t m_iPoolSize = 0;
    std::int32_t m_iDefaultPoolSize = 0x40000000;
    CSndEngine* m_pEngine;
};

// A device voice of one source.
class CSndVoice {
public:
    explicit CSndVoice(CSndSource* source) : m_pSource(source) {}
    virtual ~CSndVoice() = default;
    CSndSource* m_pSource;
};

class CSndVoiceMgr {
public:
    CSndVoiceMgr() = default;
    CSndVoiceMgr(const CSndVoiceMgr&) = delete;
    CSndVoiceMgr& operator=(const CSndVoiceMgr&) = delete;
    virtual ~CSndVoiceMgr() = default;
    virtual bool Initialize() { return true; }
    virtual void Hook() {}
    virtual CSndVoice* Allocate(CSndSource* source, CSndType* type) = 0;
    virtual void Release(CSndVoice* voice) = 0;
};
