// Oriented-box collision trees on a track-like mesh of 100,000 triangles in
// four sections: building the trees, and one million random rays through
// the scene graph and through the trees alone, beside the same build and rays
// for a quantized bounding-volume tree of a physics library over the same
// triangles; and a 2,000-triangle car-like mesh driven over the track for
// 1,000 steps of contact search down to the triangles.
#include "engine/collision/NiCollisionPair.h"
#include "engine/collision/NiOBBRoot.h"
#include "engine/collision/NiRayQuery.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
// Splitting the track keeps each section within 16-bit indices: 1,251 rows of 11 points make
// 13,761 vertices, and 25,000 triangles also fit the 16-bit count in MakeShape.
constexpr int kSections = 4;
constexpr int kAcross = 10;  // quads across: a wall, eight road strips, a wall
constexpr int kAlong = 1250; // quad rows per section: 4 x 10 x 1250 x 2 = 100,000 triangles
constexpr int kRays = 1000000;
constexpr int kCarSteps = 1000;
constexpr float kStep = 1.0f / 60.0f;

// ---------------------------------------------------------------------------
// The track: a closed circuit with hills and banking, walls on both sides.

struct Frame {
    // A point on the centre line with three unit axes at right angles. Forward, side and up form a
    // right-handed set, so they can serve directly as the columns of a rotation.
    NiPoint3 kCentre, kSide, kUp, kForward;
};

// Maps s from 0 to 1 onto one lap. The curve's terms all repeat after a full turn, so s = 1 meets
// s = 0 again, at (850, 0, 0).
Frame TrackFrame(float s)
{
    const float a = 2.0f * kPi * s;
    auto Centre = [](float a) {
        return NiPoint3(700.0f * std::cos(a) + 150.0f * std::cos(3.0f * a),
                        450.0f * std::sin(a) + 100.0f * std::sin(2.0f * a),
                        20.0f * std::sin(2.0f * a) + 8.0f * std::sin(5.0f * a));
    };
    Frame f;
    f.kCentre = Centre(a);
    // A central difference over a small angle gives the tangent; only its direction matters, as it
    // is normalised next.
    f.kForward = Centre(a + 1e-3f) - Centre(a - 1e-3f);
    f.kForward.Normalize();
    // The cross product with the vertical gives a level side axis. It needs a forward direction
    // that is not itself vertical.
    NiPoint3 kFlatSide = NiPoint3(0, 0, 1).Cross(f.kForward);
    kFlatSide.Normalize();
    // Banking swings up to 0.08 radians, about 4.6 degrees, either way.
    const float fBank = 0.08f * std::sin(3.0f * a);
    f.kSide = kFlatSide * std::cos(fBank) + NiPoint3(0, 0, std::sin(fBank));
    // On a slope the tilted side axis leans along forward, so that part is taken out before the
    // axis is normalised and used to derive up.
    f.kSide = f.kSide - f.kForward * f.kSide.Dot(f.kForward); // an orthonormal frame
    f.kSide.Normalize();
    f.kUp = f.kForward.Cross(f.kSide);
    f.kUp.Normalize();
    return f;
}

struct Mesh {
    std::vector<NiPoint3> akVertex;
    std::vector<std::uint16_t> ausList;
};

