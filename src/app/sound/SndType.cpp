/*
 * Fills a sound type from an ini section and multiplies up the factors of the groups it belongs
 * to. Load derives the name hash, the squared ranges and the group links; sources later read the
 * ranges and group products. Groups are looked up in the engine's list, so they must be there
 * before a type that names them is loaded.
 */
#include "app/sound/SndType.h"

#include "app/sound/SndEngine.h"
#include "app/sound/SndMemoryMgr.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskStringHash.h"

const SSndPitchRange& SndGetPitchRange()
{
    static const SSndPitchRange range;
    return range;
}

CSndType::~CSndType()
{
    // The sample of the file goes when no source of any type uses it.
    if (m_pEngine && m_pEngine->GetMemoryMgr())
        m_pEngine->GetMemoryMgr()->FreeUnusedBlock(this);
}

bool CSndType::Load(const CVoskIniSection* section, const char* /*folder*/, std::int32_t /*mode*/)
{
    m_name = CVoskIniSection::QueryString(section, "Name", "");
    m_name.MakeUpper();
    // Taken from the upper-case name, so a name to be looked up by this hash must be upper-cased
    // first.
    m_uiNameCrc = VoskStringHash(m_name.GetChars());
    m_fileName = CVoskIniSection::QueryString(section, "FileName", "");
    m_ucPreload = CVoskIniSection::QueryInt(section, "PreloadOnSndTypeCreate", -1) != 0;
    m_ucUnload = CVoskIniSection::QueryInt(section, "UnloadOnSndSourceDestroy", -1) != 0;
    m_fVolume = CVoskIniSection::QueryFloat(section, "Volume", -1.0f);
    // The fraction is cut off before the test, so 0.5 counts as off.
    m_ucReverb = static_cast<int>(CVoskIniSection::QueryFloat(section, "Reverb", -1.0f)) != 0;
    m_iPriority = CVoskIniSection::QueryInt(section, "Priority", -1);
    VoskString playback = CVoskIniSection::QueryString(section, "PlaybackType", "NORMAL");
    if (VoskCompareText(playback.GetChars(), "STREAMED", 0) == 0)
        m_iPlaybackType = SND_PLAYBACK_STREAMED;
    else if (VoskCompareText(playback.GetChars(), "FILTERED", 0) == 0)
        m_iPlaybackType = SND_PLAYBACK_FILTERED;
    else
        m_iPlaybackType = SND_PLAYBACK_NORMAL;
    const bool meters = CVoskIniSection::QueryBool(section, "RangeInMeters", false);
    m_fMinRange = CVoskIniSection::QueryFloat(section, "MinRange", -1.0f);
    m_fMaxRange = CVoskIniSection::QueryFloat(section, "MaxRange", -1.0f);
    // Scaling comes before squaring: 50 becomes 500, and the squared range 250000.
    if (meters) {
        m_fMinRange *= 10.0f;
        m_fMaxRange *= 10.0f;
    }
    m_fMinRange2 = m_fMinRange * m_fMinRange;
    m_fMaxRange2 = m_fMaxRange * m_fMaxRange;
    m_groupList = CVoskIniSection::QueryString(section, "SndGroups", "");

    // Emptied so that a second Load does not join the groups twice; the priority was likewise read
    // afresh above, before any bonus is added.
    m_groups.RemoveAll();
    if (!m_pEngine)
        return true;
    const char* p = m_groupList.GetChars();
    while (*p) {
        const char* end = p;
        while (*end && *end != ',')
            ++end;
        VoskString item(p, 0, static_cast<int>(end - p));
        item.TrimLeft();
        item.TrimRight();
        for (const CVoskRCPtr<CSndGroup>& group : m_pEngine->GetGroups())
            if (!item.IsEmpty() && VoskCompareText(group->m_name.GetChars(), item.GetChars(), 0) == 0) {
                m_groups.Add(group);
                m_iPriority += group->m_iPriorityBonus;
            }
        // Steps over a comma but stays on the terminator, which ends the loop; "A,,B" yields an
        // empty item that joins nothing.
        p = *end ? end + 1 : end;
    }
    return true;
}

float CSndType::GetGroupVolume() const
{
    // Starting at 1 leaves a type without groups unchanged.
    float v = 1.0f;
    for (const CVoskRCPtr<CSndGroup>& g : m_groups)
        v *= g->m_fVolume;
    return v;
}

float CSndType::GetGroupPitch() const
{
    float v = 1.0f;
    for (const CVoskRCPtr<CSndGroup>& g : m_groups)
        v *= g->m_fPitch;
    return v;
}
