// Menu data (see AppMenuData.h).
#include "gamedata/AppMenuData.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "engine/core/NiFile.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskValueList.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/GameDataLog.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GraphicalVehicle.h"

#include <algorithm>
#include <ctime>

namespace {

// Keeps the data the menus show and the choices made in them, filled from the game database, the
// main settings and picture and model files. Init must run first: it stores the database pointer,
// resets the choices, and loads the championships and the colour table. Car and track entries come
// later, one per call, through a cursor that LoadNext advances over the records whose ids the
// settings list as active. Championships, cars and tracks sit in fixed arrays where the record
// with id n has slot n - 1, so ids are range-checked before they become an index.
constexpr float kByteToUnit = 1.0f / 255.0f;

// Takes the first three list items as red, green and blue bytes and scales each to 0..1: items
// 255, 51 and 0 give 1.0, 0.2 and 0.0. Values outside 0..255 are not clamped.
CAppMenuDataColor ColorOf(const char* text)
{
    CAppMenuDataColor color;
    color.r = static_cast<float>(VoskListItemInt(text, 0)) * kByteToUnit;
    color.g = static_cast<float>(VoskListItemInt(text, 1)) * kByteToUnit;
    color.b = static_cast<float>(VoskListItemInt(text, 2)) * kByteToUnit;
    return color;
}

// The key list is read without a null check, so the caller must pass an existing one.
std::vector<std::int32_t> ListIds(const CFixedPropFKList* keys)
{
    return std::vector<std::int32_t>(keys->GetValues().begin(), keys->GetValues().end());
}

} // namespace

// Null when the file cannot be opened or yields no texture; the entry loaders store that null as
// it is, so code using a picture has to allow for a missing one.
NiPointer<NiTexturingProperty> AppLoadMenuPicture(const VoskString& name, const char* kind)
{
    VoskString path;
    AppGetDataPath(path, name, kind);
    if (!NiFile(path.GetChars(), NiFile::READ_ONLY).IsGood())
        return nullptr;
    NiPointer<NiSourceTexture> texture = NiSourceTexture::Create(path.GetChars());
    if (!texture)
        return nullptr;
    NiPointer<NiTexturingProperty> property = new NiTexturingProperty;
    property->SetBaseTexture(texture);
    property->SetApplyMode(2);
    property->SetBaseFilterMode(NiTexturingProperty::FILTER_BILERP);
    return property;
}

// Championships ----------------------------------------------------------------

void CAppMenuDataLeague::Load(const CFDLeague& league)
{
    m_iDescriptionId = league.GetDescriptionID();
    m_iRaceType = league.GetRaceType();
    m_kAvailableCarIds = ListIds(league.GetAvailableCarIds());
    m_kOpponentCarIds = ListIds(league.GetOpponentCarIds());
    // Races are appended below, so loading a league a second time would double them without this.
    m_kRaces.clear();
    for (std::uint32_t i = 0; i < league.GetRaceIds()->GetCount(); ++i) {
        const CLeagueRace* race = FixedKeyRecord<CLeagueRace>(league.GetRaceIds(), i);
        // An id without a race record is left out and later races move up: if the second of three
        // is missing, the third lands at index 1.
        if (!race)
            continue;
        m_kRaces.push_back({race->GetTrackId(), race->GetTimeOfDay(), race->GetLaps()});
    }
    m_iTarget = league.GetTarget();
    // Only a stored 1 switches police or traffic on; any other value counts as off.
    m_ucPolice = league.GetPolice() == 1;
    m_ucTraffic = league.GetTraffic() == 1;
    m_iUnlockCarId = league.GetUnlockCarId();
    m_iUnlockTrackId = league.GetUnlockTrackId();
}

