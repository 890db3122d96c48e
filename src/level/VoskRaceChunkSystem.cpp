// The race chunk system (see VoskRaceChunkSystem.h).
#include "level/VoskRaceChunkSystem.h"

#include "app/frame/NiApplication.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "app/scene/VoskNiTextureCache.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/RaceGameLevel.h"
#include "level/ShadowSkin.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystemScan.h"
#include "level/VoskSpecularInfo.h"
#include "level/VoskWaypointSystem.h"
#include "platform/physics/PhysicsKitCooked.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <vector>

// Turns a loaded track scene into a closed ring of chunks and works out their planes across the
// road, how far to look ahead and back from them, and their shadow triangles. Init runs the steps
// in the order they depend on: batch settings, chunks, planes, batch groups, the static scan,
// delimiters, ranges and waypoints. The methods address a chunk by its position in m_aChunks, and
// WrapIndex joins the end of that array to its start. SetShadowSkin reads the chunks and their
// planes, so it must come after both are made.
CVoskRaceChunkSystem::CVoskRaceChunkSystem(bool culling) : m_ucCulling(culling ? 1 : 0) {}

CVoskRaceChunkSystem::~CVoskRaceChunkSystem()
{
    ClearChunks();
    for (SLandmark* landmark : m_aLandmarks)
        delete landmark;
}

void CVoskRaceChunkSystem::ClearChunks()
{
    for (CVoskRaceChunk* chunk : m_aChunks)
        delete chunk;
    m_aChunks.RemoveAll(true);
}

void CVoskRaceChunkSystem::SetDefaults(std::int32_t lookAhead, std::int32_t lookBack, std::int32_t minimum)
{
    m_iDefaultLookAhead = lookAhead;
    m_iDefaultLookBack = lookBack;
    m_iDefaultMinimum = minimum;
}

std::int32_t CVoskRaceChunkSystem::WrapIndex(std::int32_t index, std::int32_t offset) const
{
    const std::int64_t count = m_aChunks.GetSize();
    if (count == 0)
        return -1;
    // Done in 64 bits so that index plus offset cannot overflow. In a ring of 10, index 0 and
    // offset -1 give 99 % 10 = 9. An offset beyond the ten added laps leaves a negative remainder,
    // which the next step lifts into range: -205 gives -105 % 10 = -5, then 5.
    std::int64_t value = (static_cast<std::int64_t>(index) + offset + 10 * count) % count;
    if (value < 0)
        value += count;
    return static_cast<std::int32_t>(value);
}

bool CVoskRaceChunkSystem::HasChunk(std::int32_t index) const
{
    return index >= 0 && static_cast<std::uint32_t>(index) < m_aChunks.GetSize() &&
           m_aChunks[index] != nullptr;
}

CVoskRaceChunk* CVoskRaceChunkSystem::AddChunk(const NiPoint3& origin, NiNode* root)
{
    auto* chunk = new CVoskRaceChunk(static_cast<std::int32_t>(m_aChunks.GetSize()), origin, root);
    // If the array cannot take the chunk, it is deleted here and the caller gets null; otherwise
    // the system owns it and the caller borrows the pointer.
    if (!m_aChunks.Add(chunk)) {
        delete chunk;
        return nullptr;
    }
    return chunk;
}

// Reads the number of a name such as "ChunkRoot[07]", here 7, in either letter case; -1 means the
// name is no chunk root. The shortest valid name has 12 characters: ten up to the opening bracket,
// one digit and the closing bracket. Text after that bracket is ignored.
std::int32_t CVoskRaceChunkSystem::ParseChunkRootIndex(const char* name)
{
    if (!name)
        return -1;
    const std::size_t length = std::strlen(name);
    if (length < 12 || strncasecmp(name, "ChunkRoot", 9) != 0 || name[9] != '[')
        return -1;
    std::size_t at = 10;
    std::int64_t value = 0;
    while (at < length && name[at] >= '0' && name[at] <= '9') {
        value = value * 10 + (name[at] - '0');
        // Tested after each digit, so a long run of digits cannot overflow the value, and the
        // number of slots BuildChunks makes for it stays bounded.
        if (value > kMaxChunkNumber)
            return -1;
        ++at;
    }
    if (at == 10 || at >= length || name[at] != ']')
        return -1;
    return static_cast<std::int32_t>(value);
}

