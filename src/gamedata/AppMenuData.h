// The menus' cache of what the 3D menu screens show: each championship's
// leagues and races copied out of the fixed database, each selectable car's
// preview model, environment effects, colour sets and selection pictures,
// each selectable track's picture, and the colour pairs of
// "MenuColorTable.ini". Cars and tracks load one per frame through the staged
// loaders; ids outside the fixed entry arrays are skipped with a diagnostic.
#pragma once

#include "app/scene/VoskNiVertexPaintIterator.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>
#include <vector>

class CAppFixedDatabase;
class CFDLeague;
class CFDChampionship;
class CFDTrack;
class CFDCars;
class CVoskIniFile;
class NiNode;
class NiTextureEffect;
class NiTexturingProperty;

// The texturing property of a menu picture file of the data folder of that
// kind (apply mode 2, bilinear base filter); null when the file is missing or
// no picture.
NiPointer<NiTexturingProperty> AppLoadMenuPicture(const VoskString& name, const char* kind);

struct CAppMenuDataColor {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

struct CAppMenuDataRace {
    std::int32_t m_iTrackId = 0;
    std::int32_t m_iTimeOfDay = 0;
    std::int32_t m_iLaps = 0;
};

struct CAppMenuDataLeague {
    std::int32_t m_iDescriptionId = 0;
    std::int32_t m_iRaceType = 0;
    std::vector<std::int32_t> m_kAvailableCarIds;
    std::vector<std::int32_t> m_kOpponentCarIds;
    std::vector<CAppMenuDataRace> m_kRaces;
    std::int32_t m_iTarget = 0;
    std::uint8_t m_ucPolice = 0;
    std::uint8_t m_ucTraffic = 0;
    std::int32_t m_iUnlockCarId = 0;
    std::int32_t m_iUnlockTrackId = 0;

    // Copies the record (an unresolved race key is skipped).
    void Load(const CFDLeague& league);
};

struct CAppMenuDataChampionship {
    std::uint32_t m_uiValue = 0;
    CAppMenuDataLeague m_akLeagues[4];
    std::int32_t m_iUnlockCarId = 0;
    std::int32_t m_iUnlockTrackId = 0;
    std::int32_t m_iUnlockThumbnailMovieId = 0;
    std::uint8_t m_ucLoaded = 0;

    void Load(const CFDChampionship& championship);
    void Unload();
};

class CAppMenuDataVehicleColor {
public:
    using ColorSet = VoskColorSet;

    CAppMenuDataVehicleColor();
    ~CAppMenuDataVehicleColor();
    CAppMenuDataVehicleColor(const CAppMenuDataVehicleColor&) = delete;
    CAppMenuDataVehicleColor& operator=(const CAppMenuDataVehicleColor&) = delete;

    // Detaches the preview model from its parent and releases everything.
    void Unload();
    // Appends every environment-map texture effect below the node (children
    // in order, depth first) and detaches it from its node.
    void CollectTextureEffects(NiNode* root);

    bool IsLoaded() const { return m_ucLoaded != 0; }
    const std::vector<ColorSet>& GetColorSets() const { return m_kColorSets; }
    std::uint32_t GetTextureEffectCount() const
    {
        return static_cast<std::uint32_t>(m_kTextureEffects.size());
    }
    NiTexturingProperty* GetPicture() const;
    NiTexturingProperty* GetLockedPicture() const;
    NiNode* GetPreviewModel() const;

private:
    friend class CAppMenuData;
    std::vector<ColorSet> m_kColorSets;
    std::vector<NiPointer<NiTextureEffect>> m_kTextureEffects;
    NiPointer<NiTexturingProperty> m_spPicture;
    NiPointer<NiTexturingProperty> m_spLockedPicture;
    NiPointer<NiNode> m_spPreviewModel;
    std::uint8_t m_ucLoaded = 0;
};

struct CAppMenuDataTrack {
    NiPointer<NiTexturingProperty> m_spPicture;
};

struct CAppMenuDataColorTable {
    CAppMenuDataColor m_kFrom;
    CAppMenuDataColor m_kTo;
};

class CAppMenuData {
public:
    static constexpr std::uint32_t kChampionships = 4;
    static constexpr std::uint32_t kCars = 40;
    static constexpr std::uint32_t kTracks = 19;
    CAppMenuData();
    virtual ~CAppMenuData();
    CAppMenuData(const CAppMenuData&) = delete;
    CAppMenuData& operator=(const CAppMenuData&) = delete;

    // The start values, the championships of the database and the colour
    // table. The active cars and tracks come from the main settings file's
    // [Active Data] (the application's unless one was set).
    void Init(const CAppFixedDatabase& db);
    void Shutdown();
    void SetMainSettings(CVoskIniFile* settings);

    // Staged loaders: a negative cursor receives the number of active
    // entries (true when there are any); a cursor of 0 or more loads that
    // active entry, advances and tells whether more remain.
    bool LoadNextTrackEntry(std::int32_t& cursor);
    bool LoadNextCarEntry(std::int32_t& cursor);
    void ResetTrackEntries();
    void ResetCarEntries();
    void LoadTrackEntry(CAppMenuDataTrack& entry, const CFDTrack& track);
    void LoadVehicleEntry(CAppMenuDataVehicleColor& entry, const CFDCars& car);
    // Stores the changed flag; true when its value changed.
    bool SetModified(bool modified);
    bool IsModified() const { return m_ucChanged != 0; }
    // The player's choice whether the game saves at all (true at start).
    bool IsSaveEnabled() const { return m_ucSaveEnabled != 0; }
    // True when the value changed.
    bool SetSaveEnabled(bool enabled);
    // How the car screen and the unlock screens paint a preview model (one
    // painter for every preview, so a repaint divides out the colour before).
    VertexPaintSettings& GetCarPreviewOptions() { return m_kCarPreviewOptions; }
    // The menu-side entries the front end loads while it starts (the car
    // entries with their preview models); released when it stops.
    void ResetLeagueEntries() { ResetCarEntries(); }