void CAppMenuDataChampionship::Load(const CFDChampionship& championship)
{
    m_ucLoaded = 1;
    m_uiValue = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        // A slot without a league is overwritten with an empty one, so a reload keeps nothing from
        // the championship held before.
        if (const CFDLeague* league = championship.GetLeague(i))
            m_akLeagues[i].Load(*league);
        else
            m_akLeagues[i] = CAppMenuDataLeague();
    }
    m_iUnlockCarId = championship.GetUnlockCarId();
    m_iUnlockTrackId = championship.GetUnlockTrackId();
    m_iUnlockThumbnailMovieId = championship.GetUnlockThumbnailMovieId();
}

// Empties the leagues and clears the loaded flag, after which FindCurrentChampionship returns null
// for this slot. The unlock ids keep their last values.
void CAppMenuDataChampionship::Unload()
{
    for (CAppMenuDataLeague& league : m_akLeagues)
        league = CAppMenuDataLeague();
    m_ucLoaded = 0;
}

// Car entries ------------------------------------------------------------------

CAppMenuDataVehicleColor::CAppMenuDataVehicleColor() = default;

// Goes through Unload so that a preview model still attached to a scene is taken out of it when
// the entry dies.
CAppMenuDataVehicleColor::~CAppMenuDataVehicleColor() { Unload(); }

NiTexturingProperty* CAppMenuDataVehicleColor::GetPicture() const { return m_spPicture; }
NiTexturingProperty* CAppMenuDataVehicleColor::GetLockedPicture() const { return m_spLockedPicture; }
NiNode* CAppMenuDataVehicleColor::GetPreviewModel() const { return m_spPreviewModel; }

void CAppMenuDataVehicleColor::Unload()
{
    // The parent node holds its own reference, so dropping only the entry's pointer would leave
    // the model in the scene. This has to happen before the pointer is cleared below.
    if (m_spPreviewModel && m_spPreviewModel->GetParent())
        m_spPreviewModel->GetParent()->DetachChild(m_spPreviewModel);
    m_kColorSets.clear();
    m_kTextureEffects.clear();
    m_spPicture = nullptr;
    m_spLockedPicture = nullptr;
    m_spPreviewModel = nullptr;
    m_ucLoaded = 0;
}

// Walks the model parent first and moves each texture effect of mode 2 from its node into
// m_kTextureEffects. It appends, so the list must be empty beforehand, which Unload sees to. A
// null root adds nothing.
void CAppMenuDataVehicleColor::CollectTextureEffects(NiNode* root)
{
    // An explicit stack: a model's depth is whatever its file says.
    std::vector<NiNode*> stack;
    if (root)
        stack.push_back(root);
    while (!stack.empty()) {
        NiNode* node = stack.back();
        stack.pop_back();
        // Matches are gathered first and detached afterwards, because detaching changes the very
        // list being iterated.
        std::vector<NiTextureEffect*> found;
        const NiNode::EffectList& effects = node->GetEffectList();
        // GetNext returns the current effect and moves pos on, which is why the loop header has no
        // step of its own.
        for (NiTListIterator pos = effects.GetHeadPos(); pos;) {
            auto* texture = NiDynamicCast<NiTextureEffect>(effects.GetNext(pos));
            if (texture && texture->GetTextureMode() == 2)
                found.push_back(texture);
        }
        for (NiTextureEffect* effect : found) {
            m_kTextureEffects.push_back(effect);
            node->DetachEffect(effect);
        }
        // Children pushed last to first, so the first child is walked first.
        for (unsigned int i = node->GetChildCount(); i-- > 0;)
            if (auto* child = NiDynamicCast<NiNode>(node->GetAt(i)))
                stack.push_back(child);
    }
}

// Menu data --------------------------------------------------------------------

CAppMenuData::CAppMenuData() = default;

CAppMenuData::~CAppMenuData() = default;

// Settings given before Init are kept, since Init asks the application for its own only when none
// are set.
void CAppMenuData::SetMainSettings(CVoskIniFile* settings) { m_spMainSettings = settings; }

