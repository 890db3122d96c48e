/*
 * Draws small status models at the other cars of a race, showing their place and their damage or
 * health. PostRender decides once per level frame whether markers may change their model; then,
 * for each car, ApplyStatus sets the state of the model and DrawMarker copies it into the scene
 * graph and renders it. Models come from a pool keyed by file name, so several cars can share one,
 * and those two calls must run back to back for each car. Colours and scales sit in one settings
 * object shared by every camera of this type.
 */
#include "race/cameras/AppCameraPropertyMarkers.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiCamera.h"
#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/RaceGameLevel.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

// Guards the one-time read into the shared settings; SetSettingsRead(false) makes the next camera
// built read the file again.
bool g_bMarkerSettingsRead = false;

// Gives opaque white when the section, the entry or one of the three numbers is missing. Alpha is
// fixed at 1 and cannot come from the file.
NiColorA MarkerColorOf(CVoskIniSection* section, const char* key)
{
    CVoskIniEntry* entry = section ? section->GetEntry(key, "1,1,1") : nullptr;
    if (!entry || entry->GetListCount() < 3)
        return NiColorA(1, 1, 1, 1);
    return NiColorA(entry->GetListFloat(0), entry->GetListFloat(1), entry->GetListFloat(2), 1.0f);
}

// Searches depth first and lets a node's own property win over those of its children. The cast is
// unchecked, so the type number must belong to T.
template <class T>
T* MarkerFindProperty(NiAVObject* node, unsigned int type)
{
    if (!node)
        return nullptr;
    if (auto* own = static_cast<T*>(node->GetProperty(type)))
        return own;
    if (auto* asNode = NiDynamicCast<NiNode>(node))
        for (unsigned int i = 0; i < asNode->GetArrayCount(); ++i)
            if (T* found = MarkerFindProperty<T>(asNode->GetAt(i), type))
                return found;
    return nullptr;
}

VoskString MarkerDataPath(const char* name, const char* kind)
{
    VoskString path;
    if (auto* app = dynamic_cast<CApplication*>(GetApplication()))
        app->GetDataPath(path, VoskString(name), kind);
    else
        path = VoskString("data/") + kind + "/" + name;
    return path;
}

} // namespace

SMarkerSettings::SMarkerSettings()
{
    for (NiColorA& c : m_akMarkerColors)
        c = NiColorA(1, 1, 1, 1);
    for (NiColorA& c : m_akHealthColors)
        c = NiColorA(1, 1, 1, 1);
}

void SMarkerSettings::Read(CVoskIniFile* ini)
{
    if (!ini)
        return;
    CVoskIniSection* color = ini->GetSection("COLOR");
    m_kDamageColor = MarkerColorOf(color, "damage_color");
    // The marker keys count from 1 to 10 and the health keys from 0 to 9, yet both fill slots 0 to
    // 9: marker_color_1 is slot 0, which ApplyStatus reads for position 1.
    for (int i = 0; i < 10; ++i) {
        m_akMarkerColors[i] = MarkerColorOf(color, VoskString::Format("marker_color_%d", i + 1).GetChars());
        m_akHealthColors[i] = MarkerColorOf(color, VoskString::Format("health_color_%d", i).GetChars());
    }
    CVoskIniSection* scale = ini->GetSection("SCALE");
    if (!scale)
        return;
    m_fMinDist = scale->GetOrAddFloat("MIN_DIST", 10.0f);
    m_fMinScale = scale->GetOrAddFloat("MIN_SCALE", 0.05f);
    m_fNoScale = scale->GetOrAddFloat("NO_SCALE", 0.0f);
    m_fNearDist = scale->GetOrAddFloat("NEAR_DIST", 100.0f);
    m_fNearScale = scale->GetOrAddFloat("NEAR_SCALE", 0.08f);
    m_fFarDist = scale->GetOrAddFloat("FAR_DIST", 1000.0f);
    m_fFarScale = scale->GetOrAddFloat("FAR_SCALE", 0.5f);
}

