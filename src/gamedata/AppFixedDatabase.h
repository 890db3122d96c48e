// The game's fixed database: thirteen tables of designed content (races,
// tracks, cars, input presets, controllers, default best laps, league races,
// leagues, championships, pictures, thumbnails, movies, media), each read from
// its ini file of the "Common" data kind. Record classes give typed access to
// their columns; keys answer the record they resolved to (null when the
// target table is empty).
#pragma once

#include "gamedata/FixedDatabase.h"

#include <cstdint>

// CFDRace returns a CFDTrack pointer before that class is defined, and a pointer needs no more
// than this declaration. The downcast in GetTrack needs the complete class, so its body stands in
// the .cpp file.
class CFDTrack;
class CFDCars;
class CFDLeagueRace;
class CFDLeague;
class CFDPicture;
class CFDThumbnailPicture;
class CFDThumbnailMovie;

// Typed view of a key list: the resolved record of entry i as its table's
// record class, null outside the list.
template <class TRecord>
TRecord* FixedKeyRecord(const CFixedPropFKList* keys, std::uint32_t index)
{
    // Nothing checks that TRecord fits the table the keys point into; the caller has to name the
    // right class, as ResetLocks does with CThumbnailMovie for MovieIds. A null entry stays null.
    return static_cast<TRecord*>(keys->GetRecord(index));
}

// Pattern of the record classes below: the constructor registers the columns by name and keeps the
// returned column objects, and the getters read the value through them on each call. A new column
// needs a member, an Add line in the constructor and a getter.
class CFDRace : public CFixedRecord {
public:
    CFDRace();
    // The key's number as stored in the column; GetTrack gives the record it resolved to.
    std::int32_t GetTrackId() const { return m_pkTrackId->GetValue(); }
    CFDTrack* GetTrack() const;
    std::int32_t GetPlayMode() const { return m_pkPlayMode->GetValue(); }
    std::int32_t GetLapCount() const { return m_pkLapCount->GetValue(); }
    std::int32_t GetRaceCarCount() const { return m_pkRaceCarCount->GetValue(); }
    std::int32_t GetBestLapTime() const { return m_pkBestLapTime->GetValue(); }

private:
    // Set by the constructor and followed without a null test in the getters, so a member without
    // its Add line would be read uninitialised.
    CFixedPropFK* m_pkTrackId;
    CFixedPropInt* m_pkPlayMode;
    CFixedPropInt* m_pkLapCount;
    CFixedPropInt* m_pkRaceCarCount;
    CFixedPropInt* m_pkBestLapTime;
};

class CFDTrack : public CFixedRecord {
public:
    CFDTrack();
    std::int32_t GetTextIdName() const { return m_pkTextIdName->GetValue(); }
    const VoskString& GetNIFFolder() const { return m_pkNIFFolder->GetValue(); }
    const VoskString& GetNIFName() const { return m_pkNIFName->GetValue(); }
    const VoskString& GetIniFilename() const { return m_pkIniFilename->GetValue(); }
    // CAppGameData compares this with exactly 1; any other number counts as open there.
    std::int32_t GetLocked() const { return m_pkLocked->GetValue(); }
    // The name equals, ignoring letter case, NIFName cut before its first
    // ".opt" (the whole of it without one).
    bool MatchesNifName(const char* name) const;

private:
    CFixedPropInt* m_pkTextIdName;
    CFixedPropString* m_pkNIFFolder;
    CFixedPropString* m_pkNIFName;
    CFixedPropString* m_pkIniFilename;
    CFixedPropInt* m_pkLocked;
};

// A row of the Cars table. CAppGameData names cars in two ways: ResetLocks looks them up by id
// from 1, while the quick race stores an index from 0.
class CFDCars : public CFixedRecord {
public:
    CFDCars();
    std::int32_t GetTextIdName() const { return m_pkTextIdName->GetValue(); }
    const VoskString& GetVehicleName() const { return m_pkVehicleName->GetValue(); }
    std::int32_t GetLocked() const { return m_pkLocked->GetValue(); }

private:
    CFixedPropInt* m_pkTextIdName;
    CFixedPropString* m_pkVehicleName;
    CFixedPropInt* m_pkLocked;
};

