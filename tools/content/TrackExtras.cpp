// The place where the track's other features add their demo nodes: each
// feature writes its maker in a file of its own (a function taking the
// TrackScene) and adds one call below.
#include "TrackEffects.h"
#include "TrackLights.h"
#include "TrackLook.h"
#include "TrackMaker.h"
#include "TrackObjects.h"
#include "TrackRace.h"

namespace content {

void AddTrackExtras(TrackScene& track)
{
    AddTrackEffects(track);
    AddTrackLights(track);
    AddTrackLook(track);
    AddTrackObjects(track);
    AddTrackRace(track);
}

} // namespace content
