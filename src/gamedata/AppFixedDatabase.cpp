// The game's tables (see AppFixedDatabase.h).
#include "gamedata/AppFixedDatabase.h"

#include "app/frame/AppDataPath.h"
#include "app/input/VoskInputNames.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskValueList.h"
#include "gamedata/GameDataLog.h"

// Records ----------------------------------------------------------------------

CFDRace::CFDRace()
{
    // The second string names the target table and has to match a table name given in the
    // CAppFixedDatabase constructor, here "Track". GetTrack relies on that for its cast.
    m_pkTrackId = AddKey("TrackId", "Track");
    m_pkPlayMode = AddInt("PlayMode");
    m_pkLapCount = AddInt("LapCount");
    m_pkRaceCarCount = AddInt("RaceCarCount");
    m_pkBestLapTime = AddInt("BestLapTime");
}

// The cast is not checked at run time. It holds because the key points into the Track table, whose
// record type builds CTrack, another name for CFDTrack. A null record stays null through the cast.
CFDTrack* CFDRace::GetTrack() const { return static_cast<CFDTrack*>(m_pkTrackId->GetRecord()); }

CFDTrack::CFDTrack()
{
    m_pkTextIdName = AddInt("TextIdName");
    m_pkNIFFolder = AddString("NIFFolder");
    m_pkNIFName = AddString("NIFName");
    m_pkIniFilename = AddString("IniFilename");
    m_pkLocked = AddInt("Locked");
}

bool CFDTrack::MatchesNifName(const char* name) const
{
    const VoskString& nif = GetNIFName();
    // With NIFName "Harbour.opt.nif" the search gives 7 and Mid keeps "Harbour". A match at 0 is
    // still a match and leaves an empty base, so only a negative index means that the whole name
    // is compared.
    const int cut = nif.FindNoCase(".opt");
    const VoskString base = cut < 0 ? nif : nif.Mid(0, cut);
    // A null name is compared as an empty text, so it matches only when the base is empty too.
    return VoskCompareText(base.GetChars(), name ? name : "", 0) == 0;
}

CFDCars::CFDCars()
{
    m_pkTextIdName = AddInt("TextIdName");
    m_pkVehicleName = AddString("VehicleName");
    m_pkLocked = AddInt("Locked");
}

CFDPreset::CFDPreset()
{
    m_pkVirtualDeviceId = AddInt("VirtualDeviceId");
    m_pkPresetName = AddString("PresetName");
    m_pkPresetIniFileName = AddString("PresetIniFileName");
}

CFDController::CFDController()
{
    m_pkDeviceId = AddInt("DeviceId");
    m_pkDeviceIndex = AddInt("DeviceIndex");
}

CFDTrackBestLapTime::CFDTrackBestLapTime()
{
    m_pkTrackId = AddKey("TrackId", "Track");
    m_pkBestLapTime = AddInt("BestLapTime");
    m_pkName = AddString("Name");
}

CFDTrack* CFDTrackBestLapTime::GetTrack() const { return static_cast<CFDTrack*>(m_pkTrackId->GetRecord()); }

CFDLeagueRace::CFDLeagueRace()
{
    m_pkTrackId = AddKey("TrackId", "Track");
    m_pkTimeOfDay = AddInt("TimeOfDay");
    m_pkLaps = AddInt("Laps");
}

CFDTrack* CFDLeagueRace::GetTrack() const { return static_cast<CFDTrack*>(m_pkTrackId->GetRecord()); }

CFDLeague::CFDLeague()
{
    m_pkDescriptionID = AddInt("DescriptionID");
    m_pkRaceType = AddInt("RaceType");
    m_pkAvailableCarIds = AddKeyList("AvailableCarIds", "Cars");
    m_pkOpponentCarIds = AddKeyList("OpponentCarIds", "Cars");
    // The races of a league come from LeagueRace, not from Race, so a reader of this list has to
    // cast its records to CFDLeagueRace.
    m_pkRaceIds = AddKeyList("RaceIds", "LeagueRace");
    m_pkTarget = AddInt("Target");
    m_pkPolice = AddInt("Police");
    m_pkTraffic = AddInt("Traffic");
    m_pkUnlockCarId = AddInt("UnlockCarId");
    m_pkUnlockTrackId = AddInt("UnlockTrackId");
    m_pkUnlockThumbnailMovieId = AddInt("UnlockThumbnailMovieId");
    m_pkUnlockThumbnailPictureId = AddInt("UnlockThumbnailPictureId");
}