// Makes a quarter of the circuit in world coordinates. The row loop includes its end, so a
// section's last row lies where the next one's first does. Neighbours share no vertices, and their
// inner road points there differ slightly because each section draws its own bumps.
Mesh TrackSection(int iSection)
{
    Mesh m;
    std::mt19937 kRng(100 + iSection);
    std::uniform_real_distribution<float> kBump(-0.03f, 0.03f);
    for (int r = 0; r <= kAlong; r++) {
        const float s = (static_cast<float>(iSection) + static_cast<float>(r) / kAlong) / kSections;
        const Frame f = TrackFrame(s);
        // Wall top, road edge, seven inner road points, road edge, wall top.
        m.akVertex.push_back(f.kCentre - f.kSide * 7.0f + f.kUp * 1.2f);
        for (int c = 0; c <= kAcross - 2; c++) {
            // Nine points 1.75 m apart: c = 0 gives -7, c = 4 the centre line and c = 8 gives +7.
            const float fAcross = -7.0f + 14.0f * static_cast<float>(c) / (kAcross - 2);
            // The edges stay flat so that they sit exactly below the wall tops and line up between
            // sections.
            const float fBump = (c == 0 || c == kAcross - 2) ? 0.0f : kBump(kRng);
            m.akVertex.push_back(f.kCentre + f.kSide * fAcross + f.kUp * fBump);
        }
        m.akVertex.push_back(f.kCentre + f.kSide * 7.0f + f.kUp * 1.2f);
    }
    // Points in a row: the nine road points and two wall tops, one more than the quads across.
    const int iRow = kAcross + 1;
    for (int r = 0; r < kAlong; r++) {
        for (int c = 0; c < kAcross; c++) {
            const auto i0 = static_cast<std::uint16_t>(r * iRow + c);
            const auto i1 = static_cast<std::uint16_t>(i0 + 1);
            const auto i2 = static_cast<std::uint16_t>(i0 + iRow);
            const auto i3 = static_cast<std::uint16_t>(i2 + 1);
            // Both triangles are wound so that forward cross side gives their normal, which makes
            // the road face up. Swapping two indices would turn it over.
            for (std::uint16_t i : {i0, i2, i1, i1, i2, i3})
                m.ausList.push_back(i);
        }
    }
    return m;
}

// A rounded box of 4.5 x 1.9 x 1.3 m, 2,000 triangles.
Mesh CarBody()
{
    // 40 x 25 quads of two triangles give the 2,000. The vertices form 26 rings of 40, and the end
    // rings shrink almost to a point.
    constexpr int kSlices = 40, kStacks = 25;
    Mesh m;
    for (int i = 0; i <= kStacks; i++) {
        const float v = kPi * static_cast<float>(i) / kStacks - 0.5f * kPi;
        for (int j = 0; j < kSlices; j++) {
            const float u = 2.0f * kPi * static_cast<float>(j) / kSlices;
            // A superellipsoid: flatter sides than a sphere.
            auto Shape = [](float c) { return std::copysign(std::pow(std::fabs(c), 0.4f), c); };
            // The half sizes are 2.25, 0.95 and 0.65, and adding 0.65 to the height puts the floor
            // at z = 0. BM_CarOverTrack relies on that when it places the car by its floor. Shape
            // raises the magnitude to 0.4 and restores the sign, so 0.5 becomes about 0.76, and a
            // negative cosine never reaches pow.
            m.akVertex.push_back(NiPoint3(2.25f * Shape(std::cos(v)) * Shape(std::cos(u)),
                                          0.95f * Shape(std::cos(v)) * Shape(std::sin(u)),
                                          0.65f * Shape(std::sin(v)) + 0.65f));
        }
    }
    for (int i = 0; i < kStacks; i++) {
        for (int j = 0; j < kSlices; j++) {
            const auto i0 = static_cast<std::uint16_t>(i * kSlices + j);
            // Rings hold no duplicate seam vertex, so the last slice wraps round: j = 39 joins
            // column 0.
            const auto i1 = static_cast<std::uint16_t>(i * kSlices + (j + 1) % kSlices);
            const auto i2 = static_cast<std::uint16_t>(i0 + kSlices);
            const auto i3 = static_cast<std::uint16_t>(i1 + kSlices);
            for (std::uint16_t k : {i0, i1, i2, i1, i3, i2})
                m.ausList.push_back(k);
        }
    }
    return m;
}