// Linear between the two distances and flat outside them. The early returns also cover d0 equal to
// d1, which would otherwise divide by zero.
float SMarkerSettings::Band(float d, float d0, float a, float d1, float b)
{
    if (d <= d0)
        return a;
    if (d >= d1)
        return b;
    return a + (b - a) * (d - d0) / (d1 - d0);
}

// With the defaults of Read, a car 55 away gets 0.065, half way between 0.05 and 0.08, and one 550
// away gets 0.29. Below the minimum distance the result is m_fNoScale, which DrawMarker takes as
// not to be drawn.
float SMarkerSettings::ScaleAt(float d) const
{
    if (d < m_fMinDist)
        return m_fNoScale;
    if (d < m_fNearDist)
        return Band(d, m_fMinDist, m_fMinScale, m_fNearDist, m_fNearScale);
    return Band(d, m_fNearDist, m_fNearScale, m_fFarDist, m_fFarScale);
}

CMarkerGeom::CMarkerGeom(NiNode* root, const NiColorA& color, const VoskString& fileName)
    : m_spRoot(root), m_kColor(color), m_sFileName(fileName)
{
    if (!root)
        return;
    // DrawMarker moves the pivot, so a model without that node is moved as a whole. Without a
    // MarkerPosition node there is no material, and SetColor only records the colour.
    m_spPivot = root->FindByName("MarkerPivot");
    if (!m_spPivot)
        m_spPivot = root;
    m_spPosition = root->FindByName("MarkerPosition");
    m_spMaterial = m_spPosition
                       ? static_cast<NiMaterialProperty*>(m_spPosition->GetProperty(NiProperty::MATERIAL))
                       : nullptr;
    CollectElements(root);
}

// Gathers the nodes whose user text holds a MarkerElement section, read as a small ini file in
// memory, and walks the whole tree so that elements may sit at any depth.
void CMarkerGeom::CollectElements(NiAVObject* node)
{
    if (!node)
        return;
    const VoskString text = GetNodeUserText(node);
    if (!text.IsEmpty()) {
        CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(VoskString("MarkerElement"), text);
        if (const CVoskIniSection* section = ini->FindSection("MarkerElement")) {
            const int index = CVoskIniSection::QueryInt(section, "Index", -1);
            SElement element;
            element.m_spNode = node;
            if (index >= 0 && index <= 9) {
                element.m_sIndex = static_cast<std::int16_t>(index);
            } else {
                // It indexes the ten lights: any other value lights nothing.
                VoskLevelLog("Marker %s: element %s has index %d outside 0..9 and is skipped",
                             m_sFileName.GetChars(), node->GetName() ? node->GetName() : "", index);
                // The entry is still added with -1, which ApplyStatus passes over, so it keeps the
                // visibility and colour it started with.
                element.m_sIndex = -1;
            }
            element.m_spMaterial = MarkerFindProperty<NiMaterialProperty>(node, NiProperty::MATERIAL);
            element.m_spVertexColor =
                MarkerFindProperty<NiVertexColorProperty>(node, NiProperty::VERTEX_COLOR);
            if (NiMaterialProperty* m = element.m_spMaterial) {
                NiColor c = m->GetDiffuseColor();
                // In source mode 1 the starting colour is the mean of ambient, diffuse and
                // emittance: red parts of 0.3, 0.6 and 0.9 give 0.6.
                if (element.m_spVertexColor && element.m_spVertexColor->GetSourceMode() == 1) {
                    const NiColor& a = m->GetAmbientColor();
                    const NiColor& e = m->GetEmittance();
                    c = NiColor((a.r + c.r + e.r) / 3.0f, (a.g + c.g + e.g) / 3.0f, (a.b + c.b + e.b) / 3.0f);
                }
                element.m_kColor = NiColorA(c.r, c.g, c.b, m->GetAlpha());
            }
            m_aElements.Add(element);
        }
    }
    if (auto* asNode = NiDynamicCast<NiNode>(node))
        for (unsigned int i = 0; i < asNode->GetArrayCount(); ++i)
            CollectElements(asNode->GetAt(i));
}