// ---------------------------------------------------------------- building

void CVoskRaceChunkSystem::Init(NiNode* sceneRoot, CVoskIniFile* trackIni, CVoskGameLevel* level)
{
    m_spSceneRoot = sceneRoot;
    m_sSceneName = trackIni ? trackIni->GetName() : VoskString();
    SetUpBatching();
    BuildChunks(sceneRoot);
    ComputeChunkPlanes();
    if (!m_spTextureCache.IsValid())
        m_spTextureCache = new CVoskNiTextureCache("CVoskRaceChunkSystem");
    if (!m_spSpecularInfo.IsValid())
        m_spSpecularInfo = new CVoskSpecularInfo;
    const auto* race = dynamic_cast<const CRaceGameLevel*>(level);
    m_spSpecularInfo->Init(m_sSceneName.GetChars(), m_spTextureCache.Get(),
                           race ? race->GetTimeOfDayIndex() : 0);
    // Needs the chunks, which receive their group here, and the specular info set up just above,
    // which the groups are built with.
    CreateBatchManagers();
    if (sceneRoot)
        ScanStaticGeometry(this, level, sceneRoot);
    AttachChunkRoots();
    // Delimiters have to be final before the ranges are computed, because ComputeChunkRanges
    // copies their values into the chunks.
    ApplyDelimiterIni(trackIni);
    ComputeChunkRanges();
    if (level && level->GetWaypointSystem()) {
        CVoskWaypointSystem* waypoints = level->GetWaypointSystem();
        waypoints->Init(level, trackIni, sceneRoot, true);
        for (std::uint32_t i = 0; i < waypoints->GetCount(); ++i) {
            CVoskGameObjectWaypoint* w = waypoints->GetAt(i);
            if (w->m_sNumber == -1)
                continue;
            // Chunk numbers come from the track file: one naming no chunk of
            // this ring joins none.
            if (CVoskRaceChunk* chunk = GetChunk(w->m_sChunk))
                chunk->m_aWaypoints.Add(w);
        }
    }
    NiApplication* app = GetApplication();
    UploadStaticBatches(app ? app->GetRenderer() : nullptr);
    // Batches the scene draws itself stay in it.
    if (!m_kBatching.DrawsSeparately())
        ReattachBatchRoot();
}