// Holds just the columns of the Preset table. The table itself builds CPreset objects, which add
// the bindings read from the file named here.
class CFDPreset : public CFixedRecord {
public:
    CFDPreset();
    // LoadBindings does not consult this column; the device of the bindings comes from the
    // preset's file or from SetDeviceId.
    std::int32_t GetVirtualDeviceId() const { return m_pkVirtualDeviceId->GetValue(); }
    // Serves as the section name inside the preset file, so several presets can share one file.
    const VoskString& GetPresetName() const { return m_pkPresetName->GetValue(); }
    const VoskString& GetPresetIniFileName() const { return m_pkPresetIniFileName->GetValue(); }

private:
    CFixedPropInt* m_pkVirtualDeviceId;
    CFixedPropString* m_pkPresetName;
    CFixedPropString* m_pkPresetIniFileName;
};

class CFDController : public CFixedRecord {
public:
    CFDController();
    std::int32_t GetDeviceId() const { return m_pkDeviceId->GetValue(); }
    std::int32_t GetDeviceIndex() const { return m_pkDeviceIndex->GetValue(); }

private:
    CFixedPropInt* m_pkDeviceId;
    CFixedPropInt* m_pkDeviceIndex;
};

// Rows of this table seed the highscore lists in CAppGameDataHighscores::Reset. Several rows may
// name the same track; they are inserted into one list, which sorts them by time.
class CFDTrackBestLapTime : public CFixedRecord {
public:
    CFDTrackBestLapTime();
    // The reset of the highscores uses this raw id rather than GetTrack, so that an id without a
    // list is reported and skipped.
    std::int32_t GetTrackId() const { return m_pkTrackId->GetValue(); }
    CFDTrack* GetTrack() const;
    // Hundredths of a second.
    std::int32_t GetBestLapTime() const { return m_pkBestLapTime->GetValue(); }
    const VoskString& GetName() const { return m_pkName->GetValue(); }

private:
    CFixedPropFK* m_pkTrackId;
    CFixedPropInt* m_pkBestLapTime;
    CFixedPropString* m_pkName;
};

// A race of a league, with its own track, time of day and laps; CFDLeague reaches these records
// through RaceIds.
class CFDLeagueRace : public CFixedRecord {
public:
    CFDLeagueRace();
    std::int32_t GetTrackId() const { return m_pkTrackId->GetValue(); }
    CFDTrack* GetTrack() const;
    std::int32_t GetTimeOfDay() const { return m_pkTimeOfDay->GetValue(); }
    std::int32_t GetLaps() const { return m_pkLaps->GetValue(); }

private:
    CFixedPropFK* m_pkTrackId;
    CFixedPropInt* m_pkTimeOfDay;
    CFixedPropInt* m_pkLaps;
};