    // The colour last chosen for a car id (1..kCars; 0 for any other id,
    // which keeps nothing).
    std::int32_t GetCarColor(std::int32_t carId) const;
    void SetCarColor(std::int32_t carId, std::int32_t color);
    // The carousel position each media kind (1 pictures, 2 series, 3 films)
    // opened on last (0 for any other kind, which keeps nothing).
    std::int32_t GetMediaPosition(std::int32_t mediaKind) const;
    void SetMediaPosition(std::int32_t mediaKind, std::int32_t position);
    // The championship entry's counter (its current league index), 0 for an
    // index outside the championships.
    std::uint32_t GetChampionshipCounter(std::uint32_t championship) const
    {
        return championship < kChampionships ? m_akChampionships[championship].m_uiValue : 0;
    }
    void SetChampionshipCounter(std::uint32_t championship, std::uint32_t value)
    {
        if (championship < kChampionships)
            m_akChampionships[championship].m_uiValue = value;
    }

    std::uint32_t GetStartTime() const { return m_uiStartTime; }
    const CAppMenuDataChampionship& GetChampionship(std::uint32_t i) const
    {
        return m_akChampionships[i % kChampionships];
    }
    // The current championship's entry, or null when the index (kept between
    // runs) is outside the championships or names one the tables lack.
    const CAppMenuDataChampionship* FindCurrentChampionship() const;
    const CAppMenuDataTrack& GetTrackEntry(std::uint32_t i) const { return m_akTracks[i % kTracks]; }
    const CAppMenuDataVehicleColor& GetCarEntry(std::uint32_t i) const { return m_akCars[i % kCars]; }
    std::uint32_t GetColorTableCount() const { return static_cast<std::uint32_t>(m_kColorTable.size()); }
    const CAppMenuDataColorTable& GetColorTableAt(std::uint32_t i) const { return m_kColorTable[i]; }

    // Which menu state runs: 0 start-up, 1 front end, 2 after race, 3 pause.
    std::uint32_t m_uiMenuContext = 0;
    // The memory card as the progress screen last found it: 0 no usable
    // card, 1 a card without the saved game, 2 the saved game on the card.
    std::int32_t m_iCardStatus = 0;
    // What the menu screens keep between visits.
    std::uint32_t m_auiMenuValues[6] = {};
    // The main menu's column (0 single player, 1 multiplayer, 2 options, 3
    // extras) and the current item of each of its four carousels.
    std::uint32_t m_uiMainMenuGroup = 0;
    std::uint32_t m_auiMainMenuPositions[4] = {1, 0, 0, 0};
    VoskString m_kMenuText;
    std::uint8_t m_ucMenuFlag = 0;
    // The game kind the main menu chose: 0 a quick race, 1 championship
    // (league) play.
    enum EGameKind : std::uint32_t {
        GAME_KIND_QUICK = 0,
        GAME_KIND_LEAGUE = 1
    };
    std::uint32_t m_uiChampionshipMode = 1;
    std::uint32_t GetGameKind() const { return m_uiChampionshipMode; }
    void SetGameKind(std::uint32_t kind) { m_uiChampionshipMode = kind; }
    std::uint32_t m_uiCurrentChampionship = 0;
    // The league car (car id - 1) and its colour chosen for league play.
    std::uint32_t m_uiChampionshipCar = 0;
    std::uint32_t m_uiChampionshipPaint = 0;
    // The media screens' choice: the ThumbnailPicture id, whether it is a
    // series entry, the data path of the film the viewer asked for, and the
    // video the front end plays next (the film path when empty).
    std::int32_t m_iThumbnailPictureId = 0;
    std::uint8_t m_ucSeries = 0;
    VoskString m_kFilmPath;
    VoskString m_kVideoName;
    // The video the front end plays: the selected video name, else the film
    // path.
    const VoskString& GetSelectedVideoName() const
    {
        return m_kVideoName.IsEmpty() ? m_kFilmPath : m_kVideoName;
    }

private:
    void LoadColorTable();
    // The ids of [Active Data] key ("TrackIds" or "CarIds").
    std::vector<std::int32_t> ActiveIds(const char* key);
    bool LoadNext(std::int32_t& cursor, bool tracks);

    std::uint8_t m_ucChanged = 1;
    std::uint8_t m_ucSaveEnabled = 1;
    std::uint32_t m_uiStartTime = 0;
    std::int32_t m_aiCarColors[kCars] = {};
    std::int32_t m_aiMediaPositions[3] = {};
    VertexPaintSettings m_kCarPreviewOptions;
    const CAppFixedDatabase* m_pkDatabase = nullptr;
    CVoskRCPtr<CVoskIniFile> m_spMainSettings;
    CAppMenuDataChampionship m_akChampionships[kChampionships];
    CAppMenuDataVehicleColor m_akCars[kCars];
    CAppMenuDataTrack m_akTracks[kTracks];
    std::vector<CAppMenuDataColorTable> m_kColorTable;
};