// Copies the mesh into new arrays passed to the shape, which are not freed here, and leaves the
// Mesh usable for the reference library. Vertex and triangle counts must each stay below 65,536,
// or the casts would silently cut them.
NiTriShape* MakeShape(const Mesh& m)
{
    const auto v = static_cast<std::uint16_t>(m.akVertex.size());
    const auto t = static_cast<std::uint16_t>(m.ausList.size() / 3);
    NiPoint3* pkPos = new NiPoint3[v];
    std::uint16_t* pusList = new std::uint16_t[m.ausList.size()];
    std::copy(m.akVertex.begin(), m.akVertex.end(), pkPos);
    std::copy(m.ausList.begin(), m.ausList.end(), pusList);
    return new NiTriShape(v, pkPos, nullptr, nullptr, nullptr, t, pusList);
}

struct Scene {
    std::vector<Mesh> akSections;
    NiPointer<NiNode> spRoot;
    // Plain pointers to children of spRoot, usable only while the root keeps them attached.
    std::vector<NiTriShape*> apkSections;
    // The same triangles for the reference library.
    std::vector<btScalar> afVertex;
    std::vector<int> aiIndex;
    // The array points into afVertex and aiIndex without copying them, and the shape points to the
    // array. Members are destroyed in reverse order, so this order of declaration takes the shape
    // down first and the buffers last. Do not grow either vector once the array exists.
    std::unique_ptr<btTriangleIndexVertexArray> spArray;
    std::unique_ptr<btBvhTriangleMeshShape> spBvh;
};

// Builds the scene on the first call and shares it afterwards. The benchmarks call it before their
// timed loops, so the set-up is not measured.
Scene& TheScene()
{
    static Scene s_kScene = [] {
        Scene s;
        s.spRoot = new NiNode;
        for (int i = 0; i < kSections; i++) {
            s.akSections.push_back(TrackSection(i));
            NiTriShape* pkShape = MakeShape(s.akSections.back());
            s.spRoot->AttachChild(pkShape);
            s.apkSections.push_back(pkShape);
        }
        // The sections get no transform of their own, as their vertices are already in world
        // space; that lets the reference use the same coordinates unchanged.
        s.spRoot->Update(0.0f);
        for (NiTriShape* pkShape : s.apkSections)
            pkShape->CreateCollisionTree(1);

        for (const Mesh& m : s.akSections) {
            // The 16-bit indices of each section start at 0, so they are shifted by the vertices
            // already stored: the second section starts at 13,761.
            const int iBase = static_cast<int>(s.afVertex.size() / 3);
            for (const NiPoint3& p : m.akVertex) {
                s.afVertex.push_back(p.x);
                s.afVertex.push_back(p.y);
                s.afVertex.push_back(p.z);
            }
            for (std::uint16_t i : m.ausList)
                s.aiIndex.push_back(iBase + i);
        }
        // Both strides are in bytes: three ints per triangle and three btScalars per vertex,
        // tightly packed.
        s.spArray = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(s.aiIndex.size() / 3), s.aiIndex.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(s.afVertex.size() / 3), s.afVertex.data(),
            3 * static_cast<int>(sizeof(btScalar)));
        // The flag turns on the quantized form of the tree, which the constructor builds straight
        // away.
        s.spBvh = std::make_unique<btBvhTriangleMeshShape>(s.spArray.get(), true);
        return s;
    }();
    return s_kScene;
}

// Half the rays probe down from above the track, half go anywhere from
// points near it; every ray is cast to 10 km for the reference library.
struct Ray {
    NiPoint3 kOrigin, kDir;
};

