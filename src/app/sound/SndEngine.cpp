/*
 * Keeps the sound groups, types and living sources of one engine instance and decides what may
 * reach the device. Loading fills groups and types from ini files; a request by name then finds
 * its type, and the back end makes the source. Three flags steer the calls: active means enabled
 * and running, sounding also needs the device open to be over. Update finishes a background open,
 * follows tracked sources, drops finished one-shots, ticks the device and last works through the
 * waiting list. Source lists hold uncounted pointers, so a source must unregister before it dies.
 */
#include "app/sound/SndEngine.h"

#include "app/sound/SndMemoryMgr.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskStringHash.h"

#include <algorithm>
#include <vector>

namespace {

CSndEngine* g_pSoundEngine = nullptr;

VoskString DefaultDataPath(const char* folder, const char* name)
{
    return VoskString::Format("data/%s/%s", folder ? folder : "", name ? name : "");
}

CSndEngine::DataPathFunction g_pfnDataPath = DefaultDataPath;

template <class T>
void RemoveValue(CVoskArray<T>& array, const T& value)
{
    std::int32_t i = array.Find(value);
    if (i >= 0)
        array.RemoveAt(static_cast<std::uint32_t>(i));
}

} // namespace

CSndEngine* GetSoundEngine() { return CSndEngine::CreateInstance(); }

CSndEngine* CSndEngine::GetInstance() { return g_pSoundEngine; }

void CSndEngine::InstallInstance(CSndEngine* engine)
{
    // The first engine wins; a later one is neither installed nor deleted and stays with its
    // caller.
    if (!g_pSoundEngine)
        g_pSoundEngine = engine;
}

void CSndEngine::DestroyInstance()
{
    CSndEngine* engine = g_pSoundEngine;
    // Cleared before the delete, so code that runs during destruction finds no instance instead of
    // a half-destroyed one.
    g_pSoundEngine = nullptr;
    delete engine;
}

void CSndEngine::SetDataPathFunction(DataPathFunction function)
{
    g_pfnDataPath = function ? function : DefaultDataPath;
}

VoskString CSndEngine::GetDataPath(const char* folder, const char* name)
{
    return g_pfnDataPath(folder, name);
}

CSndEngine::CSndEngine() = default;

CSndEngine::~CSndEngine()
{
    if (g_pSoundEngine == this)
        g_pSoundEngine = nullptr;
    // The counted lists go first: dropping a last reference may destroy a source, which must still
    // find the source lists in order to leave them.
    m_oneShots.RemoveAll(true);
    m_waiting.RemoveAll(true);
    // Sources held elsewhere outlive the engine: they give their voices back
    // now and forget the engine, its managers and their samples.
    for (CSndSource* s : m_sources2D)
        s->DetachEngine();
    for (CSndSource* s : m_sources3D)
        s->DetachEngine();
    m_sources2D.RemoveAll(true);
    m_sources3D.RemoveAll(true);
    m_tracked.RemoveAll(true);
    for (CVoskRCPtr<CSndType>& t : m_types)
        t->DetachEngine();
    m_types.RemoveAll(true);
    m_groups.RemoveAll(true);
    if (m_pMemoryMgr)
        m_pMemoryMgr->FreeAll();
    delete m_pMemoryMgr;
    m_pMemoryMgr = nullptr;
    delete m_pVoiceMgr;
    m_pVoiceMgr = nullptr;
}

CSndType* CSndEngine::CreateType() { return new CSndType(this); }

bool CSndEngine::Initialize(std::int32_t quality, std::int32_t poolSize, bool soundOff)
{
    m_listeners.Add(SSndListener{});
    m_iQuality = quality;
    m_ucEnabled = soundOff ? 0 : 1;
    if (m_ucEnabled) {
        bool ok = true;
        m_pMemoryMgr = CreateMemoryMgr();
        ok = m_pMemoryMgr && m_pMemoryMgr->Initialize(poolSize);
        if (ok) {
            m_pVoiceMgr = CreateVoiceMgr();
            ok = m_pVoiceMgr && m_pVoiceMgr->Initialize();
        }
        if (ok && BeginDeviceOpen()) {
            m_ucOpening = 1;
            m_ucRunning = 1;
            return true;
        }
        // A failed manager skips the device start, yet the failure branch still calls
        // ShutdownDevice, so a back end must accept that call without a start before it.
        ok = ok && StartDevice();
        if (ok) {
            m_iProvider = ChooseProvider();
            ok = m_iProvider != -1;
        }
        if (!ok) {
            // No device: the game goes on silently with dummy sources.
            ShutdownDevice();
            // Disabled but running is the silent state, in which CreateSource hands out dummies
            // and the group and type calls return early.
            m_ucEnabled = 0;
            m_ucRunning = 1;
            return false;
        }
    }
    m_ucRunning = 1;
    return true;
}