void CVoskRaceChunkSystem::BuildChunks(NiNode* sceneRoot)
{
    // The build is all or nothing: after a failed check the ring is empty and m_sBuildDiagnostic
    // tells why. The old chunks go first in either case.
    ClearChunks();
    m_sBuildDiagnostic = VoskString();
    if (!sceneRoot) {
        m_sBuildDiagnostic = VoskString("no scene");
        return;
    }
    CVoskArray<NiPointer<NiNode>> roots;
    // Counts the slots that still have no node. Meeting "ChunkRoot[2]" first makes three slots and
    // leaves 2 empty; numbers 0 and 1 then bring the count to 0. A number met twice replaces the
    // node and leaves the count alone.
    std::int32_t holes = 0;
    NiPointer<NiVoskChunkListStreamable> list;
    // Depth-first, parents before children, with an explicit stack.
    CVoskArray<NiAVObject*, std::int32_t> pending;
    pending.Add(sceneRoot);
    while (!pending.IsEmpty()) {
        NiAVObject* object = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        if (NiIsKindOf<NiVoskChunkListStreamable>(object) && !list && object->GetParent()) {
            NiAVObject* named = object->GetParent()->FindByName("ChunkDefList");
            if (auto* found = NiDynamicCast<NiVoskChunkListStreamable>(named))
                list = found;
        }
        auto* node = NiDynamicCast<NiNode>(object);
        if (!node)
            continue;
        const std::int32_t n = ParseChunkRootIndex(node->GetName());
        if (n >= 0) {
            const std::uint32_t slot = static_cast<std::uint32_t>(n);
            while (roots.GetSize() <= slot) {
                if (!roots.Add(NiPointer<NiNode>()))
                    break;
                ++holes;
            }
            if (slot < roots.GetSize()) {
                if (!roots[slot])
                    --holes;
                roots[slot] = node;
            }
        }
        // Pushed from the last child to the first, so that the first is taken off the stack next
        // and children keep their order.
        for (unsigned int i = node->GetArrayCount(); i-- > 0;)
            if (NiAVObject* child = node->GetAt(i))
                pending.Add(child);
    }
    // These checks guard the loop below: it takes roots[i] for list entry i, so both must have the
    // same length and no slot may be empty.
    if (!list) {
        m_sBuildDiagnostic = VoskString("the scene has no chunk list \"ChunkDefList\"");
    } else if (list->GetCount() != roots.GetSize()) {
        m_sBuildDiagnostic =
            VoskString::Format("the chunk list has %u entries but the scene %u chunk root slots",
                               list->GetCount(), roots.GetSize());
    } else if (holes > 0) {
        m_sBuildDiagnostic = VoskString::Format("%d chunk numbers have no \"ChunkRoot\" node", holes);
    }
    if (m_sBuildDiagnostic.GetLength()) {
        VoskLevelLog("Race chunks not built: %s", m_sBuildDiagnostic.GetChars());
        if (list)
            DetachFromParent(list);
        return;
    }
    for (std::uint32_t i = 0; i < list->GetCount(); ++i) {
        const NiVoskChunkListStreamable::SEntry& entry = list->GetEntry(i);
        auto* chunk = new CVoskRaceChunk(entry.m_iIndex, entry.m_kOrigin, roots[i]);
        chunk->m_spColors = entry.m_spColors;
        chunk->CollectRoadNodes();
        m_aChunks.Add(chunk);
    }
    m_iPositionMode = list->GetPositionMode();
    DetachFromParent(list);
}

void CVoskRaceChunkSystem::ComputeChunkPlanes()
{
    const std::int32_t count = GetChunkCount();
    for (std::int32_t i = 0; i < count; ++i) {
        // The direction runs from the previous origin to the next, flattened so that the plane
        // stands upright. Neighbours at (0,0,0) and (10,0,4) give (10,0,0) and then (1,0,0).
        NiPoint3 normal = m_aChunks[WrapIndex(i, 1)]->m_kOrigin - m_aChunks[WrapIndex(i, -1)]->m_kOrigin;
        normal.z = 0.0f;
        // In a ring of one or two chunks both neighbours are the same chunk, and a zero difference
        // cannot be normalized. The zero normal makes later plane distances 0, which
        // FindChunkIndex counts as in front.
        if (normal.Length() > 0.000001f)
            normal.Normalize();
        else
            normal = NiPoint3(0.0f, 0.0f, 0.0f);
        m_aChunks[i]->m_kNormal = normal;
    }
}

// ---------------------------------------------------------------- searching

std::int32_t CVoskRaceChunkSystem::FindNearestChunk(const NiPoint3& point) const
{
    std::int32_t best = -1;
    float bestDistance = FLT_MAX;
    for (std::uint32_t i = 0; i < m_aChunks.GetSize(); ++i) {
        const float d = (m_aChunks[i]->m_kOrigin - point).SqrLength();
        // The test for best < 0 takes the first chunk whatever its distance, so -1 comes back only
        // for an empty ring. On a tie the lower index stays.
        if (best < 0 || d < bestDistance) {
            best = static_cast<std::int32_t>(i);
            bestDistance = d;
        }
    }
    return best;
}