// Copies the element states into the scene graph. ApplyStatus changes only the states, so a new
// bar does not show until DrawMarker calls this.
void CMarkerGeom::ApplyElements()
{
    for (std::uint32_t i = 0; i < m_aElements.GetSize(); ++i) {
        SElement& e = m_aElements[i];
        e.m_spNode->SetAppCulled(!e.m_bVisible);
        if (NiMaterialProperty* m = e.m_spMaterial) {
            const NiColor c(e.m_kColor.r, e.m_kColor.g, e.m_kColor.b);
            m->SetAmbientColor(c);
            m->SetDiffuseColor(c);
            m->SetEmittance(c);
            m->SetAlpha(e.m_kColor.a);
        }
    }
}

void CMarkerGeom::SetColor(const NiColorA& color)
{
    if (color == m_kColor)
        return;
    m_kColor = color;
    if (NiMaterialProperty* m = m_spMaterial) {
        const NiColor c(color.r, color.g, color.b);
        m->SetAmbientColor(c);
        m->SetDiffuseColor(c);
        m->SetEmittance(c);
        m->SetAlpha(color.a);
    }
}

CMarkerGeom* CMarkerGeomPool::Find(const char* fileName) const
{
    for (std::uint32_t i = 0; i < m_aGeoms.GetSize(); ++i)
        if (strcasecmp(m_aGeoms[i]->GetFileName().GetChars(), fileName) == 0)
            return m_aGeoms[i].Get();
    return nullptr;
}

CMarkerGeom* CMarkerGeomPool::Add(NiNode* root, const char* fileName)
{
    if (!root)
        return nullptr;
    CVoskRCPtr<CMarkerGeom> geom = new CMarkerGeom(root, NiColorA(1, 0, 0, 1), VoskString(fileName));
    m_aGeoms.Add(geom);
    return geom.Get();
}

// A file that fails to load leaves no entry, so FindOrLoad tries it again on the next request.
CMarkerGeom* CMarkerGeomPool::Load(const char* fileName, const NiColorA& color)
{
    const VoskString path = MarkerDataPath(fileName, "nif");
    CVoskRCPtr<CVoskNiScene> scene = new CVoskNiScene;
    VoskString error;
    if (!scene->Load(path.GetChars(), error, false) || !scene->GetRoot())
        return nullptr;
    CVoskRCPtr<CMarkerGeom> geom = new CMarkerGeom(scene->GetRoot(), color, VoskString(fileName));
    m_aGeoms.Add(geom);
    return geom.Get();
}

CMarkerGeom* CMarkerGeomPool::FindOrLoad(const char* fileName)
{
    if (CMarkerGeom* found = Find(fileName))
        return found;
    return Load(fileName, NiColorA(1, 0, 0, 1));
}

SMarkerSettings& CAppCameraPropertyMarkers::GetSettings()
{
    static SMarkerSettings settings;
    return settings;
}

void CAppCameraPropertyMarkers::SetSettingsRead(bool read) { g_bMarkerSettingsRead = read; }

CAppCameraPropertyMarkers::CAppCameraPropertyMarkers(CVehicle* ownVehicle)
    : CVoskCameraPropertyStatic(VoskString("Markers")), m_kOwnVehicle(ownVehicle)
{
    if (!g_bMarkerSettingsRead) {
        // Set before the file is opened, so a missing file is looked for once and the built-in
        // values stay in force.
        g_bMarkerSettingsRead = true;
        CVoskRCPtr<CVoskIniFile> ini;
        CVoskIniFileSystem::OpenRef(ini, MarkerDataPath("marker.ini", "ini").GetChars());
        if (ini.IsValid())
            GetSettings().Read(ini.Get());
    }
}