CFDChampionship::CFDChampionship()
{
    m_pkNameId = AddInt("NameId");
    // Slot i takes the key "League(i+1)Id", so GetLeague(0) answers League1Id. The names, the loop
    // bound, m_apkLeagues and the checks in GetLeague and GetLeagueId share the count of four and
    // have to change together.
    static const char* const kLeagueKeys[4] = {"League1Id", "League2Id", "League3Id", "League4Id"};
    for (int i = 0; i < 4; ++i)
        m_apkLeagues[i] = AddKey(kLeagueKeys[i], "League");
    m_pkUnlockCarId = AddInt("UnlockCarId");
    m_pkUnlockTrackId = AddInt("UnlockTrackId");
    m_pkUnlockThumbnailMovieId = AddInt("UnlockThumbnailMovieId");
    m_pkUnlockThumbnailPictureId = AddInt("UnlockThumbnailPictureId");
    m_pkCompletedId = AddInt("CompletedId");
}

CFDLeague* CFDChampionship::GetLeague(std::uint32_t index) const
{
    // The index is unsigned, so a negative int passed in turns into a large value and gives null
    // as well.
    return index < 4 ? static_cast<CFDLeague*>(m_apkLeagues[index]->GetRecord()) : nullptr;
}

CFDPicture::CFDPicture()
{
    m_pkTitleID = AddInt("TitleID");
    m_pkInformationList = AddIntList("InformationList");
    m_pkNIFName = AddString("NIFName");
}

CFDThumbnailPicture::CFDThumbnailPicture()
{
    m_pkTitleID = AddInt("TitleID");
    m_pkNIFName = AddString("NIFName");
    m_pkPictureListIds = AddKeyList("PictureListIds", "Picture");
    m_pkLocked = AddInt("Locked");
}

CFDThumbnailMovie::CFDThumbnailMovie()
{
    m_pkTitleID = AddInt("TitleID");
    m_pkNIFName = AddString("NIFName");
    m_pkMovieName = AddString("MovieName");
    m_pkLocked = AddInt("Locked");
}

CFDMedia::CFDMedia()
{
    m_pkMovieIds = AddKeyList("MovieIds", "ThumbnailMovie");
    m_pkCastIds = AddKeyList("CastIds", "ThumbnailPicture");
    m_pkSeriesIds = AddKeyList("SeriesIds", "ThumbnailPicture");
    m_pkExtraIds = AddKeyList("ExtraIds", "ThumbnailPicture");
}

// Presets ----------------------------------------------------------------------

namespace {

// An id without a case, the keyboard's own included, gets the keyboard list, so the caller always
// has a list to search.
const CVoskIntPairList& ControlNames(std::uint16_t device)
{
    switch (device) {
    case CPreset::DEVICE_MOUSE:
        return CTMouseIDPairList::Get();
    case CPreset::DEVICE_JOYSTICK:
    case CPreset::DEVICE_DUALSHOCK: // the pad has no list of its own
        return CTJoystickIDPairList::Get();
    default:
        return CTKeyboardIDPairList::Get();
    }
}

// The control id of a list item (blanks around it ignored); false for an
// empty item or a name the device does not have (with a diagnostic).
bool FindControl(const CVoskIntPairList& controls, const char* list, int item, const CFDPreset& preset,
                 const VoskString& action, std::uint32_t& out)
{
    VoskString name;
    VoskListItemString(name, list, item);
    name.TrimLeft();
    name.TrimRight();
    // An empty item is normal for an action with no control and fails without a word; only an
    // unknown name is logged.
    if (name.IsEmpty())
        return false;
    // The search gives a position in the list, not the control id; the id is fetched from that
    // entry below. The output is written only on success.
    const std::int32_t index = controls.FindIndexByName(name.GetChars());
    if (index < 0) {
        GameDataDiagnostic("preset %s, %s: the device has no control '%s'; dropped",
                           preset.GetPresetName().GetChars(), action.GetChars(), name.GetChars());
        return false;
    }
    out = static_cast<std::uint32_t>(controls.GetAt(static_cast<std::uint32_t>(index))->GetId());
    return true;
}

} // namespace