// A fixed seed and a single shared list give the scene, tree and reference benchmarks identical
// rays, so their hit counts can be set side by side.
const std::vector<Ray>& Rays()
{
    static const std::vector<Ray> s_kRays = [] {
        std::vector<Ray> kList(kRays);
        std::mt19937 kRng(7);
        std::uniform_real_distribution<float> kUnit(0.0f, 1.0f);
        // Wider than the 7 m half width of the road, so some rays start outside the walls and a
        // share of the downward probes meets nothing.
        std::uniform_real_distribution<float> kAcross(-9.0f, 9.0f);
        std::normal_distribution<float> kGauss(0.0f, 1.0f);
        for (int i = 0; i < kRays; i++) {
            const Frame f = TrackFrame(kUnit(kRng));
            Ray& r = kList[i];
            if (i % 2 == 0) {
                r.kOrigin = f.kCentre + f.kSide * kAcross(kRng) + NiPoint3(0, 0, 5.0f + 20.0f * kUnit(kRng));
                r.kDir = {0, 0, -1};
            } else {
                r.kOrigin = f.kCentre + f.kSide * kAcross(kRng) + f.kUp * (0.5f + 3.0f * kUnit(kRng));
                // Three independent normal values, once normalised, give a direction spread evenly
                // over the sphere; uniform values would favour the corners of a cube.
                r.kDir = {kGauss(kRng), kGauss(kRng), kGauss(kRng)};
                r.kDir.Normalize();
            }
        }
        return kList;
    }();
    return s_kRays;
}

// ---------------------------------------------------------------------------

void BM_BuildTrackTrees(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        // The scene already has trees, so each is deleted first and that cost is part of the
        // timing. The last pass leaves new trees in place for the ray benchmarks.
        for (NiTriShape* pkShape : s.apkSections) {
            pkShape->DeleteCollisionTree();
            pkShape->CreateCollisionTree(1);
        }
        benchmark::DoNotOptimize(s.apkSections[0]->GetCollisionTree());
    }
}
BENCHMARK(BM_BuildTrackTrees)->Unit(benchmark::kMillisecond)->Iterations(5);

// Reference for the build: the physics library's quantized tree over the same
// 100,000 triangles (its shape builds the tree on construction).
void BM_BuildReferenceTree(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        // The shape is made and destroyed within the pass, so its release is timed too; the
        // triangle buffers are reused.
        btBvhTriangleMeshShape kShape(s.spArray.get(), true);
        benchmark::DoNotOptimize(kShape.getOptimizedBvh());
    }
}
BENCHMARK(BM_BuildReferenceTree)->Unit(benchmark::kMillisecond)->Iterations(5);

// Through the scene graph: the root's ray query, each section answering
// through its tree, a fresh query record per ray.
void BM_RaysThroughScene(benchmark::State& state)
{
    Scene& s = TheScene();
    const std::vector<Ray>& kRayList = Rays();
    std::int64_t iHits = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the hits of one pass over the rays instead of
        // the sum over all iterations.
        iHits = 0;
        for (const Ray& r : kRayList) {
            NiRayQuery kQuery;
            kQuery.m_bUseOBBs = true;
            // Hits on either side of a triangle count, as they do for AllHits, which passes no
            // culling flags.
            kQuery.m_bFrontOnly = false;
            s.spRoot->TestRayIntersection(r.kOrigin, r.kDir, kQuery);
            iHits += kQuery.GetResultCount();
        }
    }
    state.counters["rays/s"] =
        benchmark::Counter(static_cast<double>(kRays) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["hits"] = static_cast<double>(iHits);
}
BENCHMARK(BM_RaysThroughScene)->Unit(benchmark::kMillisecond)->Iterations(3);