class CFDLeague : public CFixedRecord {
public:
    CFDLeague();
    std::int32_t GetDescriptionID() const { return m_pkDescriptionID->GetValue(); }
    std::int32_t GetRaceType() const { return m_pkRaceType->GetValue(); }
    // Answers the key list itself, not records; pass it to FixedKeyRecord with CFDCars to get the
    // car of an entry.
    const CFixedPropFKList* GetAvailableCarIds() const { return m_pkAvailableCarIds; }
    const CFixedPropFKList* GetOpponentCarIds() const { return m_pkOpponentCarIds; }
    const CFixedPropFKList* GetRaceIds() const { return m_pkRaceIds; }
    std::int32_t GetTarget() const { return m_pkTarget->GetValue(); }
    std::int32_t GetPolice() const { return m_pkPolice->GetValue(); }
    std::int32_t GetTraffic() const { return m_pkTraffic->GetValue(); }
    // The four unlock columns are plain numbers, not keys: no record is resolved for them, and a
    // caller has to look one up itself.
    std::int32_t GetUnlockCarId() const { return m_pkUnlockCarId->GetValue(); }
    std::int32_t GetUnlockTrackId() const { return m_pkUnlockTrackId->GetValue(); }
    std::int32_t GetUnlockThumbnailMovieId() const { return m_pkUnlockThumbnailMovieId->GetValue(); }
    std::int32_t GetUnlockThumbnailPictureId() const { return m_pkUnlockThumbnailPictureId->GetValue(); }

private:
    CFixedPropInt* m_pkDescriptionID;
    CFixedPropInt* m_pkRaceType;
    CFixedPropFKList* m_pkAvailableCarIds;
    CFixedPropFKList* m_pkOpponentCarIds;
    CFixedPropFKList* m_pkRaceIds;
    CFixedPropInt* m_pkTarget;
    CFixedPropInt* m_pkPolice;
    CFixedPropInt* m_pkTraffic;
    CFixedPropInt* m_pkUnlockCarId;
    CFixedPropInt* m_pkUnlockTrackId;
    CFixedPropInt* m_pkUnlockThumbnailMovieId;
    CFixedPropInt* m_pkUnlockThumbnailPictureId;
};

// Groups four leagues, which stand in four separate key columns rather than in one key list.
class CFDChampionship : public CFixedRecord {
public:
    CFDChampionship();
    std::int32_t GetNameId() const { return m_pkNameId->GetValue(); }
    // League key 0..3 (League1Id..League4Id); null outside or unresolved.
    CFDLeague* GetLeague(std::uint32_t index) const;
    // Gives the stored number even where GetLeague has no record. An index past 3 gives 0, which
    // cannot be told from a stored 0.
    std::int32_t GetLeagueId(std::uint32_t index) const
    {
        return index < 4 ? m_apkLeagues[index]->GetValue() : 0;
    }
    std::int32_t GetUnlockCarId() const { return m_pkUnlockCarId->GetValue(); }
    std::int32_t GetUnlockTrackId() const { return m_pkUnlockTrackId->GetValue(); }
    std::int32_t GetUnlockThumbnailMovieId() const { return m_pkUnlockThumbnailMovieId->GetValue(); }
    std::int32_t GetUnlockThumbnailPictureId() const { return m_pkUnlockThumbnailPictureId->GetValue(); }
    std::int32_t GetCompletedId() const { return m_pkCompletedId->GetValue(); }

private:
    CFixedPropInt* m_pkNameId;
    CFixedPropFK* m_apkLeagues[4];
    CFixedPropInt* m_pkUnlockCarId;
    CFixedPropInt* m_pkUnlockTrackId;
    CFixedPropInt* m_pkUnlockThumbnailMovieId;
    CFixedPropInt* m_pkUnlockThumbnailPictureId;
    CFixedPropInt* m_pkCompletedId;
};

class CFDPicture : public CFixedRecord {
public:
    CFDPicture();
    std::int32_t GetTitleID() const { return m_pkTitleID->GetValue(); }
    // A list of plain numbers; unlike the key lists it has no records behind it and does not go
    // through FixedKeyRecord.
    const CFixedPropIntList* GetInformationList() const { return m_pkInformationList; }
    const VoskString& GetNIFName() const { return m_pkNIFName->GetValue(); }

private:
    CFixedPropInt* m_pkTitleID;
    CFixedPropIntList* m_pkInformationList;
    CFixedPropString* m_pkNIFName;
};

class CFDThumbnailPicture : public CFixedRecord {
public:
    CFDThumbnailPicture();
    std::int32_t GetTitleID() const { return m_pkTitleID->GetValue(); }
    const VoskString& GetNIFName() const { return m_pkNIFName->GetValue(); }
    // Entries point into the Picture table, so one thumbnail leads to a set of pictures.
    const CFixedPropFKList* GetPictureListIds() const { return m_pkPictureListIds; }
    std::int32_t GetLocked() const { return m_pkLocked->GetValue(); }

private:
    CFixedPropInt* m_pkTitleID;
    CFixedPropString* m_pkNIFName;
    CFixedPropFKList* m_pkPictureListIds;
    CFixedPropInt* m_pkLocked;
};