// Stores the address of the database, not a copy, so the database must outlive later LoadNext
// calls. Car and track entries already loaded are left alone.
void CAppMenuData::Init(const CAppFixedDatabase& db)
{
    m_pkDatabase = &db;
    // Starts as changed, so a following SetModified(true) reports no change while
    // SetModified(false) does.
    m_ucChanged = 1;
    m_uiStartTime = static_cast<std::uint32_t>(std::time(nullptr));
    std::fill(std::begin(m_auiMenuValues), std::end(m_auiMenuValues), 0u);
    m_uiMainMenuGroup = 0;
    const std::uint32_t positions[4] = {1, 0, 0, 0};
    std::copy(std::begin(positions), std::end(positions), m_auiMainMenuPositions);
    m_kMenuText = VoskString();
    m_ucMenuFlag = 0;
    m_uiChampionshipMode = 1;
    m_uiCurrentChampionship = m_uiChampionshipCar = m_uiChampionshipPaint = 0;
    m_ucSaveEnabled = 1;
    std::fill(std::begin(m_aiCarColors), std::end(m_aiCarColors), 0);
    std::fill(std::begin(m_aiMediaPositions), std::end(m_aiMediaPositions), 0);
    m_iThumbnailPictureId = 0;
    m_ucSeries = 0;
    m_kFilmPath = VoskString();
    m_kVideoName = VoskString();
    // Without main settings ActiveIds returns an empty list, and the car and track walks then find
    // nothing.
    if (m_spMainSettings.IsNull())
        if (auto* app = dynamic_cast<CApplication*>(GetApplication()))
            m_spMainSettings = app->GetMainSettings();

    const CFixedTable* championships = db.GetChampionshipTable();
    for (std::uint32_t i = 0; i < championships->GetRecordCount(); ++i) {
        const auto* record = static_cast<const CChampionship*>(championships->GetRecordAt(i));
        const std::int32_t id = record->GetId();
        // The id picks the array slot, so 0 or kChampionships + 1 would write outside the array.
        // Two records with the same id share a slot and the later one wins.
        if (id < 1 || id > static_cast<std::int32_t>(kChampionships)) {
            GameDataDiagnostic("menu data: championship id %d is outside 1..%u; skipped", id, kChampionships);
            continue;
        }
        m_akChampionships[id - 1].Load(*record);
    }
    LoadColorTable();
}

// True only when the state really changes, so a caller can react to the switch and ignore repeats.
bool CAppMenuData::SetSaveEnabled(bool enabled)
{
    const std::uint8_t value = enabled ? 1 : 0;
    if (value == m_ucSaveEnabled)
        return false;
    m_ucSaveEnabled = value;
    return true;
}

// Car ids start at 1, so id 1 reads element 0. An id outside the table gives 0, the same as a car
// whose colour was never set.
std::int32_t CAppMenuData::GetCarColor(std::int32_t carId) const
{
    return carId >= 1 && carId <= static_cast<std::int32_t>(kCars) ? m_aiCarColors[carId - 1] : 0;
}

void CAppMenuData::SetCarColor(std::int32_t carId, std::int32_t color)
{
    if (carId >= 1 && carId <= static_cast<std::int32_t>(kCars))
        m_aiCarColors[carId - 1] = color;
}

// Kinds run from 1 to 3; any other kind reads as 0, and SetMediaPosition ignores it.
std::int32_t CAppMenuData::GetMediaPosition(std::int32_t mediaKind) const
{
    return mediaKind >= 1 && mediaKind <= 3 ? m_aiMediaPositions[mediaKind - 1] : 0;
}

void CAppMenuData::SetMediaPosition(std::int32_t mediaKind, std::int32_t position)
{
    if (mediaKind >= 1 && mediaKind <= 3)
        m_aiMediaPositions[mediaKind - 1] = position;
}