std::int32_t CVoskRaceChunkSystem::FindChunkIndex(const NiPoint3& point, std::int32_t hint) const
{
    const std::int32_t count = GetChunkCount();
    if (count == 0)
        return -1;
    // A hint that names no chunk is no hint.
    if (!HasChunk(hint))
        return FindNearestChunk(point);
    const CVoskRaceChunk* start = m_aChunks[hint];
    // Chunk i covers the stretch from its own plane to the next one's, and the walk goes from the
    // hint until a plane changes side. For a point between planes 5 and 6, hint 3 goes forward,
    // finds the point behind 6 and returns 5; hint 8 goes back and returns 5, the first plane with
    // the point in front. Planes have no sideways end, so a hint far from the point can stop on
    // another stretch.
    const float s0 = (point - start->m_kOrigin).Dot(start->m_kNormal);
    const std::int32_t direction = s0 >= 0.0f ? 1 : -1;
    std::int32_t i = hint;
    for (std::int32_t step = 0; step < count; ++step) {
        i = WrapIndex(i, direction);
        const CVoskRaceChunk* chunk = m_aChunks[i];
        const float s = (point - chunk->m_kOrigin).Dot(chunk->m_kNormal);
        if (direction < 0) {
            if (s >= 0.0f)
                return i;
        } else if (s < 0.0f) {
            return WrapIndex(i, -1);
        }
    }
    return FindNearestChunk(point);
}

// ---------------------------------------------------------------- delimiters

void CVoskRaceChunkSystem::CreateDelimiterFromNode(NiAVObject* node)
{
    auto* delimiter = new CVoskRaceChunkDelimiter;
    // Uses the node's world position, so its transforms must be current and the chunks built. An
    // empty ring gives -1, and the delimiter is then deleted below.
    const std::int32_t chunk = FindNearestChunk(node->GetWorldTranslate());
    const VoskString text = GetNodeUserText(node);
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(VoskString("ChunkDelimiter"), text);
    const CVoskIniSection* section = ini->FindSection("ChunkDelimiter");
    delimiter->m_iLookAheadNrChunks = CVoskIniSection::QueryInt(section, "LookAheadNrChunks", -2);
    delimiter->m_iLookAheadUntil = CVoskIniSection::QueryInt(section, "LookAheadUntil", -2);
    delimiter->m_iLookBackNrChunks = CVoskIniSection::QueryInt(section, "LookBackNrChunks", -2);
    delimiter->m_iLookBackUntil = CVoskIniSection::QueryInt(section, "LookBackUntil", -2);
    delimiter->m_fCameraCeiling = CVoskIniSection::QueryFloat(section, "CameraCeiling", 0.0f);
    if (CVoskRaceChunk* target = GetChunk(chunk))
        target->SetDelimiter(delimiter);
    else
        delete delimiter;
    if (!m_ucLeaveDelimiters)
        DetachFromParent(node);
}

void CVoskRaceChunkSystem::ApplyDelimiterIni(CVoskIniFile* trackIni)
{
    // Saved before the ini values overwrite them, and also without an ini file, so each delimiter
    // that exists at this point has a push for PopDelimiterStates to undo.
    for (CVoskRaceChunk* chunk : m_aChunks)
        if (chunk->m_pkDelimiter)
            chunk->m_pkDelimiter->PushState();
    if (!trackIni)
        return;
    for (CVoskRaceChunk* chunk : m_aChunks) {
        const VoskString name = VoskString::Format("ChunkDelimiter%d", chunk->m_iIndex);
        const CVoskIniSection* section = trackIni->FindSection(name.GetChars());
        if (!section)
            continue;
        if (!chunk->m_pkDelimiter)
            chunk->SetDelimiter(new CVoskRaceChunkDelimiter);
        CVoskRaceChunkDelimiter* d = chunk->m_pkDelimiter;
        // A section replaces the delimiter's values as a whole: a key it leaves out becomes -2, or
        // 0 for the ceiling, even if the scene node had set it.
        d->m_iLookAheadNrChunks = section->GetInt("LookAheadNrChunks", -2);
        d->m_iLookAheadUntil = section->GetInt("LookAheadUntil", -2);
        d->m_iLookBackNrChunks = section->GetInt("LookBackNrChunks", -2);
        d->m_iLookBackUntil = section->GetInt("LookBackUntil", -2);
        d->m_iMinimumNrChunks = section->GetInt("MinimumNrChunks", -2);
        d->m_fCameraCeiling = section->GetFloat("CameraCeiling", 0.0f);
    }
}

