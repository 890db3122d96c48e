// The vehicle parameter sets (see PhysicsDataLibrary.h).
#include "vehicle/physics/PhysicsDataLibrary.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/AppShutdownHooks.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

// Turns the car parameter files into vehicle templates. The library reads the car names from
// metaphysics.ini and makes one set for each distinct name; a set reads one file per upgrade level
// into a list of named values, then builds one template per level from that list, holding values
// to a table of ranges. The curves do not pass through the list: they are read from the level's
// file again, into a buffer that the levels of a set share. Levels and their file names must
// therefore be in place before the templates are built. This flag switches the per-car trace files
// on.
bool PhysicsTraceEnabled = false;

namespace {

// The one library, made by GetOrCreate and deleted by DestroyPhysicsDataLibrary. It is null before
// the first and after the second, and GetInstance then returns null.
CPhysicsDataLibrary* g_pkLibrary = nullptr;

// The order is the first index of m_akCurves; ApplyToTemplate copies 0 to the front friction, 1 to
// the rear friction and 2 to the engine power.
const char* const kCurveSections[3] = {"SPLINE_FRONTWHEELFRICTION", "SPLINE_REARWHEELFRICTION",
                                       "SPLINE_ENGINEPOWER"};

struct SKey {
    const char* section;
    const char* key;
    // Zero for every key but MaxTurboBoostFactor, whose 1.0 is the low end of the clamp in
    // ApplyBody.
    float defaultValue;
};

// The car-file keys in reading order.
const SKey kKeys[] = {
    {"GENERAL", "Mass", 0},
    {"GENERAL", "CenterMassX", 0},
    {"GENERAL", "CenterMassY", 0},
    {"GENERAL", "CenterMassZ", 0},
    {"GENERAL", "MaxSteerLo", 0},
    {"GENERAL", "MaxSteerHi", 0},
    {"GENERAL", "MaxTurboBoostFactor", 1.0f},
    {"GENERAL", "MaxSteerAngleLo", 0},
    {"GENERAL", "MaxSteerAngleHi", 0},
    {"GENERAL", "MinSteerAngleLo", 0},
    {"GENERAL", "MinSteerAngleHi", 0},
    {"GENERAL", "BodyExtraG", 0},
    {"GENERAL", "FrontBrake", 0},
    {"GENERAL", "RearBrake", 0},
    {"GENERAL", "HandBrake", 0},
    {"GENERAL", "DownforceA", 0},
    {"GENERAL", "DownforceB", 0},
    {"GENERAL", "DfOffset", 0},
    {"GENERAL", "MinWheelD", 0},
    {"GENERAL", "MaxWheelD", 0},
    {"GENERAL", "GraphWheelOff", 0},
    {"GENERAL", "StableWheelPos", 0},
    {"GENERAL", "InertiaX", 0},
    {"GENERAL", "InertiaY", 0},
    {"GENERAL", "InertiaZ", 0},
    {"GENERAL", "SteeringParamA", 0},
    {"GENERAL", "SteeringParamB", 0},
    {"GENERAL", "SteeringParamC", 0},
    {"GENERAL", "SteeringParamD", 0},
    {"ENGINEDATA", "EngineHP", 0},
    {"ENGINEDATA", "MaxRPM", 0},
    {"ENGINEDATA", "MinRPM", 0},
    {"ENGINEDATA", "MaxSpeed", 0},
    {"ENGINEDATA", "MaxRevSpeed", 0},
    {"ENGINEDATA", "AxleTorqueRatio", 0},
    {"ENGINEDATA", "AxleRatio", 0},
    {"ENGINEDATA", "LowSpeedRatio", 0},
    {"ENGINEDATA", "HighSpeedRatio", 0},
    {"ENGINEDATA", "StartChangeRatio", 0},
    {"ENGINEDATA", "StopChangeRatio", 0},
    {"WHEELDATA", "FwheelParA", 0},
    {"WHEELDATA", "FwheelParB", 0},
    {"WHEELDATA", "FwheelParC", 0},
    {"WHEELDATA", "FwheelParD", 0},
    {"WHEELDATA", "FwheelFactor", 0},
    {"WHEELDATA", "RwheelParA", 0},
    {"WHEELDATA", "RwheelParB", 0},
    {"WHEELDATA", "RwheelParC", 0},
    {"WHEELDATA", "RwheelParD", 0},
    {"WHEELDATA", "RwheelFactor", 0},
    {"WHEELDATA", "WheelRadius", 0},
    {"WHEELDATA", "FWheelFricFactor", 0},
    {"WHEELDATA", "RWheelFricFactor", 0},
    {"WHEELDATA", "FWheelFricOffset", 0},
    {"WHEELDATA", "RWheelFricOffset", 0},
    {"SUSPENSION", "FwheelSpringConst", 0},
    {"SUSPENSION", "FwheelDampening", 0},
    {"SUSPENSION", "FwheelStabilizer", 0},
    {"SUSPENSION", "RwheelSpringConst", 0},
    {"SUSPENSION", "RwheelDampening", 0},
    {"SUSPENSION", "RwheelStabilizer", 0},
    {"CLIPPING", "RotClipSpeedX", 0},
    {"CLIPPING", "RotClipSpeedY", 0},
    {"CLIPPING", "RotClipSpeedZ", 0},
    {"CLIPPING", "RotClipAccelX", 0},
    {"CLIPPING", "RotClipAccelY", 0},
    {"CLIPPING", "RotClipAccelZ", 0},
    {"CLIPPING", "TransClipSpeedX", 0},
    {"CLIPPING", "TransClipSpeedY", 0},
    {"CLIPPING", "TransClipSpeedZ", 0},
    {"CLIPPING", "TransClipAccelX", 0},
    {"CLIPPING", "TransClipAccelY", 0},
    {"CLIPPING", "TransClipAccelZ", 0},
    {"CLIPPING", "TorquePitchFactor", 0},
    {"CLIPPING", "TorqueRollFactor", 0},
    {"CLIPPING", "TorqueYawFactor", 0},
    {"GEARBOXDATA", "GearCount", 0},
};

// A name that IsSafeDataFileName refuses still yields a valid file object, one with nothing read
// into it. The caller then goes on with defaults instead of handling a null file.
void OpenByPath(CVoskRCPtr<CVoskIniFile>& out, const VoskString& name, const char* kind)
{
    if (!IsSafeDataFileName(name.GetChars())) {
        VoskLogDebug(VoskString::Format("Physics data: file name '%s' leaves the data folders; read as empty",
                                        name.GetChars())
                         .GetChars());
        out = CVoskRCPtr<CVoskIniFile>(new CVoskIniFile(name));
        return;
    }
    OpenIniFile(out, name, kind);
}

} // namespace