// m_uiCurrentChampionship counts from 0, unlike the ids. Null covers both an index outside the
// array and a slot that was never loaded or has been unloaded.
const CAppMenuDataChampionship* CAppMenuData::FindCurrentChampionship() const
{
    if (m_uiCurrentChampionship >= kChampionships || !m_akChampionships[m_uiCurrentChampionship].m_ucLoaded)
        return nullptr;
    return &m_akChampionships[m_uiCurrentChampionship];
}

// Releases the championships only; car and track pictures and models stay until ResetCarEntries
// and ResetTrackEntries or destruction.
void CAppMenuData::Shutdown()
{
    for (CAppMenuDataChampionship& championship : m_akChampionships)
        championship.Unload();
}

void CAppMenuData::LoadColorTable()
{
    // Cleared before the file is opened, so a missing file leaves an empty table and not the old
    // one.
    m_kColorTable.clear();
    CVoskRCPtr<CVoskIniFile> file;
    OpenIniFile(file, VoskString("MenuColorTable.ini"), "ini");
    if (file.IsNull())
        return;
    for (std::uint32_t s = 0; s < file->GetSectionCount(); ++s) {
        const CVoskIniSection* section = file->GetSectionAt(s);
        const CVoskIniEntry* from = section->FindEntry("From");
        const CVoskIniEntry* to = section->FindEntry("To");
        // A section lacking either colour is skipped, so a table index need not match the
        // section's number in the file.
        if (!from || !to)
            continue;
        m_kColorTable.push_back({ColorOf(from->GetValueChars()), ColorOf(to->GetValueChars())});
    }
}

std::vector<std::int32_t> CAppMenuData::ActiveIds(const char* key)
{
    std::vector<std::int32_t> ids;
    CVoskIniSection* section =
        m_spMainSettings.IsValid() ? m_spMainSettings->GetSection("Active Data") : nullptr;
    if (!section)
        return ids;
    const VoskString list = section->GetOrAddString(key, "");
    const int count = VoskListItemCount(list.GetChars());
    for (int i = 0; i < count; ++i)
        ids.push_back(VoskListItemInt(list.GetChars(), i));
    return ids;
}

// A negative cursor only counts: it becomes the number of active entries, and the result says
// whether there are any. The caller then starts again from 0, and each call loads one entry and
// advances. With three entries, cursor 0 loads the first and returns true, while cursor 2 loads
// the third and returns false, so false can accompany a successful load.
bool CAppMenuData::LoadNext(std::int32_t& cursor, bool tracks)
{
    if (!m_pkDatabase)
        return false;
    // The list is read afresh on every call, so changing the active ids in the middle of a walk
    // shifts the positions the cursor refers to.
    const std::vector<std::int32_t> active = ActiveIds(tracks ? "TrackIds" : "CarIds");
    const std::uint32_t entries = tracks ? kTracks : kCars;
    // Bad ids are reported only in the counting call; otherwise each loading step would repeat the
    // messages.
    if (cursor < 0)
        for (std::int32_t id : active)
            if (id < 1 || id > static_cast<std::int32_t>(entries))
                GameDataDiagnostic("menu data: active %s id %d is outside 1..%u; skipped",
                                   tracks ? "track" : "car", id, entries);
    const std::uint32_t last =
        tracks ? entries : std::min(entries, m_pkDatabase->GetCarsTable()->GetRecordCount());
    // Position among the matches, in ascending id order and not in the order of the settings:
    // active ids 5, 2, 5 put id 2 at position 0 and id 5 at position 1, counted once.
    std::int32_t n = 0;
    for (std::uint32_t id = 1; id <= last; ++id) {
        const CFixedRecord* record = tracks ? static_cast<const CFixedRecord*>(m_pkDatabase->FindTrack(id))
                                            : m_pkDatabase->FindCar(static_cast<std::int32_t>(id));
        // Only the record that holds the id: the lookup's fallback to the
        // first record would count that one again for every missing id.
        if (!record || record->GetId() != static_cast<std::int32_t>(id) ||
            std::find(active.begin(), active.end(), record->GetId()) == active.end())
            continue;
        // The scan goes on after loading, because the return value needs the full count in n.
        if (cursor >= 0 && n == cursor) {
            if (tracks)
                LoadTrackEntry(m_akTracks[id - 1], *static_cast<const CTrack*>(record));
            else
                LoadVehicleEntry(m_akCars[id - 1], *static_cast<const CCars*>(record));
        }
        ++n;
    }
    if (cursor < 0) {
        cursor = n;
        return n > 0;
    }
    ++cursor;
    return cursor < n;
}

