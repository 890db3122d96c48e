// The demo car's settings (see CarMaker.h): its tuning files for each
// upgrade level, its engine-sound layers, and what a race reads of a car by
// name (graphics, sound, particles and damage settings).
#include "CarMaker.h"
#include "CarRoster.h"

#include <string>

namespace content {

namespace {

// Ten points x = 0, 0.1, ..., 0.8, 1.0 with the given y values.
void Curve(IniText::Section& s, const float (&y)[10])
{
    // The array reference fixes the size at ten, so an array of another length doesn't compile.
    // The written count, the loop bound and the special case for index 9 have to change together.
    s.lines.push_back({"numpoints", "10"});
    // Index 8 gives x = 0.8 and index 9 jumps to 1.0, so there is no point at 0.9 and the last
    // interval is twice as wide as the others.
    for (int i = 0; i < 10; ++i)
        s.lines.push_back({std::to_string(i), IniNumber(i == 9 ? 1.0 : 0.1 * i) + "," + IniNumber(y[i])});
}

// The car file of one upgrade level: the second level has more power, a
// higher top speed and a little more grip.
IniText CarFile(int level)
{
    // Any level above 0 gets the same upgraded values, so a level 2 would equal level 1. The
    // second race car and, through it, the police car use these values too.
    const bool up = level > 0;
    IniText ini;
    // Values are kept as text and written as they stand. The roster overload below replaces Mass
    // and DownforceB by name, so both keys have to stay in this list.
    ini.Add("GENERAL").lines = {{"Mass", up ? "1150" : "1200"},
                                {"CenterMassX", "0"},
                                {"CenterMassY", "1"},
                                {"CenterMassZ", "-2"},
                                {"MaxSteerLo", "2"},
                                {"MaxSteerHi", "6"},
                                {"MaxTurboBoostFactor", "1.2"},
                                {"MaxSteerAngleLo", "1"},
                                {"MaxSteerAngleHi", "0.2"},
                                {"MinSteerAngleLo", "0.15"},
                                {"MinSteerAngleHi", "0.08"},
                                {"BodyExtraG", "-1.0"},
                                {"FrontBrake", "8"},
                                {"RearBrake", "5"},
                                {"HandBrake", "2.5"},
                                {"DownforceA", "1"},
                                {"DownforceB", up ? "1.5" : "1"},
                                {"DfOffset", "0.5"},
                                {"MinWheelD", "0.1"},
                                {"MaxWheelD", "0.45"},
                                {"GraphWheelOff", "0.05"},
                                {"StableWheelPos", "0.2"},
                                {"InertiaX", "1900"},
                                {"InertiaY", "850"},
                                {"InertiaZ", "2300"},
                                {"SteeringParamA", "1"},
                                {"SteeringParamB", "0.6"},
                                {"SteeringParamC", "1"},
                                {"SteeringParamD", "0.5"}};
    // The upgrade raises power from 150 to 175 and top speed from 190 to 205. The gear ratios and
    // the power curve stay the same on both levels.
    ini.Add("ENGINEDATA").lines = {{"EngineHP", up ? "175" : "150"},
                                   {"MaxRPM", "6500"},
                                   {"MinRPM", "1000"},
                                   {"MaxSpeed", up ? "205" : "190"},
                                   {"MaxRevSpeed", "-40"},
                                   {"AxleTorqueRatio", "0.6"},
                                   {"AxleRatio", "3.9"},
                                   {"LowSpeedRatio", "0.85"},
                                   {"HighSpeedRatio", "0.55"},
                                   {"StartChangeRatio", "0.2"},
                                   {"StopChangeRatio", "0.9"}};
    // Front and rear share the same four curve parameters and differ in their factors. The upgrade
    // touches only the rear friction, 5 to 5.2, and leaves the front at 4.
    ini.Add("WHEELDATA").lines = {{"FwheelParA", "0.01"},
                                  {"FwheelParB", "0.18"},
                                  {"FwheelParC", "0.8"},
                                  {"FwheelParD", "0.5"},
                                  {"FwheelFactor", "5"},
                                  {"RwheelParA", "0.01"},
                                  {"RwheelParB", "0.18"},
                                  {"RwheelParC", "0.8"},
                                  {"RwheelParD", "0.5"},
                                  {"RwheelFactor", "7"},
                                  {"WheelRadius", "3.3"},
                                  {"FWheelFricFactor", "4"},
                                  {"RWheelFricFactor", up ? "5.2" : "5"},
                                  {"FWheelFricOffset", "0"},
                                  {"RWheelFricOffset", "0"}};
    ini.Add("SUSPENSION").lines = {{"FwheelSpringConst", "60000"}, {"FwheelDampening", "6000"},
                                   {"FwheelStabilizer", "50000"},  {"RwheelSpringConst", "55000"},
                                   {"RwheelDampening", "5500"},    {"RwheelStabilizer", "40000"}};
    ini.Add("CLIPPING").lines = {
        {"RotClipSpeedX", "8"},      {"RotClipSpeedY", "8"},      {"RotClipSpeedZ", "6"},
        {"RotClipAccelX", "0.45"},   {"RotClipAccelY", "0.45"},   {"RotClipAccelZ", "0.1"},
        {"TransClipSpeedX", "60"},   {"TransClipSpeedY", "80"},   {"TransClipSpeedZ", "30"},
        {"TransClipAccelX", "12.5"}, {"TransClipAccelY", "12.5"}, {"TransClipAccelZ", "10"},
        {"TorquePitchFactor", "1"},  {"TorqueRollFactor", "0.8"}, {"TorqueYawFactor", "1"}};
    // Reverse first, then five forward gears.
    ini.Add("GEARBOXDATA").lines = {{"GearCount", "6"}, {"Gear0", "-3.2"}, {"Gear1", "3.3"}, {"Gear2", "2.1"},
                                    {"Gear3", "1.5"},   {"Gear4", "1.15"}, {"Gear5", "0.9"}};
    // Front grip peaks at 0.68 for x = 0.4 and drops to 0.52 at x = 1.0. The rear curve lies above
    // it at all ten points, so changing one alone shifts the balance between the axles.
    const float front[10] = {0.45f, 0.55f, 0.62f, 0.66f, 0.68f, 0.66f, 0.62f, 0.58f, 0.55f, 0.52f};
    const float rear[10] = {0.5f, 0.6f, 0.66f, 0.7f, 0.7f, 0.67f, 0.63f, 0.6f, 0.57f, 0.55f};
    // Power peaks at 0.9 for x = 0.7 and falls to 0.78 at the end.
    const float power[10] = {0.25f, 0.38f, 0.5f, 0.62f, 0.72f, 0.8f, 0.86f, 0.9f, 0.88f, 0.78f};
    // The curves depend neither on the level nor on a roster car's handling, so an edit here
    // changes every tuning file the demo writes.
    Curve(ini.Add("SPLINE_FRONTWHEELFRICTION"), front);
    Curve(ini.Add("SPLINE_REARWHEELFRICTION"), rear);
    Curve(ini.Add("SPLINE_ENGINEPOWER"), power);
    return ini;
}

// Sets a key of a section that the file holds.
void Set(IniText& ini, const char* section, const char* key, const std::string& value)
{
    // Each matching line is replaced, also when a key occurs twice. A section or key that isn't
    // there is passed over without an error or a new line, so a key must be in the base file
    // before it can be set.
    for (IniText::Section& s : ini.sections)
        if (s.name == section)
            for (auto& line : s.lines)
                if (line.first == key)
                    line.second = value;
}

// A roster car's tuning: the base file with its own mass, power, top speed
// and grip; the faster cars press down a little harder.
IniText CarFile(const CarHandling& h)
{
    // Starting from level 0 gives each roster car the full set of keys. What isn't set below, such
    // as gears, suspension, steering and curves, is shared with the first car.
    IniText ini = CarFile(0);
    Set(ini, "GENERAL", "Mass", std::to_string(h.mass));
    // The comparison is strict: a top speed of 205 keeps "1", and 206 gets "1.5".
    Set(ini, "GENERAL", "DownforceB", h.topSpeed > 205 ? "1.5" : "1");
    Set(ini, "ENGINEDATA", "EngineHP", std::to_string(h.power));
    Set(ini, "ENGINEDATA", "MaxSpeed", std::to_string(h.topSpeed));
    // The two grips replace the base values 5 (rear) and 4 (front). They go through IniNumber
    // because they are fractions, where mass, power and speed are whole numbers.
    Set(ini, "WHEELDATA", "RWheelFricFactor", IniNumber(h.rearGrip));
    Set(ini, "WHEELDATA", "FWheelFricFactor", IniNumber(h.frontGrip));
    return ini;
}

// Engine layers: idle, low and high revs. Per gear and layer the curves map
// the engine speed percentage to volume and pitch (in percent).
struct LayerShape {
    // Joined to "KESTREL_" to form the sound type, so it must match an entry of CarSoundTypes,
    // such as KESTREL_IDLE.
    const char* name;
    int volume[5]; // at 0, 25, 50, 75, 100 %
    // Given at the same five engine speeds as the volumes. EngineSound lowers the whole row
    // further for each gear.
    int pitch[5];  // pitch offset in percent
};
// The index is the layer number in the section names. The volumes cross-fade: at 50 % the layers
// stand at 20, 90 and 40, so LOW leads, and at 100 % they are 0, 20 and 100, so HIGH does.
const LayerShape kLayers[3] = {
    {"IDLE", {90, 60, 20, 0, 0}, {-10, 10, 30, 50, 70}},
    {"LOW", {10, 70, 90, 50, 20}, {-30, -10, 10, 30, 50}},
    {"HIGH", {0, 10, 40, 90, 100}, {-40, -20, 0, 20, 45}},
};

// Writes one control curve as three lines: the point count, the x positions and the y values. The
// shift is added to each y, so one table row serves all gears.
void CtrlCurve(IniText::Section& s, const char* name, const int (&y)[5], int shift)
{
    // The name goes in the middle of the key: "PitchUp" gives NrPitchUpCtrlPoints. The 5 has to
    // agree with the x list below and with the array size.
    s.lines.push_back({std::string("Nr") + name + "CtrlPoints", "5"});
    s.lines.push_back({std::string("X") + name + "CtrlPoints", "0,25,50,75,100"});
    std::string ys;
    for (int i = 0; i < 5; ++i) {
        // The comma goes before each value but the first, so the list has no comma at either end.
        if (i)
            ys += ',';
        // Nothing is clamped here. The HIGH pitch of -40 becomes -52 in the last gear on the up
        // curve and -57 on the down curve.
        ys += std::to_string(y[i] + shift);
    }
    s.lines.push_back({std::string("Y") + name + "CtrlPoints", ys});
}

IniText EngineSound()
{
    IniText ini;
    // NrGears, the five entries of both RPM lists and the gear loop below belong together, as do
    // NrLayers, the layer loop and kLayers. The tuning's GearCount is 6 because it also counts
    // reverse.
    ini.Add("general").lines = {{"NrGears", "5"},
                                {"Is3DSound", "0"},
                                {"MinRPMRanges", "1000,2500,3000,3200,3400"},
                                {"MaxRPMRanges", "6500,6500,6500,6500,6500"},
                                {"NrLayers", "3"}};
    for (int l = 0; l < 3; ++l) {
        // One type serves both the PCM and the VAG key, so a layer needs a single entry among the
        // sound types.
        const std::string type = std::string("KESTREL_") + kLayers[l].name;
        ini.Add("Layer" + std::to_string(l)).lines = {
            {"SoundNamePCM", type}, {"SoundNameVAG", type}, {"Enabled", "1"}};
        for (int g = 0; g < 5; ++g) {
            // The reference is filled while no other section is added, and the next gear takes a
            // new one.
            IniText::Section& s = ini.Add("Layer" + std::to_string(l) + "_Gear" + std::to_string(g));
            // Higher gears are a little quieter off throttle and lower in pitch.
            const int flat[5] = {0, 0, 0, 0, 0};
            const int mix[5] = {100, 100, 100, 100, 100};
            // Seventy percent in whole numbers, rounded down: 90 becomes 63 and 5 would become 3.
            // The multiplication has to come first, since 7 / 10 alone is 0. The cut is the same
            // in each gear; only the pitch depends on the gear.
            const int quiet[5] = {kLayers[l].volume[0] * 7 / 10, kLayers[l].volume[1] * 7 / 10,
                                  kLayers[l].volume[2] * 7 / 10, kLayers[l].volume[3] * 7 / 10,
                                  kLayers[l].volume[4] * 7 / 10};
            CtrlCurve(s, "VolumeUp", kLayers[l].volume, 0);
            CtrlCurve(s, "VolumeDown", quiet, 0);
            // Each gear lies 3 percent below the one before, from no shift in gear 0 to -12 in
            // gear 4.
            CtrlCurve(s, "PitchUp", kLayers[l].pitch, -3 * g);
            // The down curve lies 5 lower again. LOW at 50 % has pitch 10, so gear 2 gives 10 - 6
            // = 4 going up and -1 going down.
            CtrlCurve(s, "PitchDown", kLayers[l].pitch, -3 * g - 5);
            // All ten filter curves are flat at zero, while the original mix below is full at each
            // point. They are still written, so each gear section carries the complete set of
            // curves.
            for (const char* filter :
                 {"CutOffFreqUp", "CutOffFreqDown", "ResonanceUp", "ResonanceDown", "DistortionUp",
                  "DistortionDown", "MixLowPassUp", "MixLowPassDown", "MixBandPassUp", "MixBandPassDown"})
                CtrlCurve(s, filter, flat, 0);
            CtrlCurve(s, "MixOriginalUp", mix, 0);
            CtrlCurve(s, "MixOriginalDown", mix, 0);
            // Inserted at the end, because assigning the list as other sections do would drop the
            // curves written above.
            s.lines.insert(s.lines.end(), {{"RpmPopsBorder", "90"},
                                           {"RpmPopsBorderRand", "50"},
                                           {"RpmPopsBorderAmount", "75"},
                                           {"RpmPopsDescendRand", "50"},
                                           {"RpmPopsDescendAmount", "75"},
                                           {"CutOffFreqRandomness", "10"}});
        }
    }
    return ini;
}

// What a race reads of a car by name beyond its tuning: its scene, graphics,
// sound settings and damage thresholds.
void AddRaceSections(IniText& ini, const char* car)
{
    // The file must already have a section, as front() of an empty list is undefined. Callers add
    // "physics" first, and the scene line lands there beside physicstemplatename.
    ini.sections.front().lines.push_back({"physicsniffilename", std::string(car) + "_race.nif"});
    // The graphics file name is built from the same car name as in CarIniFiles, where a file of
    // that form is written for each roster car.
    ini.Add("high").lines = {{"graphicsinifilename", std::string(car) + "_graphics.ini"}};
    // All cars share this one sound settings file, which VehicleSoundFiles writes to data/sound.
    ini.Add("audio").lines = {{"audibleinifilename", "VehicleSettings.ini"}};
    // Every key the collision handler reads; hits on the nose count a little
    // more, on the tail a little less (the lines in car units along +y).
    ini.Add("DamageRegistration").lines = {
        {"MinImpulse", "2000"},       {"MaxImpulse", "40000"},       {"MaxDamage", "10.00"},
        {"MaxAIDamage", "10.00"},     {"AttackDamage", "0.00"},      {"MinTimeBetweenCollisions", "0.00"},
        {"DamageMultiplier", "0.10"}, {"UseDamageSection", "1"},     {"FrontLine", "10.00"},
        {"BackLine", "-10.00"},       {"FrontDamageFactor", "1.20"}, {"MiddleDamageFactor", "1.00"},
        {"BackDamageFactor", "0.80"}};
}

// The race cars' sound settings (kind "Sound").
std::vector<std::pair<std::string, IniText>> VehicleSoundFiles()
{
    std::vector<std::pair<std::string, IniText>> files;
    IniText vehicle;
    // This file is the entry to the rest: each "...Settings" key names a file that is pushed
    // further down, without its folder. Renaming one means changing both the value here and the
    // path there.
    vehicle.Add("General").lines = {{"DamageSoundEnabled", "1"},
                                    {"ParticleSoundEnabled", "1"},
                                    {"UseNewCarEngineModel", "1"},
                                    {"EngineSoundEnabled", "1"},
                                    {"EngineSettings", "DefCarSound.ini"},
                                    {"SkidSoundEnabled", "1"},
                                    {"HornSoundEnabled", "1"},
                                    {"EngineOnFireSoundEnabled", "1"},
                                    {"TurboSoundEnabled", "1"},
                                    // The files of each sound group, named as the car reads them.
                                    {"DamageSettings", "DamageSettings.ini"},
                                    {"ParticlesSettings", "ParticlesSettings.ini"},
                                    {"SkidSettings", "SkidSettings.ini"},
                                    {"HornSettings", "HornSettings.ini"},
                                    {"EngineOnFireSettings", "EngineOnFireSettings.ini"},
                                    {"TurboSettings", "TurboSettings.ini"}};
    files.push_back({"data/sound/VehicleSettings.ini", vehicle});
    IniText damage;
    damage.Add("General").lines = {{"SlideMaximumTreshold", "0.2"}, {"MinimalTimeTreshold", "0.5"}};
    // Three rising impact steps. Their numbers 0 to 2 pair with the same numbers in the Default
    // section, so an entry added here needs a sound there and a higher COUNT in both.
    damage.Add("DiscreteImpactTresholds").lines = {{"0", "20"}, {"1", "60"}, {"2", "120"}, {"COUNT", "3"}};
    // COUNT is 4 because the Slide entry is counted along with the three numbered impacts.
    damage.Add("Default").lines = {{"COUNT", "4"},
                                   {"0", "CAR_IMPACT_LIGHT"},
                                   {"1", "CAR_IMPACT_MEDIUM"},
                                   {"2", "CAR_IMPACT_HEAVY"},
                                   {"Slide", "CAR_SLIDE"}};
    files.push_back({"data/sound/DamageSettings.ini", damage});
    IniText particles;
    particles.Add("General").lines = {{"Dust", "CAR_DUST"}, {"Water", "CAR_WATER"}};
    files.push_back({"data/sound/ParticlesSettings.ini", particles});
    IniText skid;
    skid.Add("General").lines = {{"SkidTreshold", "0.2"}};
    skid.Add("SkidSettings").lines = {
        {"SkidMinVolume", "20"}, {"SkidMaxVolume", "100"}, {"SkidMinPitch", "80"}, {"SkidMaxPitch", "120"}};
    skid.Add("SkidSounds").lines = {{"Skidding", "CAR_SKID"}};
    files.push_back({"data/sound/SkidSettings.ini", skid});
    IniText horn;
    horn.Add("HornSound").lines = {{"Horn", "HORN"}};
    files.push_back({"data/sound/HornSettings.ini", horn});
    IniText fire;
    // The values listed here are the names of the sections that follow, so a renamed step has to
    // be renamed in both places. MinimalDamage rises 0.5, 0.7, 0.9 in the same order as the steps.
    fire.Add("EngineOnFireSteps").lines = {{"COUNT", "3"}, {"0", "Smoulder"}, {"1", "Burn"}, {"2", "Blaze"}};
    fire.Add("Smoulder").lines = {{"Sound", "CAR_FIRE_LOW"}, {"Volume", "40"}, {"MinimalDamage", "0.5"}};
    fire.Add("Burn").lines = {{"Sound", "CAR_FIRE_MEDIUM"}, {"Volume", "70"}, {"MinimalDamage", "0.7"}};
    fire.Add("Blaze").lines = {{"Sound", "CAR_FIRE_HIGH"}, {"Volume", "100"}, {"MinimalDamage", "0.9"}};
    files.push_back({"data/sound/EngineOnFireSettings.ini", fire});
    IniText turbo;
    turbo.Add("Sounds").lines = {{"Igniting", "CAR_TURBO_IGNITE"}, {"Streaming", "CAR_TURBO_STREAM"}};
    files.push_back({"data/sound/TurboSettings.ini", turbo});
    // EngineSettings in VehicleSettings.ini points here.
    files.push_back({"data/sound/DefCarSound.ini", EngineSound()});
    return files;
}

// A drawn car's graphics settings: its model, three colour sets, wheels,
// tyres, particle-system lists and its light by day and by night.
IniText GraphicsIni(const RosterCar& car)
{
    IniText ini;
    // The police car is drawn with a model file under its own vehicle name. The other cars use the
    // file of the model they are built on and differ from it by their colour sets.
    const std::string model = car.id == kPoliceCarId ? car.vehicle : car.model;
    ini.Add("lod_0").lines = {{"lodfilename", model + "_model.nif"},
                              {"lodnodename", model},
                              {"damagefilename", ""},
                              {"damagenodename", model}};
    ini.Add("colorsets").lines = {{"setcount", "3"}};
    // One set for each of the car's three paints, and setcount above must agree. The sections
    // count from 0, but the colour key inside counts from 1, so the second paint is color_1 of
    // colorset_1.
    for (int i = 0; i < 3; ++i)
        ini.Add("colorset_" + std::to_string(i)).lines = {{"arraycount", "1"}, {"color_1", car.paints[i]}};
    ini.Add("Wheels").lines = {
        {"FrontOffset", "0"}, {"FrontUpDeviation", "1.5"}, {"FrontDownDeviation", "1.5"},
        {"BackOffset", "0"},  {"BackUpDeviation", "1.5"},  {"BackDownDeviation", "1.5"},
        {"Scale", "1"},       {"WheelSizeFactor", "1"}};
    // The radius is the same 3.3 as WheelRadius in the tuning file, so the drawn tyre and the
    // simulated wheel agree in size.
    ini.Add("TireSettings").lines = {{"Width", "2.4"}, {"Radius", "3.3"}};
    // Each particle list works in two steps: particlesystem_N names a section of this same file,
    // and that section's inifile names a file that CarParticleFiles writes.
    ini.Add("collisionparticlesystems").lines = {{"count", "1"}, {"particlesystem_0", "collision"}};
    ini.Add("collision").lines = {{"inifile", "collision_particles.ini"}};
    ini.Add("ScratchParticleSystems").lines = {{"count", "1"}, {"particlesystem_0", "scratch"}};
    ini.Add("scratch").lines = {{"inifile", "scratch_particles.ini"}};
    ini.Add("wheelparticlesystems").lines = {
        {"count", "2"}, {"particlesystem_0", "tyresmoke"}, {"particlesystem_1", "spray"}};
    ini.Add("tyresmoke").lines = {{"inifile", "tyre_smoke.ini"}, {"Wheels", ""}};
    // Spray is listed for the two front wheels only.
    ini.Add("spray").lines = {{"inifile", "water_spray.ini"}, {"Wheels", "FL,FR"}};
    ini.Add("LightingDayTime").lines = {
        {"dimmerfixed", "0.5"}, {"maxdimmer", "0.9"}, {"fadetime", "0.4"}, {"AmbientEnabled", "0"}};
    ini.Add("LightingNightTime").lines = {{"dimmerfixed", "0.2"},
                                          {"maxdimmer", "0.8"},
                                          {"fadetime", "0.4"},
                                          {"AmbientEnabled", "2"},
                                          {"FixedAmbient", "0.1,0.1,0.15"}};
    return ini;
}

// The particle files the car's effect placeholders name (kind "Ini"): one
// layer each, its look by the effect.
std::vector<std::pair<std::string, IniText>> CarEffectParticleFiles()
{
    // Each row holds text that is written out unchanged. In the paired fields the first entry is
    // the minimum or start value and the second the maximum or end value. Each end colour has
    // alpha 0, so particles fade out, and the sparks and the fire also shrink: fire goes from size
    // 2 to 1.
    const struct {
        const char* file;
        const char* number;
        const char* gravity;
        const char* speeds[2];
        const char* sizes[2];
        const char* life[2];
        const char* colours[2];
    } systems[] = {
        {"carskidsmoke.ini",
         "40",
         "-2",
         {"2", "5"},
         {"3", "10"},
         {"1", "2"},
         {"200,200,200,160", "230,230,230,0"}},
        {"cardust.ini",
         "30",
         "-1",
         {"3", "6"},
         {"3", "9"},
         {"1", "1.5"},
         {"170,140,100,150", "190,170,130,0"}},
        {"cargrass.ini",
         "24",
         "9.81",
         {"5", "10"},
         {"1", "2"},
         {"0.5", "1"},
         {"60,120,40,255", "60,120,40,0"}},
        {"carwater.ini",
         "40",
         "9.81",
         {"8", "14"},
         {"1", "4"},
         {"0.5", "1"},
         {"200,220,255,180", "220,235,255,0"}},
        {"cardamagesparks.ini",
         "30",
         "20",
         {"20", "40"},
         {"0.5", "0.2"},
         {"0.3", "0.6"},
         {"255,220,120,255", "255,120,20,0"}},
        {"carscratchsparks.ini",
         "30",
         "20",
         {"10", "20"},
         {"0.5", "0.2"},
         {"0.2", "0.4"},
         {"255,240,160,255", "255,140,30,0"}},
        {"carenginesmoke.ini",
         "30",
         "-3",
         {"2", "4"},
         {"2", "8"},
         {"1.5", "2.5"},
         {"128,128,128,180", "160,160,160,0"}},
        {"carenginefire.ini",
         "30",
         "-4",
         {"3", "5"},
         {"2", "1"},
         {"0.4", "0.7"},
         {"255,200,60,255", "200,40,10,0"}},
    };
    std::vector<std::pair<std::string, IniText>> files;
    // Each row becomes one file. What isn't in the table, such as friction, direction, angles and
    // texture, is the same for all eight effects.
    for (const auto& s : systems) {
        IniText ini;
        // LayerCount is 1 to go with the single "Particle" section below.
        ini.Add("ParticleSystem").lines = {{"LayerCount", "1"},          {"MaximumNumber", s.number},
                                           {"Gravity", s.gravity},       {"AirFriction", "0.2"},
                                           {"BlendMode", "1"},           {"DirectionXYZ", "0,0,1"},
                                           {"TextureName", "Smoke.tga"}, {"MaxVisibleRangeMeters", "60"}};
        ini.Add("Particle").lines = {
            {"MinimumSpeed", s.speeds[0]},  {"MaximumSpeed", s.speeds[1]},  {"MinimumAngle", "0"},
            {"MaximumAngle", "30"},         {"StartSize", s.sizes[0]},      {"EndSize", s.sizes[1]},
            {"MinimumLifeTime", s.life[0]}, {"MaximumLifeTime", s.life[1]}, {"StartColorRGBA", s.colours[0]},
            {"EndColorRGBA", s.colours[1]}};
        files.push_back({std::string("data/ini/") + s.file, ini});
    }
    return files;
}

// The particle files the cars' lists name (kind "vehicle").
std::vector<std::pair<std::string, IniText>> CarParticleFiles()
{
    std::vector<std::pair<std::string, IniText>> files;
    // The settings field packs several key=value lines into one string, parted by \r\n with none
    // at the end, so each system can have keys of its own without a new field.
    const struct {
        const char* file;
        const char* sfx;
        const char* settings;
    } systems[] = {
        {"collision_particles.ini", "damagesparks", "Gravity=20\r\nSpeedMin=20\r\nSpeedMax=40"},
        {"scratch_particles.ini", "scratchsparks", "Gravity=20\r\nSpeedMin=10\r\nSpeedMax=20"},
        {"tyre_smoke.ini", "skidsmoke", "Gravity=-1\r\nSpeedMin=2\r\nSpeedMax=5"},
        {"water_spray.ini", "watersplash", "Gravity=9.81\r\nSpeedMin=10\r\nSpeedMax=20"},
    };
    for (const auto& system : systems) {
        IniText ini;
        ini.Add("General").lines = {
            {"Type", "ParticleSystem"}, {"isSFX", "1"}, {"sfxname", system.sfx}, {"movetoroot", "1"}};
        IniText::Section& particles = ini.Add("ParticleSystem");
        std::string settings = system.settings;
        // Walks the string line by line. In the first row "Gravity=20" ends at 10, so the next
        // line starts at 12, then at 25, and the walk stops at the length of 36.
        for (std::size_t at = 0; at < settings.size();) {
            const std::size_t end = settings.find("\r\n", at);
            const std::string line =
                settings.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // Each line needs an equals sign. Without one, eq + 1 wraps to 0 and the whole line
            // would become both key and value.
            const std::size_t eq = line.find('=');
            particles.lines.push_back({line.substr(0, eq), line.substr(eq + 1)});
            // The step of 2 skips the \r\n. The last line has no break after it, so the position
            // goes to the end of the string and the loop stops.
            at = end == std::string::npos ? settings.size() : end + 2;
        }
        // Added after the parsed lines because all four systems use the same texture.
        particles.lines.push_back({"TextureName", "Smoke.tga"});
        files.push_back({std::string("data/vehicle/") + system.file, ini});
    }
    return files;
}

} // namespace

// Collects path and contents of each settings file. The tunings and each car's race file come
// first, while the index of tunings grows alongside; then the index is put in front, and the
// graphics, particle and sound files follow.
std::vector<std::pair<std::string, IniText>> CarIniFiles()
{
    std::vector<std::pair<std::string, IniText>> files;
    // The index of tunings. It is filled while the files are made and joins the list only once it
    // is complete.
    IniText meta;
    // The two models' own tunings first, then one tuning of each variant.
    IniText::Section& vehicles = meta.Add("VEHICLES");
    // Both references are used after further sections are added, and the one to VEHICLES is filled
    // only at the end. This relies on Add leaving earlier sections where they are.
    IniText::Section& car = meta.Add(kCarName);
    // The count and the upgradeN names must match the files written in the next loop, which builds
    // the names the same way.
    car.lines.push_back({"numupgrades", std::to_string(kCarUpgradeLevels)});
    for (int level = 0; level < kCarUpgradeLevels; ++level)
        car.lines.push_back({"upgrade" + std::to_string(level),
                             std::string(kCarName) + "phys" + std::to_string(level) + ".ini"});
    for (int level = 0; level < kCarUpgradeLevels; ++level) {
        files.push_back({"data/vehicle/" + std::string(kCarName) + "phys" + std::to_string(level) + ".ini",
                         CarFile(level)});
        IniText named;
        named.Add("physics").lines = {{"physicstemplatename", kCarName}};
        // Only the level 0 file carries the scene, graphics, sound and damage sections; the others
        // hold just the template name. The physics section has to be there first, because the
        // scene line is added to it.
        if (level == 0)
            AddRaceSections(named, kCarName);
        files.push_back(
            {"data/vehicle/" + std::string(kCarName) + "_" + std::to_string(level) + ".ini", named});
    }
    // The second race car: one upgrade level on the first car's upgraded tuning.
    IniText::Section& second = meta.Add(kSecondCarName);
    // Its phys0 file holds the upgraded values, 175 hp and 205 km/h, though it is this car's level
    // 0.
    second.lines = {{"numupgrades", "1"}, {"upgrade0", std::string(kSecondCarName) + "phys0.ini"}};
    files.push_back({"data/vehicle/" + std::string(kSecondCarName) + "phys0.ini", CarFile(1)});
    IniText secondNamed;
    // The second car also runs as traffic: a one-body car of its own scene.
    secondNamed.Add("physics").lines = {{"physicstemplatename", kSecondCarName},
                                        {"physicscheapfilename", kCheapTrafficName}};
    AddRaceSections(secondNamed, kSecondCarName);
    files.push_back({"data/vehicle/" + std::string(kSecondCarName) + "_0.ini", secondNamed});
    // The police car drives as the second car, painted black and white.
    IniText police;
    // The template and the scene are both the second car's, so the police car needs no tuning file
    // and no entry in the index. Its sections are written by hand because AddRaceSections would
    // name a scene after the police car itself.
    police.Add("physics").lines = {{"physicstemplatename", kSecondCarName},
                                   {"physicsniffilename", std::string(kSecondCarName) + "_race.nif"}};
    // Its own graphics file is what makes it look different from the second car.
    police.Add("high").lines = {{"graphicsinifilename", std::string(kPoliceCarName) + "_graphics.ini"}};
    police.Add("audio").lines = {{"audibleinifilename", "VehicleSettings.ini"}};
    {
        // A scratch file, used only to get the damage section. The empty physics section is there
        // because AddRaceSections writes into the first one. Copying the result keeps the police
        // car's thresholds equal to the other cars' when they are changed.
        IniText damage;
        damage.Add("physics");
        AddRaceSections(damage, kPoliceCarName);
        for (const IniText::Section& section : damage.sections)
            if (section.name == "DamageRegistration")
                police.sections.push_back(section);
    }
    files.push_back({"data/vehicle/" + std::string(kPoliceCarName) + "_0.ini", police});
    // The variants: a tuning of their own on their model's race scene.
    std::vector<std::string> tunings = {kCarName, kSecondCarName};
    for (const RosterCar& variant : CarRoster()) {
        // Cars 1 and 2 and the police car are written above. With ids 1 to 20 this leaves 17
        // variants, so the index ends up with 19 tunings.
        if (variant.id <= 2 || variant.id == kPoliceCarId)
            continue;
        const std::string name = variant.vehicle;
        tunings.push_back(name);
        meta.Add(name).lines = {{"numupgrades", "1"}, {"upgrade0", name + "phys0.ini"}};
        // Picks the overload that takes a handling, so the file is the base tuning with this car's
        // own numbers.
        files.push_back({"data/vehicle/" + name + "phys0.ini", CarFile(variant.handling)});
        IniText named;
        named.Add("physics").lines = {{"physicstemplatename", name}};
        AddRaceSections(named, name.c_str());
        // AddRaceSections has just named a scene after the variant. The variant shares the scene
        // of its model, so that line is replaced; the graphics name keeps the variant's own.
        for (auto& line : named.sections.front().lines)
            if (line.first == "physicsniffilename")
                line.second = std::string(variant.model) + "_race.nif";
        files.push_back({"data/vehicle/" + name + "_0.ini", named});
    }
    // The count comes from the list itself, so it can't drift from the entries. The first car is
    // 0, the second is 1, and the variants follow from 2 in roster order.
    vehicles.lines = {{"count", std::to_string(tunings.size())}};
    for (std::size_t i = 0; i < tunings.size(); ++i)
        vehicles.lines.push_back({std::to_string(i), tunings[i]});
    // The index is copied in here, so it has to come after the last change to it; a later edit to
    // meta would not reach the file.
    files.insert(files.begin(), {"data/vehicle/metaphysics.ini", meta});
    // Runs over the whole roster, the police car included. The loop variable hides the section
    // reference named car above.
    for (const RosterCar& car : CarRoster())
        files.push_back({"data/vehicle/" + std::string(car.vehicle) + "_graphics.ini", GraphicsIni(car)});
    // The returned list lives until the loop ends, so its entries can be moved out instead of
    // copied.
    for (auto& file : CarParticleFiles())
        files.push_back(std::move(file));
    for (auto& file : CarEffectParticleFiles())
        files.push_back(std::move(file));
    for (auto& file : VehicleSoundFiles())
        files.push_back(std::move(file));
    files.push_back({kCarEngineSoundFile, EngineSound()});
    return files;
}

} // namespace content