// Refuses null, a leading slash or backslash, a colon anywhere, and ".." as a whole path
// component. An empty name passes.
bool IsSafeDataFileName(const char* name)
{
    if (!name)
        return false;
    if (name[0] == '/' || name[0] == '\\' || std::strchr(name, ':'))
        return false;
    // Dots count only as a full component: "a/../b" and ".." are refused, while "a..b" and "..."
    // pass. The test p == name must come before p[-1], which would otherwise read in front of the
    // string. p[2] is read only after two dots, so the scan stays within the terminator.
    for (const char* p = name; *p; ++p)
        if (p[0] == '.' && p[1] == '.' && (p == name || p[-1] == '/' || p[-1] == '\\') &&
            (p[2] == 0 || p[2] == '/' || p[2] == '\\'))
            return false;
    return true;
}

// Trace --------------------------------------------------------------------------

void CPhysicsTraceFile::Open()
{
    m_iLines = 0;
    // Append mode matters because WriteLine closes and reopens the file again and again; a mode
    // that truncates would lose the earlier lines.
    m_pkFile = std::fopen(m_kPath.GetChars(), "a+");
    // One failed open clears the flag, so that WriteLine does not try again for every later line.
    if (!m_pkFile)
        m_bMayOpen = false;
}

void CPhysicsTraceFile::Close()
{
    if (m_pkFile)
        std::fclose(m_pkFile);
    // Clearing the pointer makes a second Close harmless and tells WriteLine to reopen the file.
    m_pkFile = nullptr;
}

void CPhysicsTraceFile::WriteLine(const char* text)
{
    if (!PhysicsTraceEnabled)
        return;
    if (!m_pkFile && m_bMayOpen)
        Open();
    if (!m_pkFile)
        return;
    std::fprintf(m_pkFile, "%s\n", text);
    // The eleventh line since the last open closes the file, which flushes its lines to disk. The
    // next line opens it again, so a crash loses only the last few lines.
    if (++m_iLines > 10) {
        Close();
        m_iLines = 0;
    }
}

// Levels ----------------------------------------------------------------------------

CPhysicsDataLevel::~CPhysicsDataLevel()
{
    // The level owns its elements; a pointer from FindElement ends with the level.
    for (CPhysicsDataElement* e : m_kElements)
        delete e;
}