CPreset::~CPreset()
{
    DeleteAll(m_kInputs);
    DeleteAll(m_kOutputs);
}

// The arrays hold plain pointers which the preset owns. Emptying the array after the deletes lets
// LoadBindings, ClearBindings and the destructor follow one another without deleting a binding
// twice.
void CPreset::DeleteAll(CVoskArray<CPresetBinding*>& bindings)
{
    for (CPresetBinding* binding : bindings)
        delete binding;
    bindings.RemoveAll();
}

void CPreset::ClearBindings() { DeleteAll(m_kInputs); }

// Searches the input bindings from the front; outputs are reached only by index. The pointer stays
// good until the next LoadBindings or ClearBindings, or the end of the preset.
const CPresetBinding* CPreset::FindBinding(std::uint32_t actionId) const
{
    for (const CPresetBinding* binding : m_kInputs)
        if (binding->m_uiActionId == actionId)
            return binding;
    return nullptr;
}

bool CPreset::LoadBindings()
{
    // The old bindings go before anything can fail, so a load that returns false leaves both lists
    // empty, and a second load does not add to the first.
    DeleteAll(m_kInputs);
    DeleteAll(m_kOutputs);
    // The name is checked before the file is opened, so a refused name never reaches OpenIniFile.
    if (!GameDataCheckFileName(GetPresetIniFileName().GetChars(), "preset file"))
        return false;
    CVoskRCPtr<CVoskIniFile> file;
    OpenIniFile(file, GetPresetIniFileName(), "Common");
    CVoskIniSection* section = file.IsValid() ? file->GetSection(GetPresetName().GetChars()) : nullptr;
    if (!section)
        return false;

    const CTDeviceIDPairList& devices = CTDeviceIDPairList::Get();
    const std::int32_t current = devices.FindIndexById(m_usDeviceId);
    const VoskString currentName =
        current >= 0 ? devices.GetAt(static_cast<std::uint32_t>(current))->GetName() : VoskString("Keyboard");
    // Despite its key, DeviceId holds a device name, not a number. The current device's name is
    // the default, so a file without the key changes nothing; an id that is not in the list falls
    // back to "Keyboard".
    const VoskString deviceName = section->GetOrAddString("DeviceId", currentName);
    const std::int32_t device = devices.FindIndexByName(deviceName.GetChars());
    if (device < 0)
        GameDataDiagnostic("preset %s: no device kind '%s'; the preset keeps %s", GetPresetName().GetChars(),
                           deviceName.GetChars(), currentName.GetChars());
    else
        m_usDeviceId = static_cast<std::uint16_t>(devices.GetAt(static_cast<std::uint32_t>(device))->GetId());
    // The list can be picked only once the device is settled, since the control names below are
    // looked up among that device's names.
    const CVoskIntPairList& controls = ControlNames(m_usDeviceId);

    // The three flags default to their present values, so a missing key keeps what an earlier load
    // set. The two factors below go back to 0.5 and 1 instead.
    m_ucAnalogSteering = section->GetOrAddBool("AnalogSteering", m_ucAnalogSteering != 0) ? 1 : 0;
    m_ucAnalogThrottle = section->GetOrAddBool("AnalogThrottle", m_ucAnalogThrottle != 0) ? 1 : 0;
    m_ucAnalogBrake = section->GetOrAddBool("IsAnalogBrake", m_ucAnalogBrake != 0) ? 1 : 0;
    m_fAnalogSensitivity = section->GetOrAddFloat("AnalogSensitivity", 0.5f);
    m_fPressureFactor = section->GetOrAddFloat("PressureSensitiveFactor", 1.0f);
    // One type serves the whole preset: with only the brake flag set, the steering bindings are
    // marked analog too.
    const std::uint32_t type = (m_ucAnalogSteering || m_ucAnalogThrottle || m_ucAnalogBrake)
                                   ? CPresetBinding::TYPE_ANALOG
                                   : CPresetBinding::TYPE_DIGITAL;

    const CVoskIntPairList& inputs = AppDataType::CInputActionPairList::Get();
    for (std::uint32_t a = 0; a < inputs.GetSize(); ++a) {
        const CVoskIntPair* action = inputs.GetAt(a);
        if (action->GetId() < INPUT_ACTION_STEER_LEFT || action->GetId() > INPUT_ACTION_HAND_BRAKE)
            continue;
        const VoskString value = section->GetOrAddString(action->GetName().GetChars(), "");
        // An input action gets its binding even when no control was found, so FindBinding may
        // answer one with an empty control list.
        auto* binding = new CPresetBinding;
        binding->m_uiActionId = static_cast<std::uint32_t>(action->GetId());
        binding->m_kActionName = action->GetName();
        binding->m_uiType = type;
        const int count = VoskListItemCount(value.GetChars());
        for (int i = 0; i < count; ++i) {
            std::uint32_t control = 0;
            if (FindControl(controls, value.GetChars(), i, *this, action->GetName(), control))
                binding->m_kControls.Add(control);
        }
        // A failed Add leaves the binding without an owner, so it is deleted here.
        if (!m_kInputs.Add(binding))
            delete binding;
    }

    const CVoskIntPairList& outputs = AppDataType::COutputActionPairList::Get();
    for (std::uint32_t a = 0; a < outputs.GetSize(); ++a) {
        const CVoskIntPair* action = outputs.GetAt(a);
        const VoskString value = section->GetOrAddString(action->GetName().GetChars(), "");
        std::uint32_t control = 0;
        // Only the first item counts for an output, and an output without a control gets no
        // binding. The output list can thus be shorter than the action list, and its index is no
        // action id.
        if (!FindControl(controls, value.GetChars(), 0, *this, action->GetName(), control))
            continue;
        auto* binding = new CPresetBinding;
        binding->m_uiActionId = static_cast<std::uint32_t>(action->GetId());
        binding->m_kActionName = action->GetName();
        binding->m_kControls.Add(control);
        binding->m_uiType = type;
        if (!m_kOutputs.Add(binding))
            delete binding;
    }
    // True means that the section was found and read, even if control names were dropped.
    return true;
}