void CVoskRaceChunkSystem::PopDelimiterStates()
{
    // Changes the delimiters alone. The chunks keep their computed ranges until ComputeChunkRanges
    // runs again.
    for (CVoskRaceChunk* chunk : m_aChunks)
        if (chunk->m_pkDelimiter)
            chunk->m_pkDelimiter->PopState();
}

namespace {

// How the running value goes on from one chunk to the next: Default and Fixed repeat it, while
// Counting lowers it by one, so that the ranges of successive chunks end at the same chunk.
enum class RangeMode {
    Default,
    Fixed,
    Counting
};

} // namespace

void CVoskRaceChunkSystem::ComputeChunkRanges()
{
    const std::int32_t count = GetChunkCount();
    if (count == 0)
        return;
    // Carried forward from one delimiter to the next, a ceiling of 0 included. Chunks before the
    // first delimiter get 0, as this value does not wrap round.
    float ceiling = 0.0f;
    for (CVoskRaceChunk* chunk : m_aChunks) {
        if (chunk->m_pkDelimiter)
            ceiling = chunk->m_pkDelimiter->m_fCameraCeiling;
        chunk->m_iLookAhead = m_iDefaultLookAhead;
        chunk->m_iLookBack = m_iDefaultLookBack;
        chunk->m_iMinimum = m_iDefaultMinimum;
        chunk->m_fCameraCeiling = ceiling;
    }

    // One pass in the given direction (forward for look-ahead, backward for
    // look-back), then the wrap-around of a stretch that runs off the end.
    auto pass = [&](bool ahead) {
        const std::int32_t defaultValue = ahead ? m_iDefaultLookAhead : m_iDefaultLookBack;
        auto nr = [&](const CVoskRaceChunkDelimiter* d) {
            return ahead ? d->m_iLookAheadNrChunks : d->m_iLookBackNrChunks;
        };
        auto until = [&](const CVoskRaceChunkDelimiter* d) {
            return ahead ? d->m_iLookAheadUntil : d->m_iLookBackUntil;
        };
        auto store = [&](CVoskRaceChunk* chunk, std::int32_t value) {
            (ahead ? chunk->m_iLookAhead : chunk->m_iLookBack) = value;
        };
        std::int32_t value = defaultValue;
        RangeMode mode = RangeMode::Default;
        for (std::int32_t k = 0; k < count; ++k) {
            const std::int32_t i = ahead ? k : count - 1 - k;
            CVoskRaceChunk* chunk = m_aChunks[i];
            if (const CVoskRaceChunkDelimiter* d = chunk->m_pkDelimiter) {
                // A fixed number wins over an end chunk, and -1 resets to the default when neither
                // is 0 or more. A delimiter with -2 in both leaves the running stretch as it is.
                if (nr(d) >= 0) {
                    value = nr(d);
                    mode = RangeMode::Fixed;
                } else if (until(d) >= 0) {
                    // Distance to the end chunk, with a lap added when it lies across the ring's
                    // seam. Looking ahead in a ring of 20 from chunk 18 until 3 gives -15, then 5:
                    // chunks 18 and 19 store 5 and 4, and the second loop stores 3, 2 and 1 in
                    // chunks 0 to 2 and stops at 3.
                    value = ahead ? until(d) - i : i - until(d);
                    if (value < 0)
                        value += count;
                    mode = RangeMode::Counting;
                } else if (nr(d) == -1 || until(d) == -1) {
                    value = defaultValue;
                    mode = RangeMode::Default;
                }
            }
            if (mode == RangeMode::Counting && value <= 0) {
                value = defaultValue;
                mode = RangeMode::Default;
            }
            store(chunk, value);
            if (mode == RangeMode::Counting)
                --value;
        }
        if (mode == RangeMode::Default)
            return;
        for (std::int32_t k = 0; k < count; ++k) {
            const std::int32_t i = ahead ? k : count - 1 - k;
            CVoskRaceChunk* chunk = m_aChunks[i];
            // The stretch ends at the first delimiter that says something for this direction, a
            // reset with -1 included; one with -2 in both is passed over. A fixed value from a
            // single delimiter thus runs round the ring back to it.
            if (const CVoskRaceChunkDelimiter* d = chunk->m_pkDelimiter)
                if (nr(d) != -2 || until(d) != -2)
                    break;
            if (mode == RangeMode::Counting && value <= 0)
                break;
            store(chunk, value);
            if (mode == RangeMode::Counting)
                --value;
        }
    };
    pass(true);
    pass(false);

    std::int32_t minimum = m_iDefaultMinimum;
    // Walks backward, so a minimum holds for the delimiter's chunk and those before it. Minimums
    // of 2 at chunk 4 and 6 at chunk 9 give 2 for chunks 0 to 4, 6 for 5 to 9 and the default
    // after that.
    for (std::int32_t i = count - 1; i >= 0; --i) {
        CVoskRaceChunk* chunk = m_aChunks[i];
        if (const CVoskRaceChunkDelimiter* d = chunk->m_pkDelimiter) {
            if (d->m_iMinimumNrChunks >= 0)
                minimum = d->m_iMinimumNrChunks;
            else if (d->m_iMinimumNrChunks == -1)
                minimum = m_iDefaultMinimum;
        }
        chunk->m_iMinimum = minimum;
    }
    for (CVoskRaceChunk* chunk : m_aChunks) {
        if (chunk->m_iLookAhead > count)
            chunk->m_iLookAhead = count;
        if (chunk->m_iLookBack > count)
            chunk->m_iLookBack = count;
        if (chunk->m_iMinimum > count)
            chunk->m_iMinimum = count;
    }
}