class CFDThumbnailMovie : public CFixedRecord {
public:
    CFDThumbnailMovie();
    std::int32_t GetTitleID() const { return m_pkTitleID->GetValue(); }
    const VoskString& GetNIFName() const { return m_pkNIFName->GetValue(); }
    const VoskString& GetMovieName() const { return m_pkMovieName->GetValue(); }
    std::int32_t GetLocked() const { return m_pkLocked->GetValue(); }

private:
    CFixedPropInt* m_pkTitleID;
    CFixedPropString* m_pkNIFName;
    CFixedPropString* m_pkMovieName;
    CFixedPropInt* m_pkLocked;
};

// Sorts the thumbnails into one list of movies and three of pictures. CAppGameData::ResetLocks
// takes the record at index 0 and uses the position in MovieIds as the index of the movie's lock.
class CFDMedia : public CFixedRecord {
public:
    CFDMedia();
    const CFixedPropFKList* GetMovieIds() const { return m_pkMovieIds; }
    const CFixedPropFKList* GetCastIds() const { return m_pkCastIds; }
    const CFixedPropFKList* GetSeriesIds() const { return m_pkSeriesIds; }
    const CFixedPropFKList* GetExtraIds() const { return m_pkExtraIds; }

private:
    CFixedPropFKList* m_pkMovieIds;
    CFixedPropFKList* m_pkCastIds;
    CFixedPropFKList* m_pkSeriesIds;
    CFixedPropFKList* m_pkExtraIds;
};

// One action of an input preset: the controls of the device held together.
struct CPresetBinding {
    // LoadBindings hands out TYPE_ANALOG or TYPE_DIGITAL, the same one for every binding of a
    // preset.
    enum EType : std::uint32_t {
        TYPE_ANALOG = 0,
        TYPE_ANALOG_SIMULATED = 1,
        TYPE_DIGITAL = 2,
    };
    std::uint32_t m_uiActionId = 0;
    VoskString m_kActionName;
    // Control ids from the name list of the preset's device, so they mean nothing without that
    // device. Names that were not found are left out: an input may have none, while an output has
    // exactly one.
    CVoskArray<std::uint32_t> m_kControls;
    std::uint32_t m_uiType = TYPE_DIGITAL;
    std::uint32_t m_uiReserved = 0;
    // LoadBindings does not set this, so a loaded binding has a scale of 1.
    float m_fScale = 1.0f;
};

// An input preset: a device and the bindings of the ten driving actions and
// the five force-feedback outputs, read from the preset's own file.
class CPreset : public CFDPreset {
public:
    // The values have to agree with the ids in CTDeviceIDPairList: LoadBindings stores an id from
    // that list in m_usDeviceId, and ControlNames switches on these constants.
    enum EDevice : std::uint16_t {
        DEVICE_KEYBOARD = 1,
        DEVICE_MOUSE = 2,
        DEVICE_JOYSTICK = 3,
        DEVICE_DUALSHOCK = 4,
    };

    CPreset() = default;
    // Deletes the bindings of both lists, so pointers handed out by FindBinding and the two index
    // getters end with the preset.
    ~CPreset() override;

