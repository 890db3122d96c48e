// The static-geometry scan (see VoskRaceChunkSystemScan.h).
#include "level/VoskRaceChunkSystemScan.h"

#include "app/frame/NiApplication.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectType.h"
#include "level/VoskTrackSettingsFile.h"

#include <cstring>
#include <strings.h>

namespace {

// Walks a track scene, gives the chunk system its delimiters and landmarks, and counts static
// geometry that no chunk name pattern claims. ScanStaticGeometry starts the walk; Visit passes
// nodes to VisitNode and handles geometry itself, and both hand what is unclaimed to CountUnknown.
// VisitNode makes its tests in a fixed order, and an ignored subtree, a game object or a landmark
// ends the descent at that node. The name parsers decide what counts as chunk geometry, both for
// the node itself and for the nodes above it on the path. The switches for counting and uploading
// sit in one file-wide copy that Settings fills on first use.
struct SScanSettings {
    bool m_bRead = false;
    bool m_bIgnoreUnknown = true;
    bool m_bUploadNodes = false;
    bool m_bUploadGeometry = false;
};
SScanSettings s_settings;

const SScanSettings& Settings()
{
    if (!s_settings.m_bRead) {
        // Set before the file is looked up, so a run without a main settings file keeps the
        // defaults and does not ask again until ResetSettings.
        s_settings.m_bRead = true;
        if (CVoskIniFile* main = VoskGetMainSettingsFile()) {
            // Taken before the lookups because GetOrAddBool can add missing keys;
            // VoskSaveIniDefaults needs the earlier count to compare with.
            const std::uint32_t before = VoskCountIniEntries(main);
            if (CVoskIniSection* section = main->GetSection("ChunkSystem")) {
                // The key's name is the file's own, spelling included.
                s_settings.m_bIgnoreUnknown = section->GetOrAddBool("IgoreUnknownChunks", true);
                s_settings.m_bUploadNodes = section->GetOrAddBool("UploadUnknownNodes", false);
                s_settings.m_bUploadGeometry = section->GetOrAddBool("UploadUnknownGeometry", false);
            }
            VoskSaveIniDefaults(main, before);
        }
    }
    return s_settings;
}

NiRenderer* AppRenderer()
{
    // Null without an application, so callers test the result and skip the upload.
    NiApplication* app = GetApplication();
    return app ? app->GetRenderer() : nullptr;
}

// Digits from text; false without any or past the limit.
bool ReadNumber(const char*& text, std::int32_t limit, std::int32_t& value)
{
    // Remembered so that text without a single digit can be told from a real 0. The text pointer
    // itself moves past the digits, and the callers go on from there.
    const char* start = text;
    std::int64_t n = 0;
    while (*text >= '0' && *text <= '9') {
        // The value is held at limit + 1 once it passes the limit, so a long run of digits cannot
        // overflow but is still consumed to its end. With limit 50, "517" goes 5, 51, then 517 cut
        // to 51, and the result is false.
        n = n * 10 + (*text - '0');
        if (n > limit)
            n = limit + 1;
        ++text;
    }
    value = static_cast<std::int32_t>(n);
    return text != start && n <= limit;
}

} // namespace

void CVoskRaceChunkSystemIteratorStaticGeom::ResetSettings() { s_settings = SScanSettings(); }

CVoskRaceChunkSystemIteratorStaticGeom::CVoskRaceChunkSystemIteratorStaticGeom(CVoskRaceChunkSystem* system,
                                                                               CVoskGameLevel* level,
                                                                               bool building)
    : CVoskNiObjectIterator(building ? 1 : 0), m_pkSystem(system), m_pkLevel(level)
{
}

bool CVoskRaceChunkSystemIteratorStaticGeom::ParseChunkCode(const char* name, std::int32_t* number)
{
    if (!name || strncasecmp(name, "CHC", 3) != 0)
        return false;
    const char* at = name + 3;
    std::int32_t value = 0;
    // The number must end the name: "chc12" gives 12, while "CHC", "CHC12a" and "CHC5000" are
    // refused.
    if (!ReadNumber(at, 4999, value) || *at != '\0')
        return false;
    if (number)
        *number = value;
    return true;
}

bool CVoskRaceChunkSystemIteratorStaticGeom::ParseChunkTextureName(const char* name, std::int32_t* number)
{
    if (!name)
        return false;
    // Each "Ch" gets a try, because an earlier one may have no valid number after it: in
    // "Chrome_Ch7_Tex2" the first fails on 'r' and the second gives 7.
    for (const char* at = std::strstr(name, "Ch"); at; at = std::strstr(at + 1, "Ch")) {
        const char* digits = at + 2;
        std::int32_t value = 0;
        if (!ReadNumber(digits, 50, value))
            continue;
        // ReadNumber has moved digits past the number, so "Tex" is looked for only behind it. A
        // "Tex" without a digit right after it is passed over in favour of a later one.
        for (const char* tex = std::strstr(digits, "Tex"); tex; tex = std::strstr(tex + 1, "Tex"))
            if (tex[3] >= '0' && tex[3] <= '9') {
                if (number)
                    *number = value;
                return true;
            }
    }
    return false;
}