bool CAppMenuData::LoadNextTrackEntry(std::int32_t& cursor) { return LoadNext(cursor, true); }

bool CAppMenuData::LoadNextCarEntry(std::int32_t& cursor) { return LoadNext(cursor, false); }

void CAppMenuData::ResetTrackEntries()
{
    for (CAppMenuDataTrack& track : m_akTracks)
        track.m_spPicture = nullptr;
}

void CAppMenuData::ResetCarEntries()
{
    for (CAppMenuDataVehicleColor& car : m_akCars)
        car.Unload();
}

void CAppMenuData::LoadTrackEntry(CAppMenuDataTrack& entry, const CFDTrack& track)
{
    // The id is padded to two digits: track 7 uses ImgTrack07.nif.
    entry.m_spPicture = AppLoadMenuPicture(VoskString::Format("ImgTrack%02d.nif", track.GetId()), "menu");
}

void CAppMenuData::LoadVehicleEntry(CAppMenuDataVehicleColor& entry, const CFDCars& car)
{
    // Detaches an earlier preview model and empties the effect list that CollectTextureEffects
    // appends to, so an entry can be loaded again.
    entry.Unload();
    const std::int32_t id = car.GetId();
    VoskString path;
    AppGetDataPath(path, VoskString::Format("MenuRacer%02d.nif", id), "vehicle");
    if (NiFile(path.GetChars(), NiFile::READ_ONLY).IsGood()) {
        NiStream stream;
        // The first object in the file is taken as the model's root; if it is not a node the entry
        // has no preview. The entry's smart pointer keeps the model alive once the stream is gone.
        if (stream.Load(path.GetChars()) && stream.GetObjectCount() > 0)
            entry.m_spPreviewModel = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    }
    entry.CollectTextureEffects(entry.m_spPreviewModel);
    entry.m_spPicture = AppLoadMenuPicture(VoskString::Format("ImgCarSelect%02d.nif", id), "menu");
    entry.m_spLockedPicture =
        AppLoadMenuPicture(VoskString::Format("ImgCarSelect%02dLocked.nif", id), "menu");

    // The colour sets the race paints the car with: those of the graphics
    // settings its vehicle file names for the race's level of detail.
    const VoskString vehicle = car.GetVehicleName();
    // The name comes from the database and becomes part of a file name, so it is checked first. If
    // it is refused, the colour sets stay empty as Unload left them and the rest of the entry is
    // still usable.
    if (GameDataCheckFileName(vehicle.GetChars(), "car name")) {
        CVoskRCPtr<CVoskIniFile> file;
        OpenIniFile(file, VoskString::Format("%s_%d.ini", vehicle.GetChars(), 0), "vehicle");
        const CVoskRCPtr<CVoskIniFile> graphics =
            CVehicleType::OpenGraphicsSettings(file.Get(), CVehicleType::kDefaultLevelOfDetail);
        entry.m_kColorSets = CVoskGameObjectGraphicalVehicle::ReadColorSetsFrom(graphics.Get());
    }
    // Set even when the model, a picture or the colour sets could not be loaded: it marks a
    // finished attempt, not a complete entry.
    entry.m_ucLoaded = 1;
}

// Returns whether the flag changed, not its new value.
bool CAppMenuData::SetModified(bool modified)
{
    const std::uint8_t value = modified ? 1 : 0;
    const bool changed = value != m_ucChanged;
    m_ucChanged = value;
    return changed;
}