    // Fills both binding lists from the preset file's section PresetName.
    // A device name that names no device kind keeps the current device and a
    // control name the device does not have is dropped, each with a
    // diagnostic; a file name that leaves the data folders loads nothing.
    bool LoadBindings();
    // Deletes the input bindings (output bindings are kept).
    void ClearBindings();
    // The input binding of the action, or null.
    const CPresetBinding* FindBinding(std::uint32_t actionId) const;
    std::uint32_t GetBindingCount() const { return m_kInputs.GetSize(); }
    // The index is a place in the list, not an action id; use FindBinding to go by action. Past
    // the end gives null.
    const CPresetBinding* GetBindingAt(std::uint32_t index) const
    {
        return index < m_kInputs.GetSize() ? m_kInputs[index] : nullptr;
    }
    std::uint32_t GetOutputBindingCount() const { return m_kOutputs.GetSize(); }
    const CPresetBinding* GetOutputBindingAt(std::uint32_t index) const
    {
        return index < m_kOutputs.GetSize() ? m_kOutputs[index] : nullptr;
    }

    std::uint16_t GetDeviceId() const { return m_usDeviceId; }
    // Changes the number only. Bindings already loaded keep the control ids of the former device,
    // so call this before LoadBindings, where it serves as the default if the file names no
    // device.
    void SetDeviceId(std::uint16_t device) { m_usDeviceId = device; }
    bool IsAnalogSteering() const { return m_ucAnalogSteering != 0; }
    bool IsAnalogThrottle() const { return m_ucAnalogThrottle != 0; }
    bool IsAnalogBrake() const { return m_ucAnalogBrake != 0; }
    float GetPressureSensitiveFactor() const { return m_fPressureFactor; }
    float GetAnalogSensitivity() const { return m_fAnalogSensitivity; }

private:
    static void DeleteAll(CVoskArray<CPresetBinding*>& bindings);

    // The keyboard until SetDeviceId or a load changes it; a failed load leaves it as it was.
    std::uint16_t m_usDeviceId = DEVICE_KEYBOARD;
    CVoskArray<CPresetBinding*> m_kInputs;
    CVoskArray<CPresetBinding*> m_kOutputs;
    // Bytes used as flags; LoadBindings stores 0 or 1 and the getters test for non-zero.
    std::uint8_t m_ucAnalogSteering = 0;
    std::uint8_t m_ucAnalogThrottle = 0;
    std::uint8_t m_ucAnalogBrake = 0;
    float m_fPressureFactor = 1.0f;
    float m_fAnalogSensitivity = 0.5f;
};

using CRace = CFDRace;
using CTrack = CFDTrack;
using CCars = CFDCars;
using CController = CFDController;
using CTrackBestLapTime = CFDTrackBestLapTime;
using CLeagueRace = CFDLeagueRace;
using CLeague = CFDLeague;
using CChampionship = CFDChampionship;
using CPicture = CFDPicture;
using CThumbnailPicture = CFDThumbnailPicture;
using CThumbnailMovie = CFDThumbnailMovie;
using CMedia = CFDMedia;

// Binds each table to its name, its file and the record class it builds. That fixed pairing is
// what allows the getters below to cast records with static_cast.
class CAppFixedDatabase : public CFixedDatabase {
public:
    using CRaceType = CFixedRecordTypeOf<CRace>;
    using CTrackType = CFixedRecordTypeOf<CTrack>;
    using CCarsType = CFixedRecordTypeOf<CCars>;
    using CPresetType = CFixedRecordTypeOf<CPreset>;
    using CControllerType = CFixedRecordTypeOf<CController>;
    using CTrackBestLapTimeType = CFixedRecordTypeOf<CTrackBestLapTime>;
    using CLeagueRaceType = CFixedRecordTypeOf<CLeagueRace>;
    using CLeagueType = CFixedRecordTypeOf<CLeague>;
    using CChampionshipType = CFixedRecordTypeOf<CChampionship>;
    using CPictureType = CFixedRecordTypeOf<CPicture>;
    using CThumbnailPictureType = CFixedRecordTypeOf<CThumbnailPicture>;
    using CThumbnailMovieType = CFixedRecordTypeOf<CThumbnailMovie>;
    using CMediaType = CFixedRecordTypeOf<CMedia>;

    // The thirteen tables, empty, in loading order.
    CAppFixedDatabase();
    ~CAppFixedDatabase() override;