void CVoskRaceChunkSystemIteratorStaticGeom::ReadLandmarkRanges(const CVoskIniFile& text,
                                                                CVoskArray<CVoskRaceChunkSystem::SRange>& out)
{
    // Counts missing numbers in a row and starts again at each section found, so gaps of up to
    // nine in the numbering are bridged.
    std::int32_t misses = 0;
    for (std::int32_t n = 0; misses < 10; ++n) {
        const VoskString name = VoskString::Format("LandmarkRange%d", n);
        const CVoskIniSection* section = text.FindSection(name.GetChars());
        if (!section) {
            ++misses;
            continue;
        }
        misses = 0;
        const std::int32_t from = section->GetInt("FromChunk", 0);
        const std::int32_t to = section->GetInt("ToChunk", 0);
        // Equal ends wrap too. From 40 to 5 becomes 40 to the largest integer plus 0 to 5, which
        // needs no chunk count here; from 5 to 5, or a section with neither key, covers the whole
        // ring.
        if (static_cast<std::uint32_t>(to) > static_cast<std::uint32_t>(from)) {
            out.Add(CVoskRaceChunkSystem::SRange{from, to});
        } else {
            out.Add(CVoskRaceChunkSystem::SRange{from, 2147483647});
            out.Add(CVoskRaceChunkSystem::SRange{0, to});
        }
    }
}

bool CVoskRaceChunkSystemIteratorStaticGeom::IsInsideChunkGeometry() const
{
    // The path ends with the visited object; look at those above it.
    for (std::uint32_t i = 0; i + 1 < m_kPath.GetSize(); ++i) {
        const char* name = m_kPath[i]->GetName();
        if (NiIsKindOf<NiNode>(m_kPath[i].Get()) && (ParseChunkCode(name) || ParseChunkTextureName(name)))
            return true;
    }
    return false;
}

void CVoskRaceChunkSystemIteratorStaticGeom::CountUnknown(NiAVObject* object, bool node)
{
    // With the first switch off nothing is counted and nothing uploaded, whatever the other two
    // say.
    const SScanSettings& settings = Settings();
    if (!settings.m_bIgnoreUnknown)
        return;
    // The flag must match the object's real class, since the casts below are unchecked.
    if (node) {
        ++m_iUnknownNodes;
        if (settings.m_bUploadNodes)
            if (NiRenderer* renderer = AppRenderer())
                MarkStaticTriGeometryTree(static_cast<NiNode*>(object), renderer);
    } else {
        ++m_iUnknownGeometry;
        if (settings.m_bUploadGeometry)
            if (NiRenderer* renderer = AppRenderer())
                MarkStaticTriGeometry(static_cast<NiGeometry*>(object), renderer);
    }
}

void CVoskRaceChunkSystemIteratorStaticGeom::Visit(NiAVObject* object, bool& descend)
{
    if (auto* node = NiDynamicCast<NiNode>(object)) {
        VisitNode(node, descend);
        return;
    }
    // Geometry that recognised chunk geometry holds belongs to that chunk.
    if (NiIsKindOf<NiGeometry>(object) && !IsInsideChunkGeometry())
        CountUnknown(object, false);
}

void CVoskRaceChunkSystemIteratorStaticGeom::VisitNode(NiNode* node, bool& descend)
{
    // A node without text reads as an empty one: no key is set.
    const CVoskSharedIni ini = GetNodeSettings(node);
    // Tested first, so this key also silences delimiters and landmarks at or below the node.
    if (ini->GetBool("VizMgr", "TrackOptIgnoreRecursive", false)) {
        descend = false;
        return;
    }
    const VoskString typeName = ini->GetString("General", "Type", "");
    const bool isObject = CVoskGameObjectNiNodeExtraData::FindGameObject(node) != nullptr;
    // Without a level no type name can match, and only nodes that already carry a game object are
    // stopped here.
    const bool isType = typeName.GetLength() && m_pkLevel && m_pkLevel->FindType(typeName);
    if (isObject || isType) {
        if (strcasecmp(typeName.GetChars(), "VoskChunkDelimiter") == 0 && m_pkSystem)
            m_pkSystem->CreateDelimiterFromNode(node);
        descend = false;
        return;
    }
    if (ini->GetBool("General", "IsLandmark", false)) {
        auto* landmark = new CVoskRaceChunkSystem::SLandmark;
        landmark->m_spNode = node;
        ReadLandmarkRanges(*ini, landmark->m_aRanges);
        // The system's list takes over the landmark only when Add succeeds; otherwise it is freed
        // here.
        if (!m_pkSystem || !m_pkSystem->m_aLandmarks.Add(landmark))
            delete landmark;
        if (NiRenderer* renderer = AppRenderer())
            MarkStaticTriGeometryTree(node, renderer);
        descend = false;
        return;
    }
    const char* name = node->GetName();
    // Leaves descend as it was, so nodes inside chunk geometry can still be visited;
    // IsInsideChunkGeometry then keeps their geometry out of the counts.
    if (ParseChunkCode(name) || ParseChunkTextureName(name))
        return;
    // A node counts as unknown only if it has children and all of them are geometry. Empty slots
    // in the child array are skipped and do not spoil the match.
    bool allGeometry = node->GetChildCount() > 0;
    for (unsigned int i = 0; i < node->GetArrayCount() && allGeometry; ++i)
        if (NiAVObject* child = node->GetAt(i))
            allGeometry = NiIsKindOf<NiGeometry>(child);
    if (allGeometry && CVoskRaceChunkSystem::ParseChunkRootIndex(name) < 0 && !IsInsideChunkGeometry())
        CountUnknown(node, true);
}

void ScanStaticGeometry(CVoskRaceChunkSystem* system, CVoskGameLevel* level, NiNode* sceneRoot)
{
    CVoskRaceChunkSystemIteratorStaticGeom walk(system, level, true);
    // What outlasts the walk is kept in the system: the delimiters made and the landmarks added.
    walk.Traverse(sceneRoot);
}