// ---------------------------------------------------------------- roots

void CVoskRaceChunkSystem::AttachChunkRoots()
{
    if (!m_spSceneRoot)
        return;
    for (CVoskRaceChunk* chunk : m_aChunks)
        if (!chunk->m_spRoot->GetParent())
            m_spSceneRoot->AttachChild(chunk->m_spRoot);
    m_spSceneRoot->Update(-1.0f, false);
    m_spSceneRoot->UpdatePropertyState();
    m_spSceneRoot->UpdateEffectState();
}

void CVoskRaceChunkSystem::DetachChunkRoots()
{
    for (CVoskRaceChunk* chunk : m_aChunks) {
        NiNode* parent = chunk->m_spRoot->GetParent();
        if (!parent)
            continue;
        // The chunk's counted pointer keeps the root alive without a parent. Detaching leaves an
        // empty slot in the parent's child array, and dropping the trailing ones stops the array
        // from growing over repeated attaching.
        parent->DetachChild(chunk->m_spRoot);
        parent->DropTrailingEmptySlots();
    }
}

// ---------------------------------------------------------------- shadow skin

namespace {

namespace cooked = physkit::cooked;

// The chunks' shadow sets depend only on the skin's triangles and the
// chunks' planes: a second start of a track takes them from the cooked cache
// instead of splitting the skin again. The kind names the split's rules; a
// change to them takes another.
constexpr std::uint32_t kCookedSkinSetsKind = 0x534B4E31u;

// Hashes what the split depends on, so a change to the skin, the reach or a plane leads to another
// record. The counts go first, which keeps the borders between the arrays after them unambiguous.
// Points are hashed as raw bytes.
cooked::SKey SkinSetsKey(const CShadowSkin& skin, const std::vector<NiPoint3>& origins,
                         const std::vector<NiPoint3>& normals)
{
    cooked::CHasher hasher(kCookedSkinSetsKind);
    const std::uint32_t counts[2] = {static_cast<std::uint32_t>(origins.size()), skin.m_aVertices.GetSize()};
    const float reach = CShadowSkin::kSlabReachSquared;
    hasher.Add(counts, sizeof(counts));
    hasher.Add(&reach, sizeof(reach));
    hasher.Add(origins.data(), origins.size() * sizeof(NiPoint3));
    hasher.Add(normals.data(), normals.size() * sizeof(NiPoint3));
    // A collected skin is keyed by what it was collected from (hashed as it
    // was collected, a fraction of its vertices' bytes); any other by its
    // vertices. The word before tells the two apart.
    cooked::SKey source;
    const std::uint32_t bySource = skin.GetSourceKey(source) ? 1u : 0u;
    hasher.Add(&bySource, sizeof(bySource));
    if (bySource)
        hasher.Add(&source, sizeof(source));
    else
        hasher.Add(skin.m_aVertices.GetData(), std::size_t(skin.m_aVertices.GetSize()) * sizeof(NiPoint3));
    return hasher.Finish();
}

} // namespace