CAppCameraPropertyMarkers::~CAppCameraPropertyMarkers() = default;

// The two bars switch each other off because both light the same ten elements; the position
// colours are independent of them.
void CAppCameraPropertyMarkers::SetDisplay(std::int32_t display)
{
    if (display == DISPLAY_POSITION_COLOURS) {
        m_bPositionColours = true;
    } else if (display == DISPLAY_DAMAGE_BAR) {
        m_bDamageBar = true;
        m_bHealthBar = false;
    } else if (display == DISPLAY_HEALTH_BAR) {
        m_bHealthBar = true;
        m_bDamageBar = false;
    }
}

void CAppCameraPropertyMarkers::ClearDisplay(std::int32_t display)
{
    if (display == DISPLAY_POSITION_COLOURS)
        m_bPositionColours = false;
    else if (display == DISPLAY_DAMAGE_BAR)
        m_bDamageBar = false;
    else if (display == DISPLAY_HEALTH_BAR)
        m_bHealthBar = false;
}

CMarkerGeomPool* CAppCameraPropertyMarkers::GetPool()
{
    if (!m_spPool.IsValid())
        m_spPool = new CMarkerGeomPool;
    return m_spPool.Get();
}

void CAppCameraPropertyMarkers::Preload()
{
    CMarkerGeomPool* pool = GetPool();
    auto load = [pool](const VoskString& name) {
        if (pool->Find(name.GetChars()))
            return;
        // Loose or inside the data set's archive: only a file that is there is loaded.
        const int handle = VfsOpen(VfsPrefixedPath(MarkerDataPath(name.GetChars(), "nif").GetChars()).c_str(),
                                   VFS_MODE_READ);
        if (handle < 0)
            return;
        VfsClose(handle);
        pool->Load(name.GetChars(), NiColorA(1, 0, 0, 1));
    };
    for (int position = 1; position <= 10; ++position)
        load(VoskString::Format("marker_nr%d_status.nif", position));
    load(VoskString("marker_arrow_status.nif"));
}

CMarker* CAppCameraPropertyMarkers::FindMarker(NiAVObject* carNode) const
{
    for (std::uint32_t i = 0; i < m_aMarkers.GetSize(); ++i)
        if (m_aMarkers[i]->m_spCarNode == carNode)
            return m_aMarkers[i].Get();
    return nullptr;
}

// Sets the model up for one car from scratch, since its last user may have been another car: the
// indexed elements go dark first, then the active bar lights its share.
void CAppCameraPropertyMarkers::ApplyStatus(CMarkerGeom* geom, std::int32_t position, float damage) const
{
    const SMarkerSettings& settings = GetSettings();
    CVoskArray<CMarkerGeom::SElement>& elements = geom->GetElements();
    for (std::uint32_t i = 0; i < elements.GetSize(); ++i)
        if (elements[i].m_sIndex >= 0 && elements[i].m_sIndex <= 9)
            elements[i].m_bVisible = false;
    NiNode* root = geom->GetRoot();
    if (!m_bPositionColours) {
        // Hides the whole model when no position colours are wanted; an active bar below shows it
        // again.
        root->SetAppCulled(true);
    } else {
        root->SetAppCulled(false);
        geom->SetColor(position >= 1 && position <= 10 ? settings.m_akMarkerColors[position - 1]
                                                       : NiColorA(0, 0, 0, 0));
    }
    if (m_bDamageBar) {
        // Damage 0.35 gives n = 3 and lights elements 0 to 3. No damage still lights element 0,
        // and the cap keeps damage 1, which gives 10, inside the ten.
        const int n = std::min(static_cast<int>(damage * 10.0f), 9);
        for (std::uint32_t i = 0; i < elements.GetSize(); ++i)
            if (elements[i].m_sIndex >= 0 && elements[i].m_sIndex <= n) {
                elements[i].m_bVisible = true;
                elements[i].m_kColor = settings.m_kDamageColor;
            }
        root->SetAppCulled(false);
    }
    if (m_bHealthBar) {
        // Runs the other way: damage 0.35 gives 9 - 3 = 6, so elements 0 to 6 light up in health
        // colour 6. From 0.99 on even element 0 stays dark.
        const int n = std::max(9 - static_cast<int>(damage * 10.0f), 0);
        for (std::uint32_t i = 0; i < elements.GetSize(); ++i)
            if (elements[i].m_sIndex >= 0 && elements[i].m_sIndex <= n) {
                elements[i].m_bVisible = damage < 0.99f;
                elements[i].m_kColor = settings.m_akHealthColors[std::min(n, 9)];
            }
        root->SetAppCulled(false);
    }
}