// The trees alone, every section's tree for every ray, without the scene's
// bound tests.
void BM_RaysThroughTrees(benchmark::State& state)
{
    Scene& s = TheScene();
    const std::vector<Ray>& kRayList = Rays();
    std::int64_t iHits = 0;
    for (auto _ : state) {
        iHits = 0;
        for (const Ray& r : kRayList) {
            NiRayQuery kQuery;
            kQuery.m_bFrontOnly = false;
            // One query record gathers the results of all the sections, so its count is read only
            // after this loop.
            for (NiTriShape* pkShape : s.apkSections) {
                NiOBBRoot* pkRoot = pkShape->GetCollisionTree();
                bool bHit = false;
                pkRoot->FindRayIntersections(r.kOrigin, r.kDir, kQuery, bHit, pkShape, pkRoot->m_uiStamp);
            }
            iHits += kQuery.GetResultCount();
        }
    }
    state.counters["rays/s"] =
        benchmark::Counter(static_cast<double>(kRays) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["hits"] = static_cast<double>(iHits);
}
BENCHMARK(BM_RaysThroughTrees)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the same rays as 10 km segments against the library's
// quantized tree, every hit along the segment reported.
struct AllHits : btTriangleRaycastCallback {
    AllHits(const btVector3& kFrom, const btVector3& kTo) : btTriangleRaycastCallback(kFrom, kTo) {}
    btScalar reportHit(const btVector3&, btScalar, int, int) override
    {
        ++m_iHits;
        // Bullet takes the returned value as the new limit for the rest of the cast. Handing back
        // the unchanged fraction, 1 from the start, keeps the whole segment open; returning the
        // hit's own fraction would drop the triangles behind it.
        return m_hitFraction; // keep looking
    }
    std::int64_t m_iHits = 0;
};

void BM_RaysReference(benchmark::State& state)
{
    Scene& s = TheScene();
    const std::vector<Ray>& kRayList = Rays();
    std::int64_t iHits = 0;
    for (auto _ : state) {
        iHits = 0;
        for (const Ray& r : kRayList) {
            const btVector3 kFrom(r.kOrigin.x, r.kOrigin.y, r.kOrigin.z);
            // The centre line stays within 850 m of the origin in x and 550 m in y, so 10 km
            // outruns any crossing and the segment finds what an endless ray would.
            const btVector3 kTo = kFrom + btVector3(r.kDir.x, r.kDir.y, r.kDir.z) * 10000.0f;
            AllHits kHits(kFrom, kTo);
            s.spBvh->performRaycast(&kHits, kFrom, kTo);
            iHits += kHits.m_iHits;
        }
    }
    state.counters["rays/s"] =
        benchmark::Counter(static_cast<double>(kRays) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["hits"] = static_cast<double>(iHits);
}
BENCHMARK(BM_RaysReference)->Unit(benchmark::kMillisecond)->Iterations(3);

// The car driven along the circuit at 50 m/s, its floor 2 cm into the road,
// searched against every section each step down to the triangles.
void BM_CarOverTrack(benchmark::State& state)
{
    Scene& s = TheScene();
    const Mesh kCarMesh = CarBody();
    NiPointer<NiTriShape> spCar = MakeShape(kCarMesh);
    // Static so that the callback can count without capturing anything. It outlives the function
    // call, hence the reset here and before each pass.
    static int s_iContacts;
    s_iContacts = 0;
    spCar->SetCollisionCallback([](NiCollisionContact&) {
        ++s_iContacts;
        return 0;
    });
    const float fLength = 2.0f * kPi * 600.0f; // roughly the circuit's length
    for (auto _ : state) {
        s_iContacts = 0;
        for (int k = 0; k < kCarSteps; k++) {
            // A step covers about 0.83 m, so 1,000 steps end near 0.22 of a lap. The car therefore
            // stays over the first section, and the other three are there to be ruled out.
            const float fS = 50.0f * kStep * static_cast<float>(k) / fLength;
            const Frame f = TrackFrame(fS);
            NiTransform kXform;
            // Local x becomes forward, the long axis of CarBody, y the side and z the road's
            // normal.
            kXform.m_Rotate.SetColumns(f.kForward, f.kSide, f.kUp);
            // Three metres to the side puts the car's width between about 2 and 4 m from the
            // centre line, clear of the wall at 7 m. The 2 cm sink is what makes the floor cut the
            // road.
            kXform.m_Translate = f.kCentre + f.kSide * 3.0f - f.kUp * 0.02f;
            kXform.m_fScale = 1.0f;
            spCar->SetLocalTransform(kXform);
            spCar->SetVelocity(f.kForward * 50.0f);
            // Comes after the new local transform and before the pair tests, so that these see the
            // car at its new place.
            spCar->Update(0.0f);
            for (NiTriShape* pkSection : s.apkSections) {
                NiCollisionPair kPair;
                kPair.m_fTimeStep = kStep;
                // Registered and tested objects are the same on both sides because the shapes are
                // paired directly, without a group above them.
                kPair.m_akSide[0].m_pkRegistered = kPair.m_akSide[0].m_pkTested = spCar;
                kPair.m_akSide[1].m_pkRegistered = kPair.m_akSide[1].m_pkTested = pkSection;
                NiCollisionPairTest(kPair);
            }
        }
    }
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(kCarSteps) * state.iterations(), benchmark::Counter::kIsRate);
    // Holds the contacts of the last pass alone, averaged over its steps.
    state.counters["contacts/step"] = static_cast<double>(s_iContacts) / kCarSteps;
}
BENCHMARK(BM_CarOverTrack)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps each run's figures for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // A failed run leaves no entry, so its figures read as 0 in the summary.
            if (run.error_occurred)
                continue;
            // The time is in the unit the benchmark was registered with, milliseconds for those in
            // this program.
            m_kTime[run.benchmark_name()] = run.GetAdjustedRealTime();
            for (const auto& [kName, kCounter] : run.counters)
                m_kCounter[run.benchmark_name() + "/" + kName] = kCounter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& kName) const { return Find(m_kTime, kName); }
    double Counter(const std::string& kName) const { return Find(m_kCounter, kName); }