namespace {

// FNV-1a over the section, a separator and the key.
std::uint32_t ElementHash(const char* section, const char* key)
{
    std::uint32_t h = 2166136261u;
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended where char is
    // signed, so the hash is the same on every platform.
    for (const char* p = section; *p; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    // Without the separator "AB" with "C" and "A" with "BC" would hash alike. That would cost
    // extra probes but give no wrong match, since FindElement compares both strings.
    h = (h ^ 0xFFu) * 16777619u;
    for (const char* p = key; *p; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    return h;
}

} // namespace

// Though const, the lookup rebuilds the table when the element count has changed, so the first
// lookup after an addition writes shared state and must not run beside another one. Only the count
// is compared: replacing an element in place under a new name would leave the table stale.
const CPhysicsDataElement* CPhysicsDataLevel::FindElement(const char* section, const char* key) const
{
    // An open-addressed table of element numbers by name hash, at most half
    // full; rebuilt when elements were added since (they are only appended).
    // Entries hold number + 1, 0 is empty. Probing meets an earlier element of
    // a name before a later one, so the first element of a name wins.
    const std::uint32_t n = m_kElements.GetSize();
    if (m_uiIndexed != n) {
        // The size stays a power of two so that masking with size - 1 can stand for a modulo. The
        // 77 fixed keys and 6 gears make 83 elements, which need at least 166 slots and so get
        // 256.
        std::size_t size = 16;
        while (size < 2u * n)
            size *= 2;
        m_kTable.assign(size, 0u);
        for (std::uint32_t i = 0; i < n; ++i) {
            const CPhysicsDataElement* e = m_kElements[i];
            std::size_t slot = ElementHash(e->m_kSection.GetChars(), e->m_kKey.GetChars()) & (size - 1);
            // Linear probing, wrapping at the end of the table. The loop ends because at least
            // half of the slots stay empty.
            while (m_kTable[slot] != 0)
                slot = (slot + 1) & (size - 1);
            m_kTable[slot] = i + 1;
        }
        m_uiIndexed = n;
    }
    const std::size_t mask = m_kTable.size() - 1;
    // An empty slot proves the name absent, because insertion would have used that slot. Hits on
    // other names are stepped over by comparing the strings.
    for (std::size_t slot = ElementHash(section, key) & mask; m_kTable[slot] != 0; slot = (slot + 1) & mask) {
        const CPhysicsDataElement* e = m_kElements[m_kTable[slot] - 1];
        if (std::strcmp(e->m_kKey.GetChars(), key) == 0 &&
            std::strcmp(e->m_kSection.GetChars(), section) == 0)
            return e;
    }
    return nullptr;
}

float CPhysicsDataLevel::GetValueOr(const char* section, const char* key, float defaultValue) const
{
    const CPhysicsDataElement* e = FindElement(section, key);
    return e ? e->m_fValue : defaultValue;
}

// Sets ------------------------------------------------------------------------------

CPhysicsDataSet::CPhysicsDataSet(const VoskString& carName) : m_kCarName(carName)
{
    std::memset(m_akCurves, 0, sizeof(m_akCurves));
    // Only the path is set here; the file is opened by the first line written with tracing on.
    m_kTrace.m_kPath = VoskString::Format("PhysicsDebug\\%s_out.txt", carName.GetChars());
}

// The set owns its levels and templates, so pointers from GetLevel and GetTemplate must not be
// kept beyond it.
CPhysicsDataSet::~CPhysicsDataSet()
{
    for (CPhysicsDataLevel* level : m_kLevels)
        delete level;
    for (CPhysicalVehicleTemplate* t : m_kTemplates)
        delete t;
}

void CPhysicsDataSet::Trace(const char* text)
{
    if (!PhysicsTraceEnabled)
        return;
    m_kTrace.WriteLine(text);
}

// Call it once per set: levels, paths and file names are appended and not cleared first. A car
// without a section in meta, or a null meta, is no error; it ends with zero levels and no
// templates, and the result is true either way.
bool CPhysicsDataSet::ReadUpgradeDataFromFile(const VoskString& carName, CVoskIniFile* meta)
{
    CVoskIniSection* section = meta ? meta->FindSection(carName.GetChars()) : nullptr;
    if (!section) {
        VoskLogDebug(
            VoskString::Format("Physics data: no section [%s] in metaphysics.ini", carName.GetChars())
                .GetChars());
        m_iLevelCount = 0;
        return true;
    }
    const int count = section->GetOrAddInt("numupgrades", 0);
    // The count comes from a file, so it is bounded before it drives the loops below; a negative
    // one gives no levels.
    m_iLevelCount = std::clamp(count, 0, int(kMaxLevels));
    if (count != m_iLevelCount)
        VoskLogDebug(VoskString::Format("Physics data: [%s] numupgrades %d limited to %d", carName.GetChars(),
                                        count, m_iLevelCount)
                         .GetChars());
    // The files stay open until the templates are built: the curves are read
    // from them again, and a file nobody holds would be parsed a second time.
    CVoskArray<CVoskRCPtr<CVoskIniFile>> open;
    for (int i = 0; i < m_iLevelCount; ++i) {
        // The keys run from upgrade0 up. A missing key gives an empty name, and its level is still
        // added, so level numbers stay equal to the key numbers.
        const VoskString name =
            section->GetOrAddString(VoskString::Format("%s%d", "upgrade", i).GetChars(), "");
        Trace(
            VoskString::Format(">>CPhysicsDataSet::ReadUpgradeDataFromFile: %s", name.GetChars()).GetChars());
        CVoskRCPtr<CVoskIniFile> file;
        // The level is read before it is added, so during the reading m_kLevels.GetSize() equals
        // the number of this level. LoadValue relies on that for its message.
        m_kLevels.Add(ReadLevelFile(name, file));
        open.Add(file);
    }
    // The curves are read per level from the same file names.
    for (int i = 0; i < m_iLevelCount; ++i)
        m_kLevelFiles.Add(section->GetOrAddString(VoskString::Format("upgrade%d", i).GetChars(), ""));
    // This must come last: it walks m_kLevels and finds each level's curves through m_kLevelFiles.
    // Without those names LoadCurves would leave every curve at zero.
    BuildTemplates();
    return true;
}

// Appends exactly one element per call, whatever the state of the file. A null section, a missing
// key and a value that is not finite all end in the default.
void CPhysicsDataSet::LoadValue(CPhysicsDataLevel* level, CVoskIniSection* s, const VoskString& section,
                                const char* key, float defaultValue)
{
    float value = defaultValue;
    if (s) {
        // The default's text is made only for a key that is missing.
        CVoskIniEntry* entry = s->FindEntry(key);
        if (!entry) {
            // Every missing key is counted, but only the first fault of a file is kept in words.
            // ReadLevelFile builds its single report from the two.
            if (m_uiMissingValues++ == 0 && m_kFirstFault.IsEmpty())
                m_kFirstFault = VoskString::Format("[%s] %s is missing", section.GetChars(), key);
            entry = s->GetEntry(key, VoskString::Format("%f", double(defaultValue)).GetChars());
        }
        value = entry ? entry->GetFloat() : defaultValue;
    }
    // Catches infinities as well as NaN, so the elements stored below are finite as long as the
    // default is.
    if (!std::isfinite(value)) {
        if (m_kFirstFault.IsEmpty())
            m_kFirstFault = VoskString::Format("[%s] %s is not a number", section.GetChars(), key);
        VoskLogDebug(VoskString::Format("Physics data: [%s] level %u [%s] %s is not a number; %f used",
                                        m_kCarName.GetChars(), m_kLevels.GetSize(), section.GetChars(), key,
                                        double(defaultValue))
                         .GetChars());
        value = defaultValue;
    }
    // Tested here as well as in Trace, so that no text is formatted for each value while tracing
    // is off.
    if (PhysicsTraceEnabled)
        Trace(VoskString::Format("Loading [%s], %s, %f", section.GetChars(), key, double(value)).GetChars());
    // A defaulted value is stored like one that was read. Later code therefore finds an element
    // for each key of the table and cannot tell a missing key from a written zero.
    level->m_kElements.Add(new CPhysicsDataElement(section, key, value));
    ++level->m_iValueCount;
}

// Returns a new level that the caller must own, and never null: a missing file yields a level full
// of defaults. The file is handed back so that the caller can keep it open for the curves.
CPhysicsDataLevel* CPhysicsDataSet::ReadLevelFile(const VoskString& name, CVoskRCPtr<CVoskIniFile>& file)
{
    auto* level = new CPhysicsDataLevel(m_kCarName);
    Trace("===================================================================");
    Trace(VoskString::Format("===> %s", name.GetChars()).GetChars());
    // Kinds "Vehicle" and "vehicle" name one folder; one spelling for every
    // car file, so that the curves below find the file already parsed.
    OpenByPath(file, name, "vehicle");
    const bool found = file.IsValid();
    const bool readable = found && file->GetSectionCount() > 0;
    if (!found)
        file = CVoskRCPtr<CVoskIniFile>(new CVoskIniFile(name));
    // One path is added per level read, so the index of a path is the number of its level;
    // ReportDamagedLevelFile looks paths up that way.
    m_kLevelPaths.Add(file->GetName().IsEmpty() ? name : file->GetName());
    // LoadValue collects faults in these two members, so they must start afresh for each file.
    m_uiMissingValues = 0;
    m_kFirstFault = VoskString();
    // The keys come grouped by section: each section is looked up once.
    const char* sectionName = nullptr;
    VoskString section;
    CVoskIniSection* fileSection = nullptr;
    for (const SKey& k : kKeys) {
        // Compares addresses, not text. Equal names at different addresses would only cause one
        // more lookup of the same section.
        if (k.section != sectionName) {
            sectionName = k.section;
            section = VoskString(sectionName);
            fileSection = file->GetSection(sectionName);
        }
        LoadValue(level, fileSection, section, k.key, k.defaultValue);
    }
    // The gear ratios: at most the eight the template holds.
    CVoskIniSection* gearbox = file->GetSection("GEARBOXDATA");
    const VoskString gearboxName("GEARBOXDATA");
    const float raw = std::strtof(gearbox->GetOrAddString("GearCount", "0").GetChars(), nullptr);
    // The finite test comes first because converting NaN to int is undefined. The fraction is
    // dropped and the ends are held: "6.9" gives 6, "20" gives 8, and text without a number gives
    // 0.
    const int gears =
        std::isfinite(raw) ? int(std::clamp(raw, 0.0f, float(CPhysicalVehicleTemplate::kMaxGears))) : 0;
    for (int i = 0; i < gears; ++i)
        LoadValue(level, gearbox, gearboxName, VoskString::Format("%s%d", "Gear", i).GetChars(), 0.0f);
    const std::int32_t index = std::int32_t(m_kLevelPaths.GetSize()) - 1;
    // At most one report is made per file, the gravest case first. With three keys missing it
    // names the first fault and adds "with 2 more values". A name refused by OpenByPath counts as
    // found but without sections.
    if (!found)
        VoskReportLoadFailure("car physics file", m_kLevelPaths[std::uint32_t(index)].GetChars(),
                              "missing or unreadable; every value takes its default");
    else if (!readable)
        ReportDamagedLevelFile(index, "it holds no section; every value takes its default");
    else if (m_uiMissingValues > 1)
        ReportDamagedLevelFile(index, VoskString::Format("%s, with %u more values; their defaults are used",
                                                         m_kFirstFault.GetChars(), m_uiMissingValues - 1)
                                          .GetChars());
    else if (!m_kFirstFault.IsEmpty())
        ReportDamagedLevelFile(index, (m_kFirstFault + "; its default is used").GetChars());
    return level;
}

void CPhysicsDataSet::ReportDamagedLevelFile(std::int32_t level, const char* reason)
{
    if (level < 0 || std::uint32_t(level) >= m_kLevelPaths.GetSize())
        return;
    VoskReportDamagedFile("car physics file", m_kLevelPaths[std::uint32_t(level)].GetChars(), reason);
}

// Makes one template per level under the same index. The old templates are deleted first, so
// pointers taken from GetTemplate before a rebuild are no longer valid.
void CPhysicsDataSet::BuildTemplates()
{
    for (CPhysicalVehicleTemplate* t : m_kTemplates)
        delete t;
    m_kTemplates.RemoveAll();
    for (std::uint32_t i = 0; i < m_kLevels.GetSize(); ++i) {
        auto* t = new CPhysicalVehicleTemplate();
        ApplyToTemplate(std::int32_t(i), *t);
        m_kTemplates.Add(t);
    }
}

void CPhysicsDataSet::LoadCurves(std::int32_t level)
{
    // The buffer still holds the curves of the level loaded before. Clearing it first means that a
    // missing file or point gives (0, 0) and not another level's value.
    std::memset(m_akCurves, 0, sizeof(m_akCurves));
    if (level < 0 || std::uint32_t(level) >= m_kLevelFiles.GetSize())
        return;
    CVoskRCPtr<CVoskIniFile> file;
    // Uses the same name and kind as ReadLevelFile, so that the file still held open is found
    // again instead of being parsed anew.
    OpenByPath(file, m_kLevelFiles[std::uint32_t(level)], "vehicle");
    if (!file.IsValid())
        return;
    for (int c = 0; c < 3; ++c) {
        CVoskIniSection* section = file->GetSection(kCurveSections[c]);
        section->GetOrAddInt("numpoints", 0);
        static const char* const kPointKeys[CPhysicalVehicleTemplate::kCurvePoints] = {
            "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        static_assert(CPhysicalVehicleTemplate::kCurvePoints == 10, "one key per curve point");
        for (int i = 0; i < CPhysicalVehicleTemplate::kCurvePoints; ++i) {
            CVoskIniEntry* entry = section->GetEntry(kPointKeys[i], "0.0");
            // A point needs exactly two list items; any other entry leaves it at (0, 0).
            if (!entry || entry->GetListCount() != 2)
                continue;
            const float x = entry->GetListFloat(0), y = entry->GetListFloat(1);
            // A point is taken whole or not at all, so one bad coordinate does not leave a
            // half-filled pair.
            if (std::isfinite(x) && std::isfinite(y))
                m_akCurves[c][i] = {x, y};
        }
    }
}

const CPhysicsDataLevel* CPhysicsDataSet::GetLevel(std::int32_t level) const
{
    return level >= 0 && std::uint32_t(level) < m_kLevels.GetSize() ? m_kLevels[std::uint32_t(level)]
                                                                    : nullptr;
}

// The set keeps ownership. The pointer lasts until the next BuildTemplates or the end of the set,
// and is null for a level out of range.
CPhysicalVehicleTemplate* CPhysicsDataSet::GetTemplate(std::int32_t level) const
{
    return level >= 0 && std::uint32_t(level) < m_kTemplates.GetSize() ? m_kTemplates[std::uint32_t(level)]
                                                                       : nullptr;
}

// Gives the value as stored by LoadValue, without the range limits a template applies, so the two
// can differ. The caller's default serves only an unknown level or name; for a key the file
// lacked, the default from the key table comes back.
float CPhysicsDataSet::GetValue(std::int32_t level, const char* section, const char* key, float defaultValue)
{
    const CPhysicsDataLevel* l = level < m_iLevelCount ? GetLevel(level) : nullptr;
    const CPhysicsDataElement* e = l ? l->FindElement(section, key) : nullptr;
    if (e) {
        Trace(VoskString::Format("CPhysicsDataSet::GetValue for [%s][%d] %s : %f", section, level, key,
                                 double(e->m_fValue))
                  .GetChars());
        return e->m_fValue;
    }
    Trace(VoskString::Format("Unable to find value or [%s][%d] %s", section, level, key).GetChars());
    return defaultValue;
}

namespace {

// The physical range of each value of a car's parameter sets, in the units
// of the files (kilograms, horsepower, N/m, N s/m, game units for offsets).
struct SValueRange {
    std::string_view section;
    std::string_view key; // a key ending in '*' covers every key with that start
    float lo, hi;
};

// Order matters, since the first match wins. FWheelFricFactor meets "*FricFactor" and is held to 0
// .. 100; with the bare "*" of its section placed earlier it would get -10000 .. 10000. For the
// same reason the two axle ratios stand before "*Ratio".
const SValueRange kValueRanges[] = {
    {"GENERAL", "Mass", 10.0f, 100000.0f},
    {"GENERAL", "CenterMass*", -100.0f, 100.0f},
    {"GENERAL", "MaxSteer*", 0.0f, 10000.0f},
    {"GENERAL", "MinSteer*", 0.0f, 10000.0f},
    {"GENERAL", "BodyExtraG", -100.0f, 100.0f},
    {"GENERAL", "FrontBrake", 0.0f, 10000.0f},
    {"GENERAL", "RearBrake", 0.0f, 10000.0f},
    {"GENERAL", "HandBrake", 0.0f, 10000.0f},
    {"GENERAL", "Downforce*", -10000.0f, 10000.0f},
    {"GENERAL", "DfOffset", -100.0f, 100.0f},
    {"GENERAL", "Inertia*", 0.0f, 1.0e7f},
    {"GENERAL", "SteeringParam*", -10000.0f, 10000.0f},
    {"ENGINEDATA", "EngineHP", 0.0f, 5000.0f},
    {"ENGINEDATA", "MaxRPM", 100.0f, 30000.0f},
    {"ENGINEDATA", "MinRPM", 0.0f, 30000.0f},
    {"ENGINEDATA", "MaxSpeed", 1.0f, 1000.0f},
    {"ENGINEDATA", "MaxRevSpeed", -1000.0f, 0.0f},
    {"ENGINEDATA", "AxleTorqueRatio", 0.0f, 1.0f},
    {"ENGINEDATA", "AxleRatio", 0.0f, 50.0f},
    {"ENGINEDATA", "*Ratio", 0.0f, 100.0f},
    {"GEARBOXDATA", "Gear*", -50.0f, 50.0f},
    {"SUSPENSION", "*SpringConst", 1.0f, 1.0e7f},
    {"SUSPENSION", "*Dampening", 0.0f, 1.0e6f},
    {"SUSPENSION", "*Stabilizer", 0.0f, 1.0e7f},
    {"WHEELDATA", "*FricFactor", 0.0f, 100.0f},
    {"WHEELDATA", "*FricOffset", -100.0f, 100.0f},
    {"WHEELDATA", "*", -10000.0f, 10000.0f},
    {"CLIPPING", "Torque*", 0.0f, 100.0f},
    {"CLIPPING", "*", 0.0f, 100000.0f},
};

// A star works only at the end or the start of a pattern, and the end is tested first. A lone "*"
// thus becomes an empty prefix and matches every key. Letter case counts.
bool KeyMatches(std::string_view pattern, std::string_view key)
{
    if (!pattern.empty() && pattern.back() == '*')
        return key.starts_with(pattern.substr(0, pattern.size() - 1));
    if (!pattern.empty() && pattern.front() == '*')
        return key.ends_with(pattern.substr(1));
    return pattern == key;
}

// The first range of the table that covers the key (exact names come first).
// Lengths decide most comparisons: a template reads some sixty values per
// level, each through here.
const SValueRange* FindValueRange(const char* section, const char* key)
{
    const std::string_view s(section), k(key);
    for (const SValueRange& range : kValueRanges)
        if (s == range.section && KeyMatches(range.key, k))
            return &range;
    return nullptr;
}

} // namespace

// The values of one level as a template takes them. Every value has a
// physical range (the table above); one outside it is held to it, and a value
// that is not a number takes 0 (or the nearest end), each with a note naming
// the car, level, key and the value used.
struct CPhysicsDataSet::SLevelReader {
    // The reader holds references, so it must not outlive the set and level it was made from;
    // ApplyToTemplate keeps it on the stack.
    CPhysicsDataSet& m_kSet;
    const CPhysicsDataLevel& m_kLevel;
    std::int32_t m_iLevel;

    void Note(const char* section, const char* key, float value, float used) const
    {
        VoskLogDebug(VoskString::Format("Physics data: [%s] level %d [%s] %s = %g is out of range; %g used",
                                        m_kSet.m_kCarName.GetChars(), m_iLevel, section, key, double(value),
                                        double(used))
                         .GetChars());
        m_kSet.ReportDamagedLevelFile(m_iLevel, VoskString::Format("[%s] %s = %g is out of range; %g is used",
                                                                   section, key, double(value), double(used))
                                                    .GetChars());
    }

    float Value(const char* section, const char* key) const
    {
        const float value = m_kLevel.GetValueOr(section, key, 0.0f);
        const SValueRange* range = FindValueRange(section, key);
        // A key without a range is passed through as it is, apart from NaN and infinities, which
        // become 0.
        if (!range)
            return std::isfinite(value) ? value : 0.0f;
        float used = value;
        // NaN needs its own branch because std::clamp would hand it back unchanged: every
        // comparison with it is false. For other values an EngineHP of 6000, for example, becomes
        // 5000.
        if (std::isnan(value))
            used = std::clamp(0.0f, range->lo, range->hi);
        else
            used = std::clamp(value, range->lo, range->hi);
        // Also true for NaN, which differs from itself, so that replacement is noted too.
        if (used != value)
            Note(section, key, value, used);
        return used;
    }

    // A value the physics divides by or builds the body from must be
    // positive: otherwise the built-in value; above its range, the range's
    // end.
    float Positive(const char* section, const char* key, float builtIn) const
    {
        const float value = m_kLevel.GetValueOr(section, key, 0.0f);
        // Written as a negated comparison so that NaN fails it as well as zero and negative
        // values. For Mass, 0 gives the built-in 1500, while 5 passes here and is then raised to
        // 10 by Value.
        if (!(value > 0.0f) || !std::isfinite(value)) {
            Note(section, key, value, builtIn);
            return builtIn;
        }
        return Value(section, key);
    }
};

// For an unknown level it returns false and leaves the template untouched. Wheel positions and
// wheel templates are not set here in any case.
bool CPhysicsDataSet::ApplyToTemplate(std::int32_t level, CPhysicalVehicleTemplate& t)
{
    const CPhysicsDataLevel* l = GetLevel(level);
    if (!l)
        return false;
    const SLevelReader values{*this, *l, level};
    ApplyBody(values, t);
    ApplyEngine(values, t);
    ApplyGearbox(values, t);
    ApplySuspension(values, t);
    ApplyWheels(values, t);
    ApplyClipping(values, t);
    // The buffer is shared by the levels of the set, so the copies must follow at once. They
    // replace the template's curves completely, with zeros where the file gave no point.
    LoadCurves(level);
    std::copy(m_akCurves[0], m_akCurves[0] + CPhysicalVehicleTemplate::kCurvePoints, t.m_akFrontFriction);
    std::copy(m_akCurves[1], m_akCurves[1] + CPhysicalVehicleTemplate::kCurvePoints, t.m_akRearFriction);
    std::copy(m_akCurves[2], m_akCurves[2] + CPhysicalVehicleTemplate::kCurvePoints, t.m_akEnginePower);
    return true;
}

void CPhysicsDataSet::ApplyBody(const SLevelReader& values, CPhysicalVehicleTemplate& t)
{
    const auto v = [&](const char* key) { return values.Value("GENERAL", key); };
    t.m_fMass = values.Positive("GENERAL", "Mass", 1500.0f);
    // The inertia given whole, or the built-in proportions.
    const CPhysicsDataElement* ix = values.m_kLevel.FindElement("GENERAL", "InertiaX");
    const CPhysicsDataElement* iy = values.m_kLevel.FindElement("GENERAL", "InertiaY");
    const CPhysicsDataElement* iz = values.m_kLevel.FindElement("GENERAL", "InertiaZ");
    // All three values must be present and non-zero. Since LoadValue stores a missing key as 0, an
    // inertia of (2000, 0, 1500) is taken as not given, and mode 1 with its proportions is used.
    if (ix && iy && iz && ix->m_fValue != 0.0f && iy->m_fValue != 0.0f && iz->m_fValue != 0.0f) {
        t.m_iInertiaMode = 2;
        t.m_kInertia = NiPoint3(ix->m_fValue, iy->m_fValue, iz->m_fValue);
    } else {
        t.m_iInertiaMode = 1;
        t.m_kInertia = NiPoint3(1.0f, 1.8f, 1.7f);
    }
    // These three do not come from the file; they equal what ApplyBuiltInValues sets.
    t.m_fLinearDamping = 0.05f;
    t.m_kRotationDamping = NiPoint3(1.2f, 1.0f, 1.05f);
    t.m_bCollisionDetection = true;
    t.m_kMassCenterShift = NiPoint3(v("CenterMassX"), v("CenterMassY"), v("CenterMassZ"));
    // Steering, brakes and the turbo.
    t.m_fMaxSteerLo = v("MaxSteerLo");
    t.m_fMaxSteerHi = v("MaxSteerHi");
    // Has its own limits, because the range table has no entry for this key: 0.5 becomes 1 and 8
    // becomes 5, without a note.
    t.m_fMaxTurboBoostFactor =
        std::clamp(values.m_kLevel.GetValueOr("GENERAL", "MaxTurboBoostFactor", 1.0f), 1.0f, 5.0f);
    t.m_fMaxSteerAngleLo = v("MaxSteerAngleLo");
    t.m_fMaxSteerAngleHi = v("MaxSteerAngleHi");
    t.m_fMinSteerAngleLo = v("MinSteerAngleLo");
    t.m_fMinSteerAngleHi = v("MinSteerAngleHi");
    t.m_fBodyExtraG = v("BodyExtraG");
    t.m_fFrontBrake = v("FrontBrake");
    t.m_fRearBrake = v("RearBrake");
    t.m_fHandBrake = v("HandBrake");
    t.m_fDfOffset = v("DfOffset");
    const char* params[4] = {"SteeringParamA", "SteeringParamB", "SteeringParamC", "SteeringParamD"};
    for (int i = 0; i < 4; ++i)
        t.m_afSteeringParam[i] = v(params[i]);
}

void CPhysicsDataSet::ApplyEngine(const SLevelReader& values, CPhysicalVehicleTemplate& t)
{
    const auto v = [&](const char* key) { return values.Value("ENGINEDATA", key); };
    t.m_fEngineHP = v("EngineHP");
    // MaxRPM and MaxSpeed must be positive; their fallbacks are the values of ApplyBuiltInValues.
    // The other engine values may be zero.
    t.m_fMaxRPM = values.Positive("ENGINEDATA", "MaxRPM", 5500.0f);
    t.m_fMinRPM = v("MinRPM");
    t.m_fMaxSpeed = values.Positive("ENGINEDATA", "MaxSpeed", 400.0f);
    // The range of this value ends at 0, so reverse speed has to be written as a negative number:
    // -75 is kept, while 75 becomes 0 with a note.
    t.m_fMaxRevSpeed = v("MaxRevSpeed");
    t.m_fAxleTorqueRatio = v("AxleTorqueRatio");
    t.m_fAxleRatio = v("AxleRatio");
    t.m_fLowSpeedRatio = v("LowSpeedRatio");
    t.m_fHighSpeedRatio = v("HighSpeedRatio");
    t.m_fStartChangeRatio = v("StartChangeRatio");
    t.m_fStopChangeRatio = v("StopChangeRatio");
}

void CPhysicsDataSet::ApplyGearbox(const SLevelReader& values, CPhysicalVehicleTemplate& t)
{
    // Eight ratios exist: the count is held to 0 .. 8.
    const float gears = values.Value("GEARBOXDATA", "GearCount");
    // GearCount also matches the "Gear*" range of -50 .. 50, so it needs this tighter limit: 12
    // passes Value and becomes 8 here. ReadLevelFile holds the count to the same limits when it
    // loads the ratios.
    t.m_iGearCount = std::isfinite(gears)
                         ? std::int32_t(std::clamp(gears, 0.0f, float(CPhysicalVehicleTemplate::kMaxGears)))
                         : 0;
    // Ratios from the count upwards are not touched and keep what the template held.
    for (int i = 0; i < t.m_iGearCount; ++i)
        t.m_afGearRatios[i] = values.Value("GEARBOXDATA", VoskString::Format("Gear%d", i).GetChars());
}

void CPhysicsDataSet::ApplySuspension(const SLevelReader& values, CPhysicalVehicleTemplate& t)
{
    // Front values for wheels 0 and 1, rear for 2 and 3.
    const float fk = values.Positive("SUSPENSION", "FwheelSpringConst", 80000.0f);
    const float rk = values.Positive("SUSPENSION", "RwheelSpringConst", 80000.0f);
    // Unlike the springs above, the dampening may be zero.
    const float fd = values.Value("SUSPENSION", "FwheelDampening");
    const float rd = values.Value("SUSPENSION", "RwheelDampening");
    for (int i = 0; i < 4; ++i) {
        t.m_afSpringConstant[i] = i < 2 ? fk : rk;
        t.m_afReboundDampening[i] = i < 2 ? fd : rd;
        // Compression follows from rebound, as the file has one dampening value per axle: 8000
        // gives 6400.
        t.m_afCompressionDampening[i] = 0.8f * t.m_afReboundDampening[i];
        t.m_afMaxBodyForce[i] = 80000.0f;
    }
    // Stabilizers are kept per axle, 0 front and 1 rear, not per wheel.
    t.m_afStabilizer[0] = values.Value("SUSPENSION", "FwheelStabilizer");
    t.m_afStabilizer[1] = values.Value("SUSPENSION", "RwheelStabilizer");
}

void CPhysicsDataSet::ApplyWheels(const SLevelReader& values, CPhysicalVehicleTemplate& t)
{
    const auto v = [&](const char* key) { return values.Value("WHEELDATA", key); };
    // The order of the names is the slot layout of m_afTyre: front in 0 to 4, rear in 5 to 9, the
    // factor last in each half. Moving a name moves its value to another slot.
    const char* tyre[10] = {"FwheelParA", "FwheelParB", "FwheelParC", "FwheelParD", "FwheelFactor",
                            "RwheelParA", "RwheelParB", "RwheelParC", "RwheelParD", "RwheelFactor"};
    for (int i = 0; i < 10; ++i)
        t.m_afTyre[i] = v(tyre[i]);
    t.m_fFWheelFricFactor = v("FWheelFricFactor");
    t.m_fRWheelFricFactor = v("RWheelFricFactor");
    t.m_fFWheelFricOffset = v("FWheelFricOffset");
    t.m_fRWheelFricOffset = v("RWheelFricOffset");
    // The downforce keys live in the GENERAL section, so the WHEELDATA shorthand above cannot read
    // them.
    t.m_fDownforceA = values.Value("GENERAL", "DownforceA");
    t.m_fDownforceB = values.Value("GENERAL", "DownforceB");
}

void CPhysicsDataSet::ApplyClipping(const SLevelReader& values, CPhysicalVehicleTemplate& t)
{
    const auto v = [&](const char* key) { return values.Value("CLIPPING", key); };
    // The order must follow the layout of m_afClip, movement first and rotation after it. The key
    // table lists rotation first, which does not matter because values are looked up by name.
    const char* clip[12] = {"TransClipSpeedX", "TransClipSpeedY", "TransClipSpeedZ", "TransClipAccelX",
                            "TransClipAccelY", "TransClipAccelZ", "RotClipSpeedX",   "RotClipSpeedY",
                            "RotClipSpeedZ",   "RotClipAccelX",   "RotClipAccelY",   "RotClipAccelZ"};
    for (int i = 0; i < 12; ++i)
        t.m_afClip[i] = v(clip[i]);
    t.m_fTorquePitchFactor = v("TorquePitchFactor");
    t.m_fTorqueRollFactor = v("TorqueRollFactor");
    t.m_fTorqueYawFactor = v("TorqueYawFactor");
}

// Library -----------------------------------------------------------------------------

CPhysicsDataLibrary::~CPhysicsDataLibrary()
{
    for (CPhysicsDataSet* set : m_kSets)
        delete set;
}

void CPhysicsDataLibrary::Initialize()
{
    Load();
    m_bLoaded = true;
}

// An exact, case-sensitive search through the sets in loading order. The name must not be null,
// since it goes straight to strcmp.
CPhysicsDataSet* CPhysicsDataLibrary::FindSet(const char* name) const
{
    for (CPhysicsDataSet* set : m_kSets)
        if (std::strcmp(set->GetCarName().GetChars(), name) == 0)
            return set;
    return nullptr;
}

// Cars that already have a set are skipped, so a repeated call adds only new names. Without
// metaphysics.ini the library stays as it is, and GetOrCreate still marks it as loaded and does
// not try again.
void CPhysicsDataLibrary::Load()
{
    CVoskRCPtr<CVoskIniFile> meta;
    OpenIniFile(meta, VoskString("metaphysics.ini"), "vehicle");
    if (!meta.IsValid())
        return;
    CVoskIniSection* vehicles = meta->GetSection("VEHICLES");
    const int count = vehicles->GetOrAddInt("count", 0);
    for (int i = 0; i < count && i < 65535; ++i) {
        // A number missing from the list gives the name "0", which is then handled like any other
        // car name; further gaps fall out as repeats of it.
        const VoskString name = vehicles->GetOrAddString(VoskString::Format("%d", i).GetChars(), "0");
        // The first entry of a name wins. A second set of that name could not be reached through
        // FindSet anyway.
        if (FindSet(name.GetChars()))
            continue;
        auto* set = new CPhysicsDataSet(name);
        set->ReadUpgradeDataFromFile(name, meta.Get());
        m_kSets.Add(set);
    }
}

CPhysicsDataLibrary* CPhysicsDataLibrary::GetInstance() { return g_pkLibrary; }

// Loads on the first call only; later calls return the same object. There is no lock, so the first
// call must not run beside another one.
CPhysicsDataLibrary* CPhysicsDataLibrary::GetOrCreate()
{
    if (!g_pkLibrary) {
        // Released at the application's shut-down (or by a direct destroy first).
        AddAppShutdownHook(&DestroyPhysicsDataLibrary);
        // The pointer is set before Load runs, so GetInstance already returns the library while
        // its sets are still being read.
        g_pkLibrary = new CPhysicsDataLibrary();
        g_pkLibrary->Load();
        g_pkLibrary->SetLoaded();
    }
    return g_pkLibrary;
}

// Frees the sets, and with them every template they handed out. Resetting the pointer lets the
// shut-down hook run after a direct call without harm, and lets GetOrCreate build a new library.
void DestroyPhysicsDataLibrary()
{
    delete g_pkLibrary;
    g_pkLibrary = nullptr;
}