void CAppCameraPropertyMarkers::PostRender(const CVoskGameFrameContext& frame, std::int32_t pass,
                                           CVoskNiCamera* camera)
{
    CRaceGameLevel* level = frame.m_pkLevel ? frame.m_pkLevel->AsRaceLevel() : nullptr;
    NiCamera* view = camera ? camera->GetCamera() : nullptr;
    if (!level || !view)
        return;
    // Refresh timing, once per level frame.
    if (level->GetFrameCounter() != m_iLastFrame) {
        m_iLastFrame = level->GetFrameCounter();
        m_fRefreshTimer += frame.m_fDelta;
        std::int32_t chunks = 0;
        if (const CVoskRaceChunkSystem* system = RaceChunkSystemOf(level))
            chunks = system->GetChunkCount();
        float p = -1.0f;
        for (std::uint32_t i = 0; i < level->GetDriverCount(); ++i) {
            auto* driver = dynamic_cast<CVehicleDriver*>(level->GetDriver(i));
            auto* car = driver ? dynamic_cast<CAppPlayerVehicle*>(driver->GetVehicle()) : nullptr;
            if (!car)
                continue;
            const CAppPlayerVehicleInfo& info = car->GetRaceInfo();
            // The length of the whole race in chunks: 200 chunks and 3 laps make 600, so a
            // progress of 300 counts as 0.5. The highest share among the cars sets the pace below.
            const std::int32_t span = chunks * info.m_iLapsOfRace;
            // No race chunks or no laps: the car has no share of the race to count.
            if (span <= 0)
                continue;
            p = std::max(p, static_cast<float>(info.m_iChunkProgress) / static_cast<float>(span));
        }
        // The wait between model changes shrinks from 3 periods at the start to 1 at the finish,
        // for example 2 at half distance. With no usable car it stays at 3.
        float f = 3.0f;
        if (p >= 1.0f)
            f = 1.0f;
        else if (p >= 0.0f)
            f = 3.0f - 2.0f * p;
        m_bReassign = false;
        if (f * m_fRefreshPeriod < m_fRefreshTimer) {
            m_fRefreshTimer = 0.0f;
            m_bReassign = true;
            ++m_iReassignCount;
        }
    }
    const NiFrustum& frustum = view->GetFrustum();
    const bool narrow = (frustum.m_fTop - frustum.m_fBottom) < 0.33f || view->GetViewPort().m_top < 0.6f;
    const float sizeFactor = narrow ? 3.0f : 1.0f;
    m_fLastSizeFactor = sizeFactor;
    // Other passes stop here, after the timing and the size factor are up to date; markers are
    // drawn in pass 0 only.
    if (pass != 0)
        return;
    m_uiDrawn = 0;
    CVoskGameObject* own = m_kOwnVehicle.Get();
    for (std::uint32_t i = 0; i < level->GetDriverCount(); ++i) {
        auto* driver = dynamic_cast<CVehicleDriver*>(level->GetDriver(i));
        auto* car = driver ? dynamic_cast<CAppPlayerVehicle*>(driver->GetVehicle()) : nullptr;
        NiAVObject* node = car ? car->GetNode() : nullptr;
        if (!car || car == own || !node)
            continue;
        // The stored place counts from 0, while file names and colours count from 1 to 10; cars
        // further back get no marker.
        const std::int32_t position = car->GetRaceInfo().m_iPosition + 1;
        if (position < 1 || position > 10)
            continue;
        CMarker* marker = FindMarker(node);
        // Only a refresh frame changes the model, so the number shown can lag behind the real
        // place, while ApplyStatus uses the present place for the colour every frame.
        if (m_bReassign) {
            const VoskString name = car->GetRaceInfo().m_iRole == CAppPlayerVehicleInfo::ROLE_FUGITIVE
                                        ? VoskString("marker_arrow_status.nif")
                                        : VoskString::Format("marker_nr%d_status.nif", position);
            CMarkerGeomPool* pool = GetPool();
            CMarkerGeom* geom =
                m_bPreloadedOnly ? pool->Find(name.GetChars()) : pool->FindOrLoad(name.GetChars());
            if (geom) {
                if (!marker) {
                    CVoskRCPtr<CMarker> fresh = new CMarker(geom, node);
                    m_aMarkers.Add(fresh);
                    marker = fresh.Get();
                } else {
                    marker->m_spGeom = geom;
                }
            }
        }
        if (!marker || !marker->m_spGeom.IsValid())
            continue;
        ApplyStatus(marker->m_spGeom.Get(), position, car->GetDamageValue());
        DrawMarker(marker, view, sizeFactor, narrow);
    }
}