// Gives the chunks their shadow triangles in one of three ways: sets stored with the skin, one
// whole set when culling is off or the stored sets do not fit, or sets cut here or read from the
// cache. In a set cut here, a chunk's slab is its shared set plus its own. Earlier sets are
// released first, so a null skin leaves none.
void CVoskRaceChunkSystem::SetShadowSkin(CShadowSkin* skin)
{
    m_spShadowSkin = skin;
    m_spWholeTriangles.Release();
    m_ucWholeSkinOnly = 0;
    for (CVoskRaceChunk* chunk : m_aChunks) {
        chunk->m_spSharedTriangles.Release();
        chunk->m_spOwnTriangles.Release();
    }
    if (!skin)
        return;
    const std::uint32_t count = m_aChunks.GetSize();
    if (NiVoskShadowSkinStreamable* stream = skin->m_spStream) {
        skin->m_aVertices = stream->m_aVertices;
        stream->m_aVertices.RemoveAll(true);
        const bool matches =
            stream->m_aFirstSets.GetSize() == count && stream->m_aSecondSets.GetSize() == count;
        if (m_ucCulling && !matches) {
            VoskLevelLog("Stored shadow skin has %u chunk sets for %u chunks; the whole track's set is used",
                         stream->m_aFirstSets.GetSize(), count);
            m_ucWholeSkinOnly = 1;
        }
        if (!m_ucCulling || m_ucWholeSkinOnly) {
            m_spWholeTriangles = skin->MakeWholeSet();
        } else {
            for (std::uint32_t i = 0; i < count; ++i) {
                m_aChunks[i]->m_spSharedTriangles = stream->m_aFirstSets[i];
                m_aChunks[i]->m_spOwnTriangles = stream->m_aSecondSets[i];
                if (m_aChunks[i]->m_spSharedTriangles.IsValid())
                    m_aChunks[i]->m_spSharedTriangles->SetSkin(skin);
                if (m_aChunks[i]->m_spOwnTriangles.IsValid())
                    m_aChunks[i]->m_spOwnTriangles->SetSkin(skin);
            }
        }
        stream->m_aFirstSets.RemoveAll(true);
        stream->m_aSecondSets.RemoveAll(true);
        skin->m_spStream = nullptr;
        return;
    }
    if (!m_ucCulling) {
        m_spWholeTriangles = skin->MakeWholeSet();
        return;
    }
    // Each chunk's slab reaches to the next chunk's plane, the last one's to
    // the first's: built in one pass over the skin.
    std::vector<CShadowSkinTriangles*> slabs(count);
    std::vector<NiPoint3> origins(count), normals(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        origins[i] = m_aChunks[i]->m_kOrigin;
        normals[i] = m_aChunks[i]->m_kNormal;
    }
    cooked::SKey key;
    std::string path;
    if (!cooked::GetFolder().empty() && count > 0) {
        key = SkinSetsKey(*skin, origins, normals);
        path = cooked::FileFor(key, "skin");
        std::string bytes, payload, why;
        std::vector<CVoskRCPtr<CShadowSkinTriangles>> sets;
        bool checked = false;
        if (cooked::ReadRecord(path, bytes, &checked)) {
            // Sets are handed out after the whole record has decoded, so a bad one leaves no chunk
            // half filled; it is reported, and the sets are built anew and written to the same
            // path.
            if (cooked::DecodeData(bytes.data(), bytes.size(), key, payload, why, checked) &&
                DecodeShadowSkinSets(payload, skin, 2 * count, sets, why)) {
                for (std::uint32_t i = 0; i < count; ++i) {
                    m_aChunks[i]->m_spSharedTriangles = sets[2 * i];
                    m_aChunks[i]->m_spOwnTriangles = sets[2 * i + 1];
                }
                return;
            }
            cooked::TellUnusable(path, why);
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        CVoskRCPtr<CShadowSkinTriangles> slab = new CShadowSkinTriangles;
        slab->SetSkin(skin);
        m_aChunks[i]->m_spSharedTriangles = slab;
        slabs[i] = slab.Get();
    }
    skin->BuildRingSlabs(slabs.data(), origins.data(), normals.data(), count);
    // Split: what chunk i+1's slab shares with chunk i stays in its first
    // set; the rest moves to its own set.
    for (std::uint32_t i = 0; i < count; ++i) {
        CVoskRaceChunk* chunk = m_aChunks[i];
        // Chunk i+1 is cut against chunk i's full slab, which the step before divided into shared
        // and own, so both are looked up. Chunk 0 has no own set yet, as it is cut in the last
        // step. If slab 4 has 10, 11, 12, 15 and slab 5 has 12, 14, 15, chunk 5 keeps 12 and 15 as
        // shared and 14 moves to its own set.
        CVoskRaceChunk* next = m_aChunks[WrapIndex(static_cast<std::int32_t>(i), 1)];
        CShadowSkinTriangles* nextSet = next->m_spSharedTriangles.Get();
        CVoskRCPtr<CShadowSkinTriangles> own = new CShadowSkinTriangles;
        own->SetSkin(nextSet->GetSkin());
        const CShadowSkinTriangles* mine = chunk->m_spSharedTriangles.Get();
        const CShadowSkinTriangles* mineOwn = chunk->m_spOwnTriangles.Get();
        // Chunk i's triangles sorted for lookups, and one pass over the next
        // set: searching the sets and closing gaps one by one made a track's
        // split quadratic in its slab sizes. The slabs are built in rising
        // order and the own sets below in falling order, so the two halves
        // are merged, not sorted (sorted after all should either be out of
        // order).
        std::vector<std::int32_t> known;
        // In a ring of one chunk the next set is this very set; it is left out of the lookup, so
        // its triangles move to the own set.
        if (mine && mine != nextSet)
            known.assign(mine->m_aTriangles.begin(), mine->m_aTriangles.end());
        const std::ptrdiff_t half = static_cast<std::ptrdiff_t>(known.size());
        if (mineOwn)
            known.insert(known.end(), std::make_reverse_iterator(mineOwn->m_aTriangles.end()),
                         std::make_reverse_iterator(mineOwn->m_aTriangles.begin()));
        const auto middle = known.begin() + half;
        if (std::is_sorted(known.begin(), middle) && std::is_sorted(middle, known.end()))
            std::inplace_merge(known.begin(), middle, known.end());
        else
            std::sort(known.begin(), known.end());
        CVoskArray<std::int32_t>& triangles = nextSet->m_aTriangles;
        const std::uint32_t count = triangles.GetSize();
        std::vector<bool> shared(count);
        for (std::uint32_t k = count; k-- > 0;) {
            const std::int32_t t = triangles[k];
            shared[k] = std::binary_search(known.begin(), known.end(), t);
            if (!shared[k])
                own->m_aTriangles.Add(t);
        }
        std::uint32_t kept = 0;
        // Closes the gaps in place: kept never passes k, so no unread entry is overwritten, and
        // the order stays.
        for (std::uint32_t k = 0; k < count; ++k)
            if (shared[k])
                triangles[kept++] = triangles[k];
        if (kept < count)
            triangles.RemoveAt(kept, count - kept);
        next->m_spOwnTriangles = own;
    }
    // The path is set when a cache folder is in use, and this point is reached when it held no
    // usable record. Writing waits for the last step, which cuts chunk 0. Shared goes before own,
    // as the reading loop takes them from positions 2i and 2i+1.
    if (!path.empty()) {
        std::vector<const CShadowSkinTriangles*> sets;
        for (const CVoskRaceChunk* chunk : m_aChunks) {
            sets.push_back(chunk->m_spSharedTriangles.Get());
            sets.push_back(chunk->m_spOwnTriangles.Get());
        }
        cooked::WriteRecord(path, cooked::EncodeData(key, EncodeShadowSkinSets(sets)));
    }
}