private:
    static double Find(const std::map<std::string, double>& kMap, const std::string& kName)
    {
        // Matches by prefix, since the library adds suffixes to names: BM_CarOverTrack finds
        // BM_CarOverTrack/iterations:3. The first match in alphabetical order wins, and a
        // benchmark that did not run gives 0.
        for (const auto& [kKey, fValue] : kMap)
            if (kKey.rfind(kName, 0) == 0)
                return fValue;
        return 0.0;
    }
    std::map<std::string, double> m_kTime;
    std::map<std::string, double> m_kCounter;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter kReporter;
    benchmark::RunSpecifiedBenchmarks(&kReporter);

    // These keys repeat the iteration count that the library puts into the name. Changing
    // Iterations(3) at a registration without changing it here would make the figure read 0.
    const double fScene = kReporter.Counter("BM_RaysThroughScene/iterations:3/rays/s");
    const double fTrees = kReporter.Counter("BM_RaysThroughTrees/iterations:3/rays/s");
    const double fReference = kReporter.Counter("BM_RaysReference/iterations:3/rays/s");
    std::printf("\nCollision trees on a 100,000-triangle track, reference beside each figure:\n");
    std::printf("  tree build (4 sections)   %8.1f ms\n", kReporter.Time("BM_BuildTrackTrees"));
    // The ratio is printed as 0 when the reference has no figure, for instance when a filter left
    // it out, instead of dividing by zero.
    std::printf("  rays through the scene    %8.2f M rays/s   reference %8.2f M rays/s   (%.2fx)\n",
                fScene / 1e6, fReference / 1e6, fReference > 0 ? fScene / fReference : 0.0);
    std::printf("  rays through the trees    %8.2f M rays/s   reference %8.2f M rays/s   (%.2fx)\n",
                fTrees / 1e6, fReference / 1e6, fReference > 0 ? fTrees / fReference : 0.0);
    std::printf("  hits: scene %.0f, trees %.0f, reference %.0f\n",
                kReporter.Counter("BM_RaysThroughScene/iterations:3/hits"),
                kReporter.Counter("BM_RaysThroughTrees/iterations:3/hits"),
                kReporter.Counter("BM_RaysReference/iterations:3/hits"));
    // One iteration covers all the steps, so 500 ms per iteration would print as 0.50 ms per step.
    std::printf("  car over the track        %8.2f ms per step, %.1f contacts per step\n",
                kReporter.Time("BM_CarOverTrack") / kCarSteps,
                kReporter.Counter("BM_CarOverTrack/iterations:3/contacts/step"));
    benchmark::Shutdown();
    return 0;
}
