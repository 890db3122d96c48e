// The land around the demo track (see TrackParts.h): a height field on a grid
// that is fine near the ring and coarse beyond it, out past the cameras' far
// plane. Beside the road it continues the road's own plane, so whatever
// stands behind the barriers stands on it; further out it relaxes into gentle
// relief, which rises into hills towards the edge so the horizon is land.
// Under the road and the verges it sinks a little, hidden by them.
#include "TrackParts.h"

#include "engine/core/NiMath.h"
#include "engine/geometry/NiTriShapeData.h"

#include <cctype>
#include <cmath>
#include <map>
#include <string>

namespace content::track {

namespace {

// Out from the middle of the road (scene units): the verges end at kEdge; the
// ground keeps the road's plane up to kEdge + kPlateau, then blends into the
// relief over kBlend.
constexpr float kEdge = kRoadHalfWidth + kVergeWidth;
constexpr float kPlateau = 250.0f;
constexpr float kBlend = 700.0f;
// How far below the road the hidden ground lies; under the verges it rises
// to just below them, so the cells that reach out beyond the verges dip
// little there.
constexpr float kSunken = 6.0f, kUnderVerge = 0.3f;
// The grid: fine cells near the ring, coarse ones out to beyond the far plane
// (500 m) seen from any point of the track.
constexpr float kFineCell = 100.0f, kFineMargin = 1200.0f;
constexpr float kCoarseCell = 400.0f, kCoarseMargin = 5600.0f;
// Cells per tile: each tile is one drawn shape (culled on its own) and one
// collision floor.
constexpr int kTileCells = 16;
// Collision floors cover the land up to this far from the middle of the road
// (100 m): a car that leaves the road stops well within it, and every
// triangle of a floor costs the track's load its share of a soup tree.
constexpr float kReach = 1000.0f;
// The hills: where they begin (distance from the ring) and how high they get.
constexpr float kHillsFrom = 1200.0f, kHillsRise = 3200.0f, kHillsHeight = 700.0f;

// The centre line sampled densely: centre and banked right axis.
struct Sample {
    NiPoint3 centre;
    NiPoint3 right;
};

const std::vector<Sample>& Samples()
{
    static std::map<const TrackDesign*, std::vector<Sample>> cache;
    return PerDesign(cache, [] {
        std::vector<Sample> out;
        constexpr float kStep = 10.0f;
        for (float s = 0.0f; s < kTrackLength; s += kStep) {
            const TrackFrame frame = TrackFrameAt(s);
            out.push_back({frame.centre, frame.right});
        }
        return out;
    });
}

struct Nearest {
    const Sample* sample;
    float distance; // horizontal, from the centre line
    float lateral;  // along the banked right axis (negative: left)
};

Nearest NearestSample(float x, float y)
{
    const std::vector<Sample>& samples = Samples();
    Nearest best{&samples.front(), 1e30f, 0.0f};
    for (const Sample& sample : samples) {
        const float dx = x - sample.centre.x, dy = y - sample.centre.y;
        const float d = dx * dx + dy * dy;
        if (d < best.distance) {
            best.sample = &sample;
            best.distance = d;
        }
    }
    best.distance = std::sqrt(best.distance);
    const NiPoint3& r = best.sample->right;
    const float flat = std::sqrt(r.x * r.x + r.y * r.y);
    best.lateral = ((x - best.sample->centre.x) * r.x + (y - best.sample->centre.y) * r.y) / (flat * flat);
    return best;
}

float Smooth(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The land without the track: low swells, then hills towards the edge.
// Each design shifts the pattern, so its country looks its own.
float Relief(float x, float y, float distance)
{
    x += CurrentTrack().design->landShift;
    y -= 0.6f * CurrentTrack().design->landShift;
    const float swell = 25.0f * std::sin(x / 900.0f + 1.0f) * std::sin(y / 1100.0f) +
                        15.0f * std::sin((x + y) / 530.0f) + 10.0f * std::cos((x - 2.0f * y) / 770.0f);
    const float hills =
        kHillsHeight * Smooth((distance - kHillsFrom) / kHillsRise) *
        (0.75f + 0.25f * std::sin(x / 1300.0f) * std::cos(y / 1700.0f) + 0.1f * std::sin(y / 410.0f));
    return swell + hills;
}

float Height(float x, float y)
{
    const Nearest n = NearestSample(x, y);
    const float plane = n.sample->centre.z + n.lateral * n.sample->right.z;
    const float across = std::fabs(n.lateral);
    if (across < kRoadHalfWidth)
        return plane - kSunken;
    if (across < kEdge)
        return plane - kSunken + (kSunken - kUnderVerge) * (across - kRoadHalfWidth) / kVergeWidth;
    const float t = Smooth((across - kEdge - kPlateau) / kBlend);
    return plane + t * (Relief(x, y, n.distance) - plane);
}

// The grid lines along one axis from lo to hi (the track's extent): coarse
// out to the far margin, fine across the track and its near margin.
std::vector<float> GridLines(float lo, float hi)
{
    std::vector<float> lines;
    const float fineFrom = lo - kFineMargin, fineTo = hi + kFineMargin;
    const int coarse = int(std::ceil((kCoarseMargin - kFineMargin) / kCoarseCell));
    for (int i = coarse; i > 0; --i)
        lines.push_back(fineFrom - kCoarseCell * float(i));
    const int fine = int(std::ceil((fineTo - fineFrom) / kFineCell));
    for (int i = 0; i <= fine; ++i)
        lines.push_back(fineFrom + kFineCell * float(i));
    const float last = lines.back();
    for (int i = 1; i <= coarse; ++i)
        lines.push_back(last + kCoarseCell * float(i));
    return lines;
}

struct Grid {
    std::vector<float> xs, ys;
    std::vector<float> heights;  // by row (y), then column (x)
    std::vector<bool> underRoad; // the point lies under the road or a verge
    std::vector<bool> inReach;   // the point lies within a car's reach
    std::vector<float> distance; // the point's horizontal distance from the centre line
    float At(std::size_t i, std::size_t j) const { return heights[j * xs.size() + i]; }
};

const Grid& TheGrid()
{
    static std::map<const TrackDesign*, Grid> cache;
    return PerDesign(cache, [] {
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (const Sample& sample : Samples())
            for (int a = 0; a < 2; ++a) {
                const float v = a == 0 ? sample.centre.x : sample.centre.y;
                lo[a] = std::min(lo[a], v - kEdge);
                hi[a] = std::max(hi[a], v + kEdge);
            }
        Grid g;
        g.xs = GridLines(std::floor(lo[0] / kFineCell) * kFineCell, std::ceil(hi[0] / kFineCell) * kFineCell);
        g.ys = GridLines(std::floor(lo[1] / kFineCell) * kFineCell, std::ceil(hi[1] / kFineCell) * kFineCell);
        for (float y : g.ys)
            for (float x : g.xs) {
                const Nearest n = NearestSample(x, y);
                g.heights.push_back(Height(x, y));
                g.underRoad.push_back(std::fabs(n.lateral) < kEdge - 8.0f);
                g.inReach.push_back(n.distance < kReach);
                g.distance.push_back(n.distance);
            }
        return g;
    });
}

// Cell (i, j) lies wholly clear of the road and verges: the distance of its
// middle from the centre line, less the half diagonal, is beyond their edge
// (the banked strips reach no further out across the ground). Far cells pass
// on their corners alone.
bool ClearOfRoad(const Grid& g, std::size_t i, std::size_t j)
{
    const std::size_t w = g.xs.size();
    const float half = 0.5f * std::hypot(g.xs[i + 1] - g.xs[i], g.ys[j + 1] - g.ys[j]);
    const float nearest = std::min({g.distance[j * w + i], g.distance[j * w + i + 1],
                                    g.distance[(j + 1) * w + i], g.distance[(j + 1) * w + i + 1]});
    if (nearest >= kEdge + 2.0f * half)
        return true;
    if (nearest < kEdge - 2.0f * half)
        return false;
    return NearestSample(0.5f * (g.xs[i] + g.xs[i + 1]), 0.5f * (g.ys[j] + g.ys[j + 1])).distance - half >=
           kEdge;
}

// A collision floor of the land: the cells of one rectangle of the grid.
struct FloorRect {
    std::size_t i0, i1, j0, j1; // cells [i0, i1) x [j0, j1)
};

// The cells of a tile that carry a floor (within a car's reach and clear of
// the road and verges) as rectangles: runs along each row, a run grown down
// while the next row has the same run. Each rectangle's bound is then clear
// of the road too.
std::vector<FloorRect> FloorRects(const Grid& g, std::size_t i0, std::size_t i1, std::size_t j0,
                                  std::size_t j1)
{
    const std::size_t w = g.xs.size();
    auto floor = [&](std::size_t i, std::size_t j) {
        return (g.inReach[j * w + i] || g.inReach[j * w + i + 1] || g.inReach[(j + 1) * w + i] ||
                g.inReach[(j + 1) * w + i + 1]) &&
               ClearOfRoad(g, i, j);
    };
    std::vector<FloorRect> done, open;
    for (std::size_t j = j0; j < j1; ++j) {
        std::vector<FloorRect> runs;
        for (std::size_t i = i0; i < i1;) {
            if (!floor(i, j)) {
                ++i;
                continue;
            }
            const std::size_t from = i;
            while (i < i1 && floor(i, j))
                ++i;
            runs.push_back({from, i, j, j + 1});
        }
        std::vector<FloorRect> next;
        for (FloorRect& run : runs) {
            const auto above = std::find_if(open.begin(), open.end(), [&](const FloorRect& r) {
                return r.i0 == run.i0 && r.i1 == run.i1;
            });
            if (above != open.end()) {
                run.j0 = above->j0;
                open.erase(above);
            }
            next.push_back(run);
        }
        done.insert(done.end(), open.begin(), open.end());
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    return done;
}

NiPoint3 GridNormal(const Grid& g, std::size_t i, std::size_t j)
{
    const std::size_t i0 = i > 0 ? i - 1 : i, i1 = i + 1 < g.xs.size() ? i + 1 : i;
    const std::size_t j0 = j > 0 ? j - 1 : j, j1 = j + 1 < g.ys.size() ? j + 1 : j;
    const NiPoint3 dx(g.xs[i1] - g.xs[i0], 0.0f, g.At(i1, j) - g.At(i0, j));
    const NiPoint3 dy(0.0f, g.ys[j1] - g.ys[j0], g.At(i, j1) - g.At(i, j0));
    return Normalised(dx.Cross(dy));
}

// A soft brightness change over the land, darker in the hollows.
NiColorA GroundShade(float x, float y, float height)
{
    const float v = std::clamp(0.82f + 0.08f * std::sin(x / 350.0f) * std::cos(y / 420.0f) +
                                   0.0006f * std::min(height, 200.0f),
                               0.0f, 1.0f);
    return NiColorA(v, v, v * 0.95f, 1.0f);
}

} // namespace

float GroundHeight(float x, float y)
{
    const Grid& g = TheGrid();
    auto cell = [](const std::vector<float>& lines, float v) {
        const auto it = std::upper_bound(lines.begin(), lines.end(), v);
        const std::size_t k = it == lines.begin() ? 0 : std::size_t(it - lines.begin()) - 1;
        return std::min(k, lines.size() - 2);
    };
    const std::size_t i = cell(g.xs, x), j = cell(g.ys, y);
    const float u = std::clamp((x - g.xs[i]) / (g.xs[i + 1] - g.xs[i]), 0.0f, 1.0f);
    const float v = std::clamp((y - g.ys[j]) / (g.ys[j + 1] - g.ys[j]), 0.0f, 1.0f);
    // The cell's two triangles split along its a-c diagonal.
    const float a = g.At(i, j), b = g.At(i + 1, j), c = g.At(i + 1, j + 1), d = g.At(i, j + 1);
    return u >= v ? a + u * (b - a) + v * (c - b) : a + v * (d - a) + u * (c - d);
}

Mesh LandApron(int chunk)
{
    // The verges' rows; columns from the verges' edge (its corners shared
    // with theirs, so no crack opens between the two) out every 6 m at the
    // drawn land's height.
    Mesh apron;
    for (const float side : {-1.0f, 1.0f}) {
        std::vector<float> columns;
        for (const float out : {0.0f, kLandApron / 3.0f, 2.0f * kLandApron / 3.0f, kLandApron})
            columns.push_back(side * (kEdge + out));
        if (side < 0.0f)
            std::reverse(columns.begin(), columns.end()); // left to right across the road
        const std::size_t inner = side < 0.0f ? columns.size() - 1 : 0;
        Mesh strip = GroundStrip(chunk, columns, 1.0f / 40.0f, 1.0f / 40.0f);
        // Corners over another stretch of the road (a bend doubling back)
        // are left to that stretch's floors.
        std::vector<bool> overRoad(strip.positions.size(), false);
        for (std::size_t v = 0; v < strip.positions.size(); ++v) {
            if (v % columns.size() == inner)
                continue;
            NiPoint3& p = strip.positions[v];
            overRoad[v] = NearestSample(p.x, p.y).distance < kEdge - 2.0f;
            p.z = GroundHeight(p.x, p.y);
        }
        std::vector<std::uint16_t> kept;
        for (std::size_t t = 0; t + 2 < strip.triangles.size(); t += 3) {
            const std::uint16_t* corner = &strip.triangles[t];
            if (!overRoad[corner[0]] && !overRoad[corner[1]] && !overRoad[corner[2]])
                kept.insert(kept.end(), corner, corner + 3);
        }
        strip.triangles = std::move(kept);
        apron.Append(strip);
    }
    return apron;
}

NiPointer<NiNode> MakeGround()
{
    const Grid& g = TheGrid();
    NiPointer<NiNode> ground = MakeTextNode("Ground");
    NiPointer<NiTexturingProperty> grass = Texture("data/bitmaps/grass.nif");
    NiPointer<NiMaterialProperty> material = Material(NiColor(1, 1, 1));
    NiPointer<NiVertexColorProperty> lit = LitVertexColours();
    const std::size_t cellsX = g.xs.size() - 1, cellsY = g.ys.size() - 1;
    for (std::size_t ty = 0; ty * kTileCells < cellsY; ++ty)
        for (std::size_t tx = 0; tx * kTileCells < cellsX; ++tx) {
            const std::size_t i0 = tx * kTileCells, i1 = std::min(cellsX, i0 + kTileCells);
            const std::size_t j0 = ty * kTileCells, j1 = std::min(cellsY, j0 + kTileCells);
            Mesh mesh, floorMesh;
            std::vector<std::uint16_t> index((i1 - i0 + 1) * (j1 - j0 + 1));
            for (std::size_t j = j0; j <= j1; ++j)
                for (std::size_t i = i0; i <= i1; ++i) {
                    const float x = g.xs[i], y = g.ys[j], z = g.At(i, j);
                    index[(j - j0) * (i1 - i0 + 1) + (i - i0)] =
                        mesh.Add(NiPoint3(x, y, z), GridNormal(g, i, j), GroundShade(x, y, z),
                                 NiPoint2(x / 40.0f, y / 40.0f));
                }
            auto at = [&](std::size_t i, std::size_t j) {
                return index[(j - j0) * (i1 - i0 + 1) + (i - i0)];
            };
            for (std::size_t j = j0; j < j1; ++j)
                for (std::size_t i = i0; i < i1; ++i) {
                    // Cells wholly under the road and verges are never seen.
                    const bool hidden =
                        g.underRoad[j * g.xs.size() + i] && g.underRoad[j * g.xs.size() + i + 1] &&
                        g.underRoad[(j + 1) * g.xs.size() + i] && g.underRoad[(j + 1) * g.xs.size() + i + 1];
                    if (!hidden)
                        mesh.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
                }
            if (mesh.triangles.empty())
                continue;
            const std::string name = "Ground" + std::to_string(tx) + "x" + std::to_string(ty);
            NiPointer<NiTriShape> shape = mesh.Shape(name + "Land");
            shape->AttachProperty(grass);
            shape->AttachProperty(material);
            shape->AttachProperty(lit);
            ground->AttachChild(shape);
            // The land within reach as collision floors, not drawn: one for
            // each rectangle of cells clear of the road, with only the
            // corners its triangles use.
            const std::vector<FloorRect> rects = FloorRects(g, i0, i1, j0, j1);
            for (std::size_t r = 0; r < rects.size(); ++r) {
                const FloorRect& rect = rects[r];
                Mesh floorMesh;
                std::vector<int> remap(mesh.positions.size(), -1);
                auto corner = [&](std::size_t i, std::size_t j) {
                    const std::uint16_t v = at(i, j);
                    if (remap[v] < 0)
                        remap[v] =
                            floorMesh.Add(mesh.positions[v], mesh.normals[v], mesh.colours[v], mesh.uvs[v]);
                    return std::uint16_t(remap[v]);
                };
                for (std::size_t j = rect.j0; j < rect.j1; ++j)
                    for (std::size_t i = rect.i0; i < rect.i1; ++i)
                        floorMesh.Quad(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1),
                                       corner(i, j + 1));
                std::string floorName = "GroundFloor" + std::to_string(tx) + "x" + std::to_string(ty);
                if (rects.size() > 1)
                    floorName += "_" + std::to_string(r);
                std::string skin = floorName;
                std::transform(skin.begin(), skin.end(), skin.begin(),
                               [](char c) { return char(std::tolower(c)); });
                NiPointer<NiNode> floor = MakeTextNode(floorName, FloorText(skin, "grass"));
                floor->AttachChild(floorMesh.Shape(floorName + "Land", false));
                ground->AttachChild(floor);
            }
        }
    return ground;
}

} // namespace content::track