void CSndEngine::Shutdown()
{
    // Sources stop here without a device; ShutdownDevice gives up the open.
    m_ucOpening = 0;
    if (m_ucRunning)
        m_oneShots.RemoveAll(true);
    if (m_ucEnabled && m_ucRunning) {
        m_waiting.RemoveAll(true);
        // Every source lets go of its sample and voices before the device closes.
        std::vector<CSndSource*> all(m_sources2D.begin(), m_sources2D.end());
        all.insert(all.end(), m_sources3D.begin(), m_sources3D.end());
        for (CSndSource* s : all)
            s->StopAndUnload();
        if (m_pMemoryMgr)
            m_pMemoryMgr->FreeAll();
        ShutdownDevice();
    }
    m_ucRunning = 0;
}

void CSndEngine::Update()
{
    if (m_ucOpening)
        FinishDeviceOpen();
    if (!IsSounding())
        return;
    // Update3D may untrack or destroy other sources. The copy keeps the walk steady, and the Find
    // before each call skips pointers that have left the list without touching them.
    std::vector<CSndSource*> tracked(m_tracked.begin(), m_tracked.end());
    for (CSndSource* s : tracked)
        if (m_tracked.Find(s) >= 0)
            s->Update3D();
    for (std::int32_t i = static_cast<std::int32_t>(m_oneShots.GetSize()) - 1; i >= 0; --i)
        if (!m_oneShots[static_cast<std::uint32_t>(i)]->IsPlaying())
            m_oneShots.RemoveAt(static_cast<std::uint32_t>(i));
    UpdateDevice();
    ProcessWaitingList();
}

void CSndEngine::FinishDeviceOpen()
{
    const std::int32_t state = PollDeviceOpen();
    if (state == SND_DEVICE_OPENING)
        return;
    m_ucOpening = 0;
    bool ok = state == SND_DEVICE_OPEN;
    if (ok) {
        m_iProvider = ChooseProvider();
        ok = m_iProvider != -1;
    }
    if (!ok) {
        // As without a device: every source there is stays silent.
        m_waiting.RemoveAll(true);
        ShutdownDevice();
        m_ucEnabled = 0;
        return;
    }
    // What was asked for while the device opened reaches it now; the waiting
    // looping plays start in this update.
    SetSpeakerType(m_iSpeakerType);
    SetRoomType(m_iRoomType);
    // SetListener only stores its values while the device opens, so listener 0 has to be sent
    // here.
    ApplyListener(0);
    for (const CVoskRCPtr<CSndType>& t : m_types)
        Preload(t.Get());
}

// Starts re-triggered sources once they have fallen silent. An entry with delay 1 spends its first
// pass counting down; if its source still plays on passes 2 and 3 it is kept, and on pass 4 the
// third retry drops it. The flag checked first stops a nested call from walking the list again.
void CSndEngine::ProcessWaitingList()
{
    if (m_ucProcessingWaiting)
        return;
    m_ucProcessingWaiting = 1;
    for (std::uint32_t i = 0; i < m_waiting.GetSize();) {
        CVoskRCPtr<CWaitingToPlayEntry> e = m_waiting[i];
        if (!e->m_pSource) {
            m_waiting.RemoveAt(i);
        } else if (e->m_iDelay >= 1) {
            --e->m_iDelay;
            ++i;
        } else if (e->m_pSource->IsPlaying()) {
            if (++e->m_iRetries < 3)
                ++i;
            else
                m_waiting.RemoveAt(i);
        } else {
            // The local reference keeps the source alive through Play. The entry leaves the list
            // before that call, so the removal cannot hit an entry Play adds; e still holds the
            // old one for its loop flag.
            CVoskRCPtr<CSndSource> source(e->m_pSource);
            m_waiting.RemoveAt(i);
            source->Play(e->m_ucLoop != 0);
            // Play may have changed the list; continue at the same place.
        }
    }
    m_ucProcessingWaiting = 0;
}

std::int32_t CSndEngine::AddListener()
{
    if (!m_ucRunning)
        return 0;
    m_listeners.Add(SSndListener{});
    return static_cast<std::int32_t>(m_listeners.GetSize()) - 1;
}

void CSndEngine::SetListener(std::int32_t index, const float orientation[3][3], const float position[3],
                             const float velocity[3])
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_listeners.GetSize())
        return;
    SSndListener& l = m_listeners[static_cast<std::uint32_t>(index)];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            l.afOrientation[r][c] = orientation[r][c];
    for (int k = 0; k < 3; ++k) {
        l.afPosition[k] = position[k];
        l.afVelocity[k] = velocity[k];
    }
    if (IsSounding())
        ApplyListener(index);
}

