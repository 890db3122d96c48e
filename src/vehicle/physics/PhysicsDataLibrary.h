// The cars' handling values: "metaphysics.ini" lists the cars and the car file
// of each upgrade level; each car's parameter set keeps every value it read
// and one vehicle template per level. One process-wide library, loaded at the
// first vehicle and destroyed at shut-down. Nothing is written back.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "vehicle/physics/PhysicalVehicleTemplate.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CVoskIniFile;
class CVoskIniSection;

class CPhysicsDataElement : public CVoskObject {
public:
    CPhysicsDataElement(const char* section, const char* key, float value)
        : m_kSection(section), m_kKey(key), m_fValue(value)
    {
    }
    CPhysicsDataElement(const VoskString& section, const char* key, float value)
        : m_kSection(section), m_kKey(key), m_fValue(value)
    {
    }
    virtual ~CPhysicsDataElement() = default;
    VoskString m_kSection;
    VoskString m_kKey;
    float m_fValue;
};

class CPhysicsDataLevel {
public:
    explicit CPhysicsDataLevel(const VoskString& car) : m_kCarName(car) {}
    ~CPhysicsDataLevel();
    CPhysicsDataLevel(const CPhysicsDataLevel&) = delete;
    CPhysicsDataLevel& operator=(const CPhysicsDataLevel&) = delete;

    const CPhysicsDataElement* FindElement(const char* section, const char* key) const;
    float GetValueOr(const char* section, const char* key, float defaultValue) const;

    CVoskArray<CPhysicsDataElement*> m_kElements;
    VoskString m_kCarName;
    std::int32_t m_iValueCount = 0;

private:
    // FindElement's hash table and the element count it covers.
    mutable std::vector<std::uint32_t> m_kTable;
    mutable std::uint32_t m_uiIndexed = 0xFFFFFFFFu;
};

// The trace of a car's reading; off unless PhysicsTraceEnabled is set (no
// switch in the game sets it).
class CPhysicsTraceFile {
public:
    ~CPhysicsTraceFile() { Close(); }
    void WriteLine(const char* text);
    void Open();
    void Close();
    VoskString m_kPath;
    std::FILE* m_pkFile = nullptr;
    std::int32_t m_iLines = 0;
    bool m_bMayOpen = true;
};
extern bool PhysicsTraceEnabled;

class CPhysicsDataSet {
public:
    enum {
        kMaxLevels = 16
    };

    explicit CPhysicsDataSet(const VoskString& carName);
    ~CPhysicsDataSet();
    CPhysicsDataSet(const CPhysicsDataSet&) = delete;
    CPhysicsDataSet& operator=(const CPhysicsDataSet&) = delete;

    // Reads every level named in "metaphysics.ini" and builds the templates.
    bool ReadUpgradeDataFromFile(const VoskString& carName, CVoskIniFile* metaphysics);
    float GetValue(std::int32_t level, const char* section, const char* key, float defaultValue);
    bool ApplyToTemplate(std::int32_t level, CPhysicalVehicleTemplate& t);

    const VoskString& GetCarName() const { return m_kCarName; }
    std::int32_t GetLevelCount() const { return m_iLevelCount; }
    std::uint32_t GetTemplateCount() const { return m_kTemplates.GetSize(); }
    CPhysicalVehicleTemplate* GetTemplate(std::int32_t level) const;
    const CPhysicsDataLevel* GetLevel(std::int32_t level) const;

private:
    // A template's steps over one level's values (held to their ranges).
    struct SLevelReader;
    static void ApplyBody(const SLevelReader& values, CPhysicalVehicleTemplate& t);
    static void ApplyEngine(const SLevelReader& values, CPhysicalVehicleTemplate& t);
    static void ApplyGearbox(const SLevelReader& values, CPhysicalVehicleTemplate& t);
    static void ApplySuspension(const SLevelReader& values, CPhysicalVehicleTemplate& t);
    static void ApplyWheels(const SLevelReader& values, CPhysicalVehicleTemplate& t);
    static void ApplyClipping(const SLevelReader& values, CPhysicalVehicleTemplate& t);

    // The level's values; the file stays in file for the caller.
    CPhysicsDataLevel* ReadLevelFile(const VoskString& path, CVoskRCPtr<CVoskIniFile>& file);
    // Reads one value of a level from its section of the file (null when the
    // file has no such section); the section's name is shared by its elements.
    void LoadValue(CPhysicsDataLevel* level, CVoskIniSection* fileSection, const VoskString& section,
                   const char* key, float defaultValue);
    // Names a level's file on the terminal, once, with its first fault.
    void ReportDamagedLevelFile(std::int32_t level, const char* reason);
    void BuildTemplates();
    void LoadCurves(std::int32_t level);
    void Trace(const char* text);

    CVoskArray<CPhysicsDataLevel*> m_kLevels;
    CVoskArray<VoskString> m_kLevelFiles;
    // The path each level's file was read from, for the player's notes.
    CVoskArray<VoskString> m_kLevelPaths;
    // Of the level file being read: values it lacks or holds as no number,
    // and the first of them.
    std::uint32_t m_uiMissingValues = 0;
    VoskString m_kFirstFault;
    SVehicleCurvePoint m_akCurves[3][CPhysicalVehicleTemplate::kCurvePoints];
    CVoskArray<CPhysicalVehicleTemplate*> m_kTemplates;
    std::int32_t m_iLevelCount = 0;
    VoskString m_kCarName;
    CPhysicsTraceFile m_kTrace;
};

class CPhysicsDataLibrary {
public:
    ~CPhysicsDataLibrary();
    void Initialize();
    void Load();
    CPhysicsDataSet* FindSet(const char* name) const;
    std::uint32_t GetSetCount() const { return m_kSets.GetSize(); }
    CPhysicsDataSet* GetSetAt(std::uint32_t i) const { return m_kSets[i]; }
    bool IsLoaded() const { return m_bLoaded; }
    void SetLoaded() { m_bLoaded = true; }

    // The process-wide library (null until created).
    static CPhysicsDataLibrary* GetInstance();
    static CPhysicsDataLibrary* GetOrCreate();

private:
    CVoskArray<CPhysicsDataSet*> m_kSets;
    bool m_bLoaded = false;
};

void DestroyPhysicsDataLibrary();
// A file name from a data file that stays inside the data roots (no parent
// steps, drives or absolute paths).
bool IsSafeDataFileName(const char* name);