    // The table getters index an array the constructor fills completely, so they need no check.
    CFixedTable* GetRaceTable() const { return m_apkTables[TABLE_RACE]; }
    CFixedTable* GetTrackTable() const { return m_apkTables[TABLE_TRACK]; }
    CFixedTable* GetCarsTable() const { return m_apkTables[TABLE_CARS]; }
    CFixedTable* GetPresetTable() const { return m_apkTables[TABLE_PRESET]; }
    CFixedTable* GetControllerTable() const { return m_apkTables[TABLE_CONTROLLER]; }
    CFixedTable* GetTrackBestLapTimeTable() const { return m_apkTables[TABLE_TRACK_BEST_LAP_TIME]; }
    CFixedTable* GetLeagueRaceTable() const { return m_apkTables[TABLE_LEAGUE_RACE]; }
    CFixedTable* GetLeagueTable() const { return m_apkTables[TABLE_LEAGUE]; }
    CFixedTable* GetChampionshipTable() const { return m_apkTables[TABLE_CHAMPIONSHIP]; }
    CFixedTable* GetPictureTable() const { return m_apkTables[TABLE_PICTURE]; }
    CFixedTable* GetThumbnailPictureTable() const { return m_apkTables[TABLE_THUMBNAIL_PICTURE]; }
    CFixedTable* GetThumbnailMovieTable() const { return m_apkTables[TABLE_THUMBNAIL_MOVIE]; }
    CFixedTable* GetMediaTable() const { return m_apkTables[TABLE_MEDIA]; }

    // Records by id (the first record for an unknown id; null for an empty table).
    CTrack* FindTrack(std::int32_t id) const
    {
        // Since an unknown id answers the first record, a caller that needs an exact match has to
        // compare GetId() with the id it asked for, as CAppGameData does when it sets the locks.
        return static_cast<CTrack*>(GetTrackTable()->FindRecordById(id));
    }
    CCars* FindCar(std::int32_t id) const { return static_cast<CCars*>(GetCarsTable()->FindRecordById(id)); }
    CPreset* FindPreset(std::int32_t id) const
    {
        // The cast to CPreset, and not merely CFDPreset, holds because the Preset table is given
        // CPresetType.
        return static_cast<CPreset*>(GetPresetTable()->FindRecordById(id));
    }
    CLeagueRace* FindLeagueRace(std::int32_t id) const
    {
        return static_cast<CLeagueRace*>(GetLeagueRaceTable()->FindRecordById(id));
    }
    // Records at an index; null outside the table.
    CTrack* GetTrackAt(std::uint32_t i) const
    {
        // Takes a position from 0, not an id; the record at position 0 may carry any id.
        return static_cast<CTrack*>(GetTrackTable()->GetRecordAt(i));
    }
    CCars* GetCarAt(std::uint32_t i) const { return static_cast<CCars*>(GetCarsTable()->GetRecordAt(i)); }

protected:
    // The table's file under the "Common" data kind; an unreadable file is an
    // empty one (the table has no records).
    void OpenTableFile(const CFixedTable& table, CVoskRCPtr<CVoskIniFile>& out) override;

private:
    // The order is that of the rows in the constructor. A new table needs its enumerator and its
    // row at the same place, before TABLE_COUNT, which sizes both arrays.
    enum ETable {
        TABLE_RACE,
        TABLE_TRACK,
        TABLE_CARS,
        TABLE_PRESET,
        TABLE_CONTROLLER,
        TABLE_TRACK_BEST_LAP_TIME,
        TABLE_LEAGUE_RACE,
        TABLE_LEAGUE,
        TABLE_CHAMPIONSHIP,
        TABLE_PICTURE,
        TABLE_THUMBNAIL_PICTURE,
        TABLE_THUMBNAIL_MOVIE,
        TABLE_MEDIA,
        TABLE_COUNT
    };
    // Plain pointers to the tables AddTable returned, kept so that the getters need no search by
    // name.
    CFixedTable* m_apkTables[TABLE_COUNT];
};