const SSndListener* CSndEngine::GetListener(std::int32_t index) const
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_listeners.GetSize())
        return nullptr;
    return &m_listeners[static_cast<std::uint32_t>(index)];
}

CVoskRCPtr<CSndSource> CSndEngine::CreateSource(const char* typeName, bool is3D, std::int32_t listener)
{
    // Tested before the running flag and the name, so a silent engine gives a dummy for any name,
    // while an enabled one gives null when it is not running or the type is unknown.
    if (!m_ucEnabled)
        return CVoskRCPtr<CSndSource>(new CSndSourceDummy(this));
    if (!m_ucRunning)
        return {};
    CVoskRCPtr<CSndType> type = FindType(typeName);
    if (type.IsNull())
        return {};
    if (listener < 0 || static_cast<std::uint32_t>(listener) >= m_listeners.GetSize())
        listener = 0;
    return CVoskRCPtr<CSndSource>(CreateSourceForType(type.Get(), is3D, listener));
}

bool CSndEngine::PlayOneShot(const char* typeName)
{
    // Silence counts as success; false is kept for an unknown type, a reached limit or a failed
    // Play.
    if (!IsSounding())
        return true;
    CVoskRCPtr<CSndSource> source = CreateSource(typeName, false, 0);
    if (source.IsNull())
        return false;
    CSndType* type = source->GetType();
    std::uint32_t same = 0;
    for (const CVoskRCPtr<CSndSource>& s : m_oneShots)
        if (s->GetType() == type)
            ++same;
    // A type may have one streamed or two other one-shots at a time, so a third request returns
    // false. Finished ones still count until the next Update removes them.
    const std::uint32_t limit = type->GetPlaybackType() == SND_PLAYBACK_STREAMED ? 1 : 2;
    if (same >= limit)
        return false;
    m_oneShots.Add(source);
    return source->Play(false);
}

void CSndEngine::ApplyVolumes()
{
    for (CSndSource* s : m_sources2D)
        s->ApplyVolume();
    for (CSndSource* s : m_sources3D)
        s->ApplyVolume();
}

void CSndEngine::SetMasterVolume(float volume)
{
    if (!IsActive())
        return;
    m_fMasterVolume = volume;
    ApplyVolumes();
}

bool CSndEngine::LoadSoundGroups(CVoskIniFile* ini)
{
    if (!IsActive() || !ini)
        return false;
    const CVoskIniSection* section = ini->FindSection("SndGroups");
    if (!section)
        return true;
    const std::int32_t count = section->GetInt("Count", 0);
    std::int32_t taken = 0;
    // The names are the values of the first Count lines; the Count line itself
    // is no group, and a Count beyond the lines reads the lines there are.
    for (std::uint32_t i = 0; i < section->GetEntryCount() && taken < count; ++i) {
        const CVoskIniEntry* entry = section->GetEntryAt(i);
        if (entry->HasKey("Count", 5))
            continue;
        m_groups.Add(CVoskRCPtr<CSndGroup>(new CSndGroup(entry->GetValue())));
        ++taken;
    }
    return true;
}

bool CSndEngine::LoadSoundTypes(CVoskIniFile* ini, const char* folder, std::int32_t mode)
{
    if (!IsActive() || !ini)
        return false;
    CVoskIniSection* general = ini->GetSection("SndTypeGeneral");
    const std::int32_t count = general ? general->GetOrAddInt("NrSndTypes", 0) : 0;
    struct Entry {
        std::int32_t index;
        VoskString fileName;
    };
    std::vector<Entry> order;
    for (std::int32_t i = 0; i < count; ++i) {
        VoskString name = VoskString::Format("%s%d", "SndType", i);
        order.push_back({i, ini->GetString(name.GetChars(), "FileName", "")});
    }
    // Types that share a sample file end up side by side. The index travels with the name because
    // the section to load, such as SndType2, is still found by it.
    std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        return VoskCompareText(a.fileName.GetChars(), b.fileName.GetChars(), 0) < 0;
    });
    for (const Entry& e : order) {
        VoskString name = VoskString::Format("%s%d", "SndType", e.index);
        CVoskRCPtr<CSndType> type(CreateType());
        if (type.IsNull())
            continue;
        type->Load(ini->FindSection(name.GetChars()), folder, mode);
        m_types.Add(type);
        if (!m_ucOpening)
            Preload(type.Get());
    }
    return true;
}