// Database ---------------------------------------------------------------------

CAppFixedDatabase::CAppFixedDatabase()
{
    struct STableSpec {
        const char* name;
        const char* file;
        CFixedRecordType* type;
    };
    // The rows stand in the order of ETable, because row i becomes m_apkTables[i] and the getters
    // index by that enum. Swapping two rows would make the static casts in the Find methods wrong.
    // A row too few would leave a null name and type at the end.
    const STableSpec specs[TABLE_COUNT] = {
        {"Race", "Race.ini", new CRaceType},
        {"Track", "Track.ini", new CTrackType},
        {"Cars", "Cars.ini", new CCarsType},
        {"Preset", "Preset.ini", new CPresetType},
        {"Controller", "Controller.ini", new CControllerType},
        {"TrackBestLapTime", "TrackBestLapTime.ini", new CTrackBestLapTimeType},
        {"LeagueRace", "LeagueRace.ini", new CLeagueRaceType},
        {"League", "League.ini", new CLeagueType},
        {"Championship", "Championship.ini", new CChampionshipType},
        {"Picture", "Picture.ini", new CPictureType},
        {"ThumbnailPicture", "ThumbnailPicture.ini", new CThumbnailPictureType},
        {"ThumbnailMovie", "ThumbnailMovie.ini", new CThumbnailMovieType},
        {"Media", "Media.ini", new CMediaType},
    };
    for (int i = 0; i < TABLE_COUNT; ++i) {
        CFixedTable* table = AddTable(VoskString(specs[i].name));
        table->SetRecordType(specs[i].type);
        table->SetFileName(VoskString(specs[i].file));
        // The race reads its track and cars from these two.
        table->SetRequired(i == TABLE_TRACK || i == TABLE_CARS);
        m_apkTables[i] = table;
    }
}

CAppFixedDatabase::~CAppFixedDatabase() = default;

void CAppFixedDatabase::OpenTableFile(const CFixedTable& table, CVoskRCPtr<CVoskIniFile>& out)
{
    // Table files and the preset files of LoadBindings are opened in the same way, from the same
    // data kind.
    OpenIniFile(out, table.GetFileName(), "Common");
}