void CAppCameraPropertyMarkers::DrawMarker(CMarker* marker, NiCamera* camera, float sizeFactor, bool narrow)
{
    CMarkerGeom* geom = marker->m_spGeom.Get();
    geom->ApplyElements();
    NiAVObject* car = marker->m_spCarNode;
    const NiPoint3 p =
        car->GetWorldTranslate() + (car->GetWorldRotate() * marker->m_kOffset) * car->GetWorldScale();
    const NiPoint3 toCamera = camera->GetWorldTranslate() - p;
    float d = 0.0f;
    const NiPoint3 dir = CameraNormalize(toCamera, &d);
    const SMarkerSettings& settings = GetSettings();
    const float s = settings.ScaleAt(d) * sizeFactor;
    m_fLastScale = s;
    // With the camera almost straight above or below, little of the direction is left in the
    // horizontal plane: at 0.99 the flat part is only about 0.14, a poor base for the facing.
    if (!(s > settings.m_fNoScale) || d < 1.0f || std::fabs(dir.z) >= 0.99f)
        return;
    // Upright, facing the camera.
    NiPoint3 facing = CameraNormalize(NiPoint3(dir.x, dir.y, 0.0f));
    if (narrow)
        facing = facing * -1.0f;
    const NiPoint3 up(0, 0, 1);
    const NiPoint3 side = CameraNormalize(facing.Cross(up));
    NiMatrix3 rotation;
    rotation.SetColumns(side, facing, up);
    NiAVObject* pivot = geom->GetPivot();
    NiNode* root = geom->GetRoot();
    // p is a world position written as a local one, which fits only while the nodes above the
    // pivot carry no transform of their own.
    pivot->SetTranslate(p);
    pivot->SetRotate(rotation);
    pivot->SetScale(s);
    root->Update(0.0f, true);
    // The camera is lent to the marker for one render. The smart pointer keeps the real scene
    // alive meanwhile, and without putting it back later rendering would draw the marker instead.
    NiPointer<NiAVObject> scene = camera->GetScene();
    camera->SetScene(root);
    camera->RenderSceneNow(nullptr);
    camera->SetScene(scene);
    ++m_uiDrawn;
}