void CSndEngine::Preload(CSndType* type)
{
    if (type->m_ucPreload && m_pMemoryMgr && !m_pMemoryMgr->FindBlock(type->GetFileName())) {
        bool loaded = false;
        m_pMemoryMgr->Load(type, &loaded);
    }
}

// Only the request is converted to upper case here, so a stored name must already be upper case to
// match. The hash is a quick filter before the text comparison.
CVoskRCPtr<CSndType> CSndEngine::FindType(const char* name) const
{
    if (!IsActive() || !name)
        return {};
    VoskString upper(name);
    upper.MakeUpper();
    const std::uint32_t crc = VoskStringHash(upper.GetChars());
    // Short names all hash to 0: the names themselves decide.
    for (const CVoskRCPtr<CSndType>& t : m_types)
        if (t->GetNameCrc() == crc && t->GetName() == upper)
            return t;
    return {};
}

CSndGroup* CSndEngine::FindGroup(const char* name) const
{
    if (!name)
        return nullptr;
    for (const CVoskRCPtr<CSndGroup>& g : m_groups)
        if (VoskCompareText(g->m_name.GetChars(), name, 0) == 0)
            return g.Get();
    return nullptr;
}

// The value is stored as given, without clamping, so keeping it in range is up to the caller.
void CSndEngine::SetGroupVolume(const char* group, float volume)
{
    if (!IsActive())
        return;
    if (CSndGroup* g = FindGroup(group))
        g->m_fVolume = volume;
    ApplyVolumes();
}

float CSndEngine::GetGroupVolume(const char* group) const
{
    if (!IsActive())
        return 1.0f;
    CSndGroup* g = FindGroup(group);
    return g ? g->m_fVolume : 1.0f;
}

void CSndEngine::SetGroupPitch(const char* group, float pitch)
{
    if (!IsActive())
        return;
    if (CSndGroup* g = FindGroup(group))
        g->m_fPitch = SndGetPitchRange().Clamp(pitch);
    // Each source is handed its own pitch again so that it can take in the new group pitch;
    // SetPitch must not change these lists, which are walked directly.
    for (CSndSource* s : m_sources2D)
        s->SetPitch(s->GetPitch());
    for (CSndSource* s : m_sources3D)
        s->SetPitch(s->GetPitch());
}

void CSndEngine::ReleaseAllTypes()
{
    if (!IsActive())
        return;
    // Drops the engine's references only: a type counted elsewhere lives on, but FindType no
    // longer finds it.
    m_types.RemoveAll(true);
}

void CSndEngine::RegisterSource(CSndSource* source, bool is3D)
{
    (is3D ? m_sources3D : m_sources2D).Add(source);
}

// Takes the source out of the lists that hold it as a bare pointer. Both source lists are searched
// because the kind is not passed in.
void CSndEngine::UnregisterSource(CSndSource* source)
{
    RemoveValue(m_sources2D, source);
    RemoveValue(m_sources3D, source);
    RemoveValue(m_tracked, source);
    ClearWaiting(source);
}

void CSndEngine::Track(CSndSource* source)
{
    if (m_tracked.Find(source) < 0)
        m_tracked.Add(source);
}

void CSndEngine::Untrack(CSndSource* source) { RemoveValue(m_tracked, source); }

// Blanking older entries first leaves one live entry per source, the latest request, with delay 1
// and no retries used.
void CSndEngine::AddWaitingEntry(CSndSource* source, bool loop)
{
    ClearWaiting(source);
    CVoskRCPtr<CWaitingToPlayEntry> e(new CWaitingToPlayEntry);
    e->m_pSource = source;
    e->m_ucLoop = loop ? 1 : 0;
    m_waiting.Add(e);
}

void CSndEngine::PlayWhenOpen(CSndSource* source)
{
    // The list is not walked while the device opens: entries let go since
    // (a play asked again, a stop, a source gone) leave it here, so that a
    // sound asked for every frame keeps one entry.
    for (std::uint32_t i = m_waiting.GetSize(); i-- > 0;)
        if (!m_waiting[i]->m_pSource || m_waiting[i]->m_pSource == source)
            m_waiting.RemoveAt(i);
    AddWaitingEntry(source, true);
    // With the default delay of 1 the play would start one update after the device opened instead
    // of in that update.
    m_waiting[m_waiting.GetSize() - 1]->m_iDelay = 0;
}

// Blanks the pointer instead of removing the entry, because this can run while ProcessWaitingList
// walks the list by index; a later pass throws blank entries out.
void CSndEngine::ClearWaiting(CSndSource* source)
{
    for (CVoskRCPtr<CWaitingToPlayEntry>& e : m_waiting)
        if (e->m_pSource == source)
            e->m_pSource = nullptr;
}
