/*
 * Turns a city layout into scene objects over a series of short steps, so a loading screen can
 * keep running between them. The first step makes the root, materials, sun and lamps, sorts
 * everything to be drawn into square chunks and records it in a Plan; each later step builds the
 * meshes and colliders of one chunk from that record. Chunk steps depend on the first one having
 * run, and they share the Plan's materials, counters and scene references. BuildCity queues the
 * steps on a scene build, while BuildCityNow runs them in one blocking loop. In plan, a Vec2 holds
 * world x in x and world z in y.
 */
#include "content/city/CityBuilder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "content/city/CityLayout.h"
#include "content/city/CityMap.h"
#include "content/city/TrafficLamps.h"
#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/SceneManager.h"

namespace velmora::content {

namespace {

using city::CityLayout;
using RM = RoadMetrics;

// Scrambles two numbers into one with wrapping unsigned arithmetic. The order of the arguments
// matters, and changing a constant would move the street trees and reseed the buildings.
uint32_t Mix(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

/// A stable pseudo-random value in [0, 1) for a pair of numbers: props land in the same
/// places in every variant and on every run.
float Hash01(uint32_t a, uint32_t b) {
  // Dropping the low 8 bits leaves 24, which a float holds exactly, so the largest result is (2^24
  // - 1) / 2^24 and stays below 1.
  return float(Mix(a, b) >> 8) / float(1u << 24);
}

// Even-odd test: counts the edges crossed by a ray from p towards +x, and an odd count means
// inside. An empty polygon skips the loop and gives false.
bool Inside(const std::vector<Vec2>& poly, const Vec2& p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 &a = poly[i], &b = poly[j];
    // The first test is true only when the ends lie on different sides of p.y, so b.y - a.y cannot
    // be zero in the division. Using > for both ends makes a corner exactly at p.y count for one
    // of two edges passing through it, not both.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

/// Inside() for many points against one polygon: the same crossing test, run only over the
/// edges that reach the point's 4 m row, so a long shore is not walked whole for every point.
class PolygonRows {
 public:
  // Files each edge under the rows its height range touches: with lo_.y at 0 and 4 m rows, an edge
  // from 3 to 9 goes into rows 0, 1 and 2. Fewer than three points leave rows_ empty, which
  // Contains reads as nothing inside.
  explicit PolygonRows(const std::vector<Vec2>& poly, float rowHeight = 4.f) : rowHeight_(rowHeight) {
    if (poly.size() < 3) return;
    lo_ = hi_ = poly[0];
    for (const Vec2& v : poly) {
      lo_ = glm::min(lo_, v);
      hi_ = glm::max(hi_, v);
    }
    // The extra row takes points on the top edge: a polygon 8 m high gets 3 rows, since its top
    // falls in row 2.
    rows_.resize(size_t(std::floor((hi_.y - lo_.y) / rowHeight_)) + 1);
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const Vec2 &a = poly[i], &b = poly[j];
      const size_t r0 = Row(std::min(a.y, b.y)), r1 = Row(std::max(a.y, b.y));
      for (size_t r = r0; r <= r1; ++r) rows_[r].push_back({a, b});
    }
  }
  bool Contains(const Vec2& p) const {
    // Outside the box no edge can be crossed an odd number of times.
    if (rows_.empty() || p.x < lo_.x || p.y < lo_.y || p.x > hi_.x || p.y > hi_.y) return false;
    bool in = false;
    // An edge missing from this row cannot span p.y, so the parity matches a walk over the whole
    // outline.
    for (const auto& [a, b] : rows_[Row(p.y)])
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    return in;
  }

 private:
  // Clamps to the existing rows. The max with 0 comes before the cast because a negative float
  // must not be turned into a size_t. Needs rows_ to be filled, as size() - 1 would wrap on an
  // empty list.
  size_t Row(float y) const {
    return std::min(rows_.size() - 1, size_t(std::max(0.f, std::floor((y - lo_.y) / rowHeight_))));
  }
  float rowHeight_;
  Vec2 lo_{0.f}, hi_{0.f};
  std::vector<std::vector<std::pair<Vec2, Vec2>>> rows_;
};

// Projects p onto the line and clamps t to the segment, so points past an end measure to that end.
// The 1e-6 floor lets a zero-length segment work as the single point a.
float SegmentDistance(const Vec2& p, const Vec2& a, const Vec2& b) {
  const Vec2 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.f, 1.f);
  return glm::length(p - (a + ab * t));
}

Vec2 XZ(const Vec3& v) {
  return {v.x, v.z};
}

// Heading in plan only: a ramp gets the same direction as a level road between the same x and z.
Vec3 FlatDir(const Vec3& v) {
  return math::Normalized(Vec3(v.x, 0.f, v.z));
}

// For a flat direction, +z gives +x. The length is kept, so a unit direction yields a unit side
// vector.
Vec3 RightOf(const Vec3& d) {
  return {d.z, 0.f, -d.x};
}

// Sets chimney on each call, so the caller needs no default. Warehouse and Factory share one
// facade and differ only in that flag.
FacadeStyle FacadeOf(city::BuildingStyle s, bool& chimney) {
  chimney = false;
  switch (s) {
    case city::BuildingStyle::Tower: return FacadeStyle::Tower;
    case city::BuildingStyle::Office: return FacadeStyle::Office;
    case city::BuildingStyle::Shop: return FacadeStyle::Shop;
    case city::BuildingStyle::Apartment: return FacadeStyle::Apartment;
    case city::BuildingStyle::House: return FacadeStyle::House;
    case city::BuildingStyle::Warehouse: return FacadeStyle::Industrial;
    case city::BuildingStyle::Factory: chimney = true; return FacadeStyle::Industrial;
  }
  // Reached only by a value outside the listed styles.
  return FacadeStyle::Office;
}

/// A convex polygon cut to an axis-aligned box (Sutherland-Hodgman): convex again.
std::vector<Vec2> ClipConvex(std::vector<Vec2> poly, const Vec2& lo, const Vec2& hi) {
  // Each pass cuts what the previous one left along one side of the box, in the order low x, high
  // x, low z, high z, and stops early once nothing remains.
  for (int side = 0; side < 4 && !poly.empty(); ++side) {
    auto inside = [&](const Vec2& v) {
      switch (side) {
        case 0: return v.x >= lo.x;
        case 1: return v.x <= hi.x;
        case 2: return v.y >= lo.y;
        default: return v.y <= hi.y;
      }
    };
    // Called only for an edge with one end inside and one outside the current side, so the
    // coordinate difference it divides by is not zero.
    auto cross = [&](const Vec2& a, const Vec2& b) {
      const float t = side == 0   ? (lo.x - a.x) / (b.x - a.x)
                      : side == 1 ? (hi.x - a.x) / (b.x - a.x)
                      : side == 2 ? (lo.y - a.y) / (b.y - a.y)
                                  : (hi.y - a.y) / (b.y - a.y);
      return a + (b - a) * t;
    };
    std::vector<Vec2> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const Vec2& a = poly[i];
      const Vec2& b = poly[(i + 1) % poly.size()];
      // Walks the edges a to b: an inside a is kept, and a change of side adds the crossing point.
      // Points come out in the order they went in, so the winding survives.
      if (inside(a)) {
        out.push_back(a);
        if (!inside(b)) out.push_back(cross(a, b));
      } else if (inside(b)) {
        out.push_back(cross(a, b));
      }
    }
    poly = std::move(out);
  }
  return poly;
}

enum class ItemKind { Junction, Span, Plate, Building, Area, AreaTree, Water, Quay, Terrain, Rail,
                      Pillar, Pickup };
// What index refers to depends on kind. Junction, Span, Building, Area, AreaTree and Pickup index
// lists of the layout; Plate, Water, Quay, Terrain, Rail and Pillar index lists of the Plan. sub
// picks the building within its block or the tree within its area.
struct Item {
  ItemKind kind;
  int index;
  int sub = 0;
};

}  // namespace

// Setup fills the lists and BuildChunk reads them by index, so entries must not be removed or
// reordered between the two. During the chunk steps only the triangle counters and the time
// change.
struct CityBuildJob::Plan {
  Vec2 origin{0.f};
  int nx = 1, nz = 1;
  // One list per chunk, row by row: chunk (x, z) is at z * nx + x.
  std::vector<std::vector<Item>> chunks;
  // Per node, the edges that start or end there, in edge order; junction arms are built in this
  // order.
  std::vector<std::vector<int>> nodeEdges;
  std::vector<float> mouth;     // per node: where its spans start
  std::vector<bool> junction;   // per node: asphalt, corners and crossings of its own
  // Per edge, where its pickups stand, so that street furniture can keep its distance.
  std::vector<std::vector<Vec3>> pickupsOnEdge;
  struct Tri {
    Vec2 a, b, c;
    float level;
  };
  // Triangles after long ones have been halved, not the raw triangulation.
  std::vector<Tri> water;
  struct Quay {
    Vec2 a, b;
    float level;
  };
  std::vector<Quay> quays;
  // Low and high corners of each piece of open ground.
  std::vector<std::pair<Vec2, Vec2>> terrain;
  struct Plate {
    std::vector<Vec2> outline;
    CitySurface surface;
    uint32_t color;
  };
  std::vector<Plate> plates;
  struct RailPiece {
    Vec3 a, b;
    float width;
  };
  std::vector<RailPiece> rail;
  struct Pillar {
    // Where the pillar meets the underside of the rail deck, 1.4 m below the rail line.
    Vec3 top;
    float heading, across;
  };
  std::vector<Pillar> pillars;
  std::array<MaterialRef, kCitySurfaceCount> materials;
  // These three point at scene objects that may be gone by the time a chunk is built, so
  // BuildChunk checks them before use.
  Ref<SceneObject> lamps;
  Ref<CityLook> look;
  Ref<TrafficLamps> signals;
  std::vector<int> junctionIndex;  // per node: its index among the junctions, or -1
  size_t triangles = 0;
  std::array<size_t, kCitySurfaceCount> bySurface{};
  double ms = 0.0;

  // Points beyond the grid are clamped to the nearest border chunk. With origin (-260, -260), size
  // 100 and nx 6, the point (-30, 45) gives x = 2 and z = 3, so chunk 3 * 6 + 2 = 20.
  int ChunkOf(const Vec2& p, float size) const {
    const int x = std::clamp(int(std::floor((p.x - origin.x) / size)), 0, nx - 1);
    const int z = std::clamp(int(std::floor((p.y - origin.y) / size)), 0, nz - 1);
    return z * nx + x;
  }
};

namespace {

Vec2 GridOrigin(const CityLayout& l, float size, int& nx, int& nz) {
  // Everything the city draws lies within 60 m of its bounds (terrain margin, rail ends).
  const Vec2 lo = l.boundsMin - Vec2(60.f), hi = l.boundsMax + Vec2(60.f);
  // Rounds up so the last chunk covers the remainder: 620 m at 100 m per chunk makes 7. stepCount
  // and Setup both take the grid from here, which keeps the number of steps equal to the number of
  // chunks.
  nx = std::max(1, int(std::ceil((hi.x - lo.x) / size)));
  nz = std::max(1, int(std::ceil((hi.y - lo.y) / size)));
  return lo;
}

}  // namespace

CityBuildJob::CityBuildJob(std::shared_ptr<const CityLayout> layout, CityBuildDef def)
    : layout_(std::move(layout)), def_(def) {
  // The size is a divisor in the grid arithmetic, so zero or less must not get through. The floor
  // also limits how many chunks a small value can ask for.
  def_.chunkSize = std::max(def_.chunkSize, 20.f);
}

// Defined below Plan because destroying the pointer that holds it needs the complete type.
CityBuildJob::~CityBuildJob() = default;

// One step for Setup and one per chunk, empty chunks included. It works from the layout alone, so
// it can be asked before the first Step. Without a layout it is 0 and the job counts as done from
// the start.
int CityBuildJob::stepCount() const {
  if (!layout_) return 0;
  int nx = 1, nz = 1;
  GridOrigin(*layout_, def_.chunkSize, nx, nz);
  return 1 + nx * nz;
}

bool CityBuildJob::done() const {
  return done_ >= stepCount();
}

// Does one unit of work and returns whether the job is finished: call 0 runs Setup, call n builds
// chunk n - 1. Further calls change nothing and return true.
bool CityBuildJob::Step(Scene& scene) {
  // Besides ending the job, this keeps Setup from running with a null layout.
  if (done()) return true;
  const auto start = std::chrono::steady_clock::now();
  if (done_ == 0)
    Setup(scene);
  else
    BuildChunk(done_ - 1);
  ++done_;
  // Adds up the time spent inside steps, not the frames between them. The summary appears once,
  // since a finished job returns at the top. Its triangle count covers the chunks' surface meshes,
  // not the horizon or the signal lenses.
  if (plan_) {
    plan_->ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (done()) {
      std::string split;
      for (int i = 0; i < kCitySurfaceCount; ++i)
        split += std::string(i ? ", " : "") + CitySurfaceName(CitySurface(i)) + " " +
                 std::to_string(plan_->bySurface[size_t(i)] / 1000) + "k";
      Log::Info("City: ", CityVariantOf(def_.variant).name, " built, ", plan_->nx * plan_->nz,
                " chunks, ", plan_->triangles, " triangles (", split, ") in ", int(plan_->ms), " ms");
    }
  }
  return done();
}

// Later parts rely on earlier ones: materials come before the look's variant, nodeEdges before
// junction numbers and arms, and the raster of covered ground before the terrain cells that
// consult it.
void CityBuildJob::Setup(Scene& scene) {
  plan_ = std::make_unique<Plan>();
  Plan& p = *plan_;
  const CityLayout& l = *layout_;
  const float size = def_.chunkSize;
  p.origin = GridOrigin(l, size, p.nx, p.nz);
  p.chunks.resize(size_t(p.nx * p.nz));
  // Files an item under the chunk that holds one reference point, usually its centre. Each item
  // lands in exactly one chunk, so nothing is drawn twice, though its geometry may reach over the
  // chunk line.
  auto put = [&](const Vec2& at, Item item) { p.chunks[size_t(p.ChunkOf(at, size))].push_back(item); };

  SceneObject* root = scene.CreateObject("City");
  root_ = root;
  auto* look = root->AddBehaviour<CityLook>();
  p.look = look;
  for (int i = 0; i < kCitySurfaceCount; ++i) {
    auto m = Material::Create(std::string("City") + CitySurfaceName(CitySurface(i)), Vec4(1.f));
    // The look and the plan get the same material, so a surface has one material across all the
    // chunks.
    look->materials[size_t(i)] = m;
    p.materials[size_t(i)] = m;
  }
  SceneObject* sunObj = root->CreateChild("Sun");
  auto* sun = sunObj->AddBehaviour<Light>();
  sun->type = LightType::Directional;
  look->sun = sun;
  MakeCityWeather(root, *look);
  p.lamps = root->CreateChild("StreetLights");
  // Runs once the look has its materials, sun and weather; the fog setting used for the warm-up is
  // read after it.
  look->SetVariant(def_.variant);
  // The renderer gets its code for the city's surfaces ready while the chunks are built.
  const bool fog = scene.Extension<RenderSettings>().fog;
  // A variant whose lamps have no intensity needs no warm-up for lamp light, even when lamp lights
  // are asked for.
  const bool lit = def_.lampLights && CityVariantOf(def_.variant).lampIntensity > 0.f;
  for (const MaterialRef& m : p.materials) RequestWarmUp(m, fog, lit);

  // Nodes: which meet as junctions, and how far back their roads start.
  const size_t nodes = l.nodes.size();
  // Each edge is entered at both its ends, so the length of a node's list is the number of roads
  // meeting there.
  p.nodeEdges.resize(nodes);
  for (size_t e = 0; e < l.edges.size(); ++e) {
    p.nodeEdges[size_t(l.edges[e].from)].push_back(int(e));
    p.nodeEdges[size_t(l.edges[e].to)].push_back(int(e));
  }
  // Junctions counted as the traffic's signals count them: nodes where three or more roads meet.
  p.junctionIndex.assign(nodes, -1);
  // Nodes with 4, 2, 3 and 1 roads get 0, -1, 1 and -1.
  for (size_t n = 0, j = 0; n < nodes; ++n)
    if (p.nodeEdges[n].size() >= 3) p.junctionIndex[n] = int(j++);
  p.signals = root->AddBehaviour<TrafficLamps>();
  p.signals->material = Material::Create("CitySignalLamps", Vec4(1.f));
  p.signals->material->unlit = true;  // lit lenses read the same by day and by night
  RequestWarmUp(p.signals->material, fog);
  p.mouth.assign(nodes, 0.f);
  p.junction.assign(nodes, false);
  // Builds each node's arms to find how far back its roads must start. BuildChunk builds the same
  // arms again to draw the junction, so a change to one must go into the other or the asphalt and
  // the spans will not meet.
  for (size_t n = 0; n < nodes; ++n) {
    const auto& es = p.nodeEdges[n];
    std::vector<JunctionArm> arms;
    for (int e : es) {
      const auto& edge = l.edges[size_t(e)];
      // Decides which lane count leaves the node and which arrives. A road with 2 lanes forward
      // and 1 backward has 2 leaving and 1 arriving at its from node, and the reverse at its to
      // node.
      const bool out = edge.from == int(n);
      const Vec3 other = l.nodes[size_t(out ? edge.to : edge.from)].position;
      arms.push_back({FlatDir(other - l.nodes[n].position), edge.width, edge.sidewalk,
                      out ? edge.lanesForward : edge.lanesBackward,
                      out ? edge.lanesBackward : edge.lanesForward,
                      edge.structure == city::RoadStructure::Ground});
    }
    // A straight run through a node (a ramp meeting its deck) needs no junction.
    const bool straight = arms.size() == 2 && glm::dot(arms[0].direction, arms[1].direction) < -0.97f;
    // The limit of -0.97 lets the two roads bend by about 14 degrees and still count as straight.
    // Skipped nodes keep a mouth of 0, so their spans run right up to the node. A dead end or a
    // sharper bend does become a junction.
    if (arms.empty() || straight) continue;
    p.junction[n] = true;
    p.mouth[n] = JunctionMouth(arms);
    put(XZ(l.nodes[n].position), {ItemKind::Junction, int(n)});
  }
  p.pickupsOnEdge.resize(l.edges.size());
  for (size_t i = 0; i < l.pickups.size(); ++i) {
    const auto& pk = l.pickups[i];
    // A pickup without a valid edge, such as -1, is left out of the furniture check but still gets
    // its own item below.
    if (pk.edge >= 0 && size_t(pk.edge) < l.edges.size()) p.pickupsOnEdge[size_t(pk.edge)].push_back(pk.position);
    put(XZ(pk.position), {ItemKind::Pickup, int(i)});
  }
  for (size_t e = 0; e < l.edges.size(); ++e) {
    const auto& edge = l.edges[e];
    // The road's midpoint decides the chunk, and the whole span is built there.
    put(XZ((l.nodes[size_t(edge.from)].position + l.nodes[size_t(edge.to)].position) * 0.5f),
        {ItemKind::Span, int(e)});
  }
  // Lots, parks and plazas stand a kerb high; big ones are cut at the chunk lines.
  auto plate = [&](const std::vector<Vec2>& outline, CitySurface surface, uint32_t color) {
    // Cuts a convex outline into pieces on a grid of half chunks, each stored with its own surface
    // and colour.
    if (outline.size() < 3) return;
    Vec2 lo(1e9f), hi(-1e9f);
    for (const Vec2& v : outline) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    // Half-chunk cells lined up with the grid's origin never straddle a chunk line. With origin
    // -260 and cells of 50, a lot starting at x = -30 begins in the cell at floor(230 / 50) * 50 -
    // 260 = -60.
    const float cell = size * 0.5f;
    for (float x = std::floor((lo.x - p.origin.x) / cell) * cell + p.origin.x; x < hi.x; x += cell)
      for (float z = std::floor((lo.y - p.origin.y) / cell) * cell + p.origin.y; z < hi.y; z += cell) {
        auto piece = ClipConvex(outline, {x, z}, {x + cell, z + cell});
        if (piece.size() < 3) continue;
        Vec2 c(0.f);
        for (const Vec2& v : piece) c += v;
        // The outline is moved away here, so the next line takes the corner count from the stored
        // plate.
        p.plates.push_back({std::move(piece), surface, color});
        put(c / float(p.plates.back().outline.size()), {ItemKind::Plate, int(p.plates.size() - 1)});
      }
  };
  for (size_t b = 0; b < l.blocks.size(); ++b) {
    const auto& block = l.blocks[b];
    // Homes have gardens round them; the rest of the city is paved yards.
    int green = 0;
    for (const auto& bd : block.buildings)
      green += bd.style == city::BuildingStyle::House || bd.style == city::BuildingStyle::Apartment;
    // Half homes is enough: 3 of 6 gives gardens, 2 of 5 does not. A block without buildings is
    // paved.
    const bool gardens = !block.buildings.empty() && green * 2 >= int(block.buildings.size());
    plate(block.outline, gardens ? CitySurface::Ground : CitySurface::Pavement,
          gardens ? 0xF2F2F2FFu : 0xC9C6C0FFu);
    for (size_t i = 0; i < block.buildings.size(); ++i) {
      Vec2 bc(0.f);
      for (const Vec2& v : block.buildings[i].footprint) bc += v;
      // An empty footprint has no centre to divide out, so the building is left out.
      if (!block.buildings[i].footprint.empty())
        put(bc / float(block.buildings[i].footprint.size()), {ItemKind::Building, int(b), int(i)});
    }
  }
  for (size_t a = 0; a < l.areas.size(); ++a) {
    const auto& area = l.areas[a];
    const bool park = area.kind == city::AreaKind::Park;
    plate(area.outline, park ? CitySurface::Ground : CitySurface::Pavement,
          park ? 0xFFFFFFFFu : 0xE8E2D8FFu);
    Vec2 c(0.f);
    for (const Vec2& v : area.outline) c += v;
    if (!area.outline.empty()) put(c / float(area.outline.size()), {ItemKind::Area, int(a)});
    // Trees are filed one by one at their own spots, so those of a large park spread over the
    // chunks they stand in.
    for (size_t t = 0; t < area.trees.size(); ++t) put(area.trees[t], {ItemKind::AreaTree, int(a), int(t)});
  }

  // Water: triangles and quays where the edge runs inside the city.
  const Vec2 inLo = l.boundsMin - Vec2(5.f), inHi = l.boundsMax + Vec2(5.f);
  auto within = [&](const Vec2& v) { return v.x > inLo.x && v.y > inLo.y && v.x < inHi.x && v.y < inHi.y; };
  for (const auto& w : l.water) {
    // Ear clipping leaves long slivers down a river: halve them until each fits a chunk.
    std::vector<Plan::Tri> todo;
    for (const auto& t : city::Triangulate(w.outline))
      if (t.size() == 3) todo.push_back({t[0], t[1], t[2], w.level});
    // Splits the longest side at its midpoint until no side is over 60 m; both halves keep the
    // corner order, so the surface still faces the same way. A 200 m side goes to 100 and then 50.
    while (!todo.empty()) {
      Plan::Tri t = todo.back();
      todo.pop_back();
      const float ab = glm::length(t.b - t.a), bc = glm::length(t.c - t.b), ca = glm::length(t.a - t.c);
      if (std::max({ab, bc, ca}) > 60.f) {
        if (ab >= bc && ab >= ca) {
          const Vec2 m = (t.a + t.b) * 0.5f;
          todo.push_back({t.a, m, t.c, t.level});
          todo.push_back({m, t.b, t.c, t.level});
        } else if (bc >= ca) {
          const Vec2 m = (t.b + t.c) * 0.5f;
          todo.push_back({t.a, t.b, m, t.level});
          todo.push_back({t.a, m, t.c, t.level});
        } else {
          const Vec2 m = (t.c + t.a) * 0.5f;
          todo.push_back({t.a, t.b, m, t.level});
          todo.push_back({m, t.b, t.c, t.level});
        }
        continue;
      }
      p.water.push_back(t);
      put((t.a + t.b + t.c) / 3.f, {ItemKind::Water, int(p.water.size() - 1)});
    }
    // Twice the signed area; only the sign is used. It is positive for an outline that turns from
    // +x towards +z, which has the water on the left of each edge already.
    float area = 0.f;
    const size_t n = w.outline.size();
    for (size_t i = 0; i < n; ++i)
      area += w.outline[i].x * w.outline[(i + 1) % n].y - w.outline[(i + 1) % n].x * w.outline[i].y;
    for (size_t i = 0; i < n; ++i) {
      Vec2 a = w.outline[i], b = w.outline[(i + 1) % n];
      if (area < 0.f) std::swap(a, b);  // water on the left of a -> b
      // An outline edge whose middle lies outside the margin gets no quay, as where a river's
      // shape is closed off beyond the city.
      if (!within((a + b) * 0.5f)) continue;
      // Clip the piece to the city so quays stop at its edge.
      a = glm::clamp(a, inLo, inHi);
      b = glm::clamp(b, inLo, inHi);
      const float len = glm::length(b - a);
      // Drops stubs, including edges that clamping has shrunk to a point.
      if (len < 0.5f) continue;
      // At most 40 m per piece, so each goes to a chunk near it: 100 m makes 3 pieces of about 33
      // m.
      const int pieces = std::max(1, int(std::ceil(len / 40.f)));
      for (int k = 0; k < pieces; ++k) {
        const Vec2 qa = glm::mix(a, b, float(k) / float(pieces)), qb = glm::mix(a, b, float(k + 1) / float(pieces));
        p.quays.push_back({qa, qb, w.level});
        put((qa + qb) * 0.5f, {ItemKind::Quay, int(p.quays.size() - 1)});
      }
    }
  }
  // Open ground only where nothing else covers it: lots, parks, roads and their sidewalks
  // draw over it otherwise, and llvmpipe pays for every hidden pixel. A 4 m raster of what
  // is covered answers that for the terrain cells below.
  const Vec2 tLo = l.boundsMin - Vec2(60.f), tHi = l.boundsMax + Vec2(60.f);
  constexpr float kRaster = 4.f;
  const int rw = int(std::ceil((tHi.x - tLo.x) / kRaster)), rh = int(std::ceil((tHi.y - tLo.y) / kRaster));
  // One byte per raster cell, row by row at j * rw + i; 1 means some shape covers the cell.
  std::vector<uint8_t> covered(size_t(rw * rh), 0);
  auto cellCentre = [&](int i, int j) { return tLo + Vec2((float(i) + 0.5f) * kRaster, (float(j) + 0.5f) * kRaster); };
  // Marks the cells within lo..hi that the given test accepts. A cell cut by a shape's edge, or
  // shared between two shapes, stays unmarked, so ground is drawn there and no gap shows along the
  // border.
  auto markWhere = [&](Vec2 lo, Vec2 hi, const std::function<bool(const Vec2&)>& inside) {
    // Cells wholly inside count: test the cell's corners, shrunk a hair.
    const int i0 = std::max(0, int((lo.x - tLo.x) / kRaster)), i1 = std::min(rw - 1, int((hi.x - tLo.x) / kRaster));
    const int j0 = std::max(0, int((lo.y - tLo.y) / kRaster)), j1 = std::min(rh - 1, int((hi.y - tLo.y) / kRaster));
    // 1.95 m from the centre of a 4 m cell, so a shape ending exactly on a raster line still
    // claims the cells beside it.
    const float e = kRaster * 0.5f - 0.05f;
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const Vec2 c = cellCentre(i, j);
        if (inside(c + Vec2(-e, -e)) && inside(c + Vec2(e, -e)) && inside(c + Vec2(e, e)) && inside(c + Vec2(-e, e)))
          covered[size_t(j * rw + i)] = 1;
      }
  };
  auto boxOf = [](const std::vector<Vec2>& poly, Vec2& lo, Vec2& hi) {
    lo = Vec2(1e9f);
    hi = Vec2(-1e9f);
    for (const Vec2& v : poly) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
  };
  auto markPolygon = [&](const std::vector<Vec2>& poly) {
    if (poly.size() < 3) return;
    Vec2 lo, hi;
    boxOf(poly, lo, hi);
    markWhere(lo, hi, [&](const Vec2& v) { return Inside(poly, v); });
  };
  for (const auto& b : l.blocks) markPolygon(b.outline);
  for (const auto& a : l.areas) markPolygon(a.outline);
  for (const auto& w : l.water) markPolygon(w.outline);
  for (const auto& e : l.edges) {
    if (e.structure != city::RoadStructure::Ground) continue;  // open ground runs under decks
    const Vec2 a = XZ(l.nodes[size_t(e.from)].position), b = XZ(l.nodes[size_t(e.to)].position);
    // Half the carriageway plus one sidewalk. The distance to the segment rounds the ends, which
    // also covers the ground around the nodes.
    const float reach = e.width * 0.5f + e.sidewalk;
    markWhere(glm::min(a, b) - Vec2(reach), glm::max(a, b) + Vec2(reach),
              [&](const Vec2& v) { return SegmentDistance(v, a, b) < reach; });
  }
  // True if at least one raster cell under the rectangle is covered. Taking 0.01 off the high side
  // keeps the next cell out when the edge sits on a raster line: 0..40 reads cells 0 to 9, not 10.
  auto anyHidden = [&](const Vec2& lo, const Vec2& hi) {
    const int i0 = std::max(0, int((lo.x - tLo.x) / kRaster)), i1 = std::min(rw - 1, int((hi.x - tLo.x - 0.01f) / kRaster));
    const int j0 = std::max(0, int((lo.y - tLo.y) / kRaster)), j1 = std::min(rh - 1, int((hi.y - tLo.y - 0.01f) / kRaster));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        if (covered[size_t(j * rw + i)]) return true;
    return false;
  };
  // True only if all raster cells under the rectangle are covered; it uses the same index range as
  // anyHidden, so the two can be compared.
  auto hidden = [&](const Vec2& lo, const Vec2& hi) {
    const int i0 = std::max(0, int((lo.x - tLo.x) / kRaster)), i1 = std::min(rw - 1, int((hi.x - tLo.x - 0.01f) / kRaster));
    const int j0 = std::max(0, int((lo.y - tLo.y) / kRaster)), j1 = std::min(rh - 1, int((hi.y - tLo.y - 0.01f) / kRaster));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        if (!covered[size_t(j * rw + i)]) return false;
    return true;
  };
  // Open ground everywhere but the water: coarse cells, finer along the banks.
  std::vector<PolygonRows> waters;
  for (const auto& w : l.water) waters.emplace_back(w.outline);
  auto wet = [&](const Vec2& v) {
    for (const PolygonRows& w : waters)
      if (w.Contains(v)) return true;
    return false;
  };
  // Decides what ground a square gets: none if fully covered or fully wet, one quad if dry and
  // clear, otherwise smaller squares. Full squares go from 40 m to 8 m to 2 m, and depth 2 ends
  // the recursion. It is a std::function so that it can call itself.
  std::function<void(Vec2, Vec2, int)> cell = [&](Vec2 lo, Vec2 hi, int depth) {
    if (hidden(lo, hi)) return;
    int wetCount = 0, samples = 0;
    // Samples a 5 by 5 grid with the borders included, so a 40 m square is probed every 10 m and a
    // 2 m one every half metre.
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 4; ++j, ++samples)
        wetCount += wet(lo + (hi - lo) * Vec2(float(i) / 4.f, float(j) / 4.f));
    if (wetCount == samples) return;
    // A dry cell partly hidden is split once more, so less ground lies under the lots.
    if ((wetCount == 0 && (depth >= 1 || !anyHidden(lo, hi))) || depth >= 2) {
      if (wetCount > 0) return;  // the finest cells touching water stay open; quays cover them
      p.terrain.push_back({lo, hi});
      put((lo + hi) * 0.5f, {ItemKind::Terrain, int(p.terrain.size() - 1)});
      return;
    }
    // 40 / 5 gives 8 m squares, each exactly two raster cells wide, and 8 / 4 gives 2 m squares
    // that lie within a single raster cell.
    const int split = depth == 0 ? 5 : 4;
    const Vec2 step = (hi - lo) / float(split);
    for (int i = 0; i < split; ++i)
      for (int j = 0; j < split; ++j) {
        const Vec2 a = lo + step * Vec2(float(i), float(j));
        cell(a, a + step, depth + 1);
      }
  };
  // The small margin stops rounding from adding a sliver past the far edge, and the last column
  // and row are cut to fit.
  for (float x = tLo.x; x < tHi.x - 1e-3f; x += 40.f)
    for (float z = tLo.y; z < tHi.y - 1e-3f; z += 40.f)
      cell({x, z}, {std::min(x + 40.f, tHi.x), std::min(z + 40.f, tHi.y)}, 0);

  // Beyond the city the land runs on to the fog: one mesh of its own, as wide as the view.
  {
    // Four quads frame the terrain rectangle: two full-width strips before and behind it, and two
    // shorter ones filling the sides between them, so none overlap.
    CityGeometry far;
    const float reach = 4000.f;
    const Vec2 outLo = tLo - Vec2(reach), outHi = tHi + Vec2(reach);
    AddGroundQuad(far, outLo, {outHi.x, tLo.y});
    AddGroundQuad(far, {outLo.x, tHi.y}, outHi);
    AddGroundQuad(far, {outLo.x, tLo.y}, {tLo.x, tHi.y});
    AddGroundQuad(far, {tHi.x, tLo.y}, {outHi.x, tHi.y});
    SceneObject* horizon = root->CreateChild("Horizon");
    auto mesh = std::make_shared<Mesh>(std::move(far.meshes[size_t(CitySurface::Ground)]));
    mesh->name = "Horizon";
    mesh->MarkDirty();
    auto* r = horizon->AddBehaviour<MeshRenderer>();
    r->mesh = mesh;
    r->material = p.materials[size_t(CitySurface::Ground)];
    // The quads' collision triangles, so the land beyond the city can be stood on as well as seen.
    horizon->AddBehaviour<MeshCollider>()->SetMesh(std::move(far.ground.vertices),
                                                  std::move(far.ground.indices));
  }

  // The rail viaduct in short pieces, and its pillars wherever no road runs below.
  auto clearOfRoads = [&](const Vec2& v, float margin) {
    // Checks all roads, decks included, and measures from the outer edge of the sidewalk plus the
    // margin.
    for (const auto& e : l.edges) {
      const Vec2 a = XZ(l.nodes[size_t(e.from)].position), b = XZ(l.nodes[size_t(e.to)].position);
      if (SegmentDistance(v, a, b) < e.width * 0.5f + e.sidewalk + margin) return false;
    }
    return true;
  };
  for (const auto& r : l.rails) {
    // Distance covered since the start of this line, carried over its points so that pillars stay
    // 20 m apart through bends.
    float along = 0.f;
    for (size_t i = 0; i + 1 < r.points.size(); ++i) {
      const Vec3 a = r.points[i], b = r.points[i + 1];
      const float len = glm::length(Vec3(b.x - a.x, 0.f, b.z - a.z));
      const int pieces = std::max(1, int(std::ceil(len / 20.f)));
      for (int k = 0; k < pieces; ++k) {
        const Vec3 pa = glm::mix(a, b, float(k) / float(pieces));
        const Vec3 pb = glm::mix(a, b, float(k + 1) / float(pieces));
        p.rail.push_back({pa, pb, r.width});
        put(XZ((pa + pb) * 0.5f), {ItemKind::Rail, int(p.rail.size() - 1)});
      }
      // Finds the next multiple of 20 m on this stretch. After 50 m the first pillar is at s = 10,
      // which is 60 m along; after 40 m the outer fmod turns 20 into 0. A zero-length stretch runs
      // no rounds, so s / len is not reached with len 0.
      for (float s = std::fmod(20.f - std::fmod(along, 20.f), 20.f); s < len; s += 20.f) {
        const Vec3 at = glm::mix(a, b, s / len);
        // No pillar where the line is under 2 m high or within 1.5 m of a road. The spacing of the
        // others does not shift.
        if (at.y < 2.f || !clearOfRoads(XZ(at), 1.5f)) continue;
        p.pillars.push_back({at - Vec3(0.f, 1.4f, 0.f), HeadingOf(b - a) + 90.f, r.width * 0.8f});
        put(XZ(at), {ItemKind::Pillar, int(p.pillars.size() - 1)});
      }
      along += len;
    }
  }
}

// Builds the chunk's items into geometry held in memory, then hands it over as meshes, colliders
// and lights under the city root. An index outside the plan, or a call before Setup, does nothing.
void CityBuildJob::BuildChunk(int chunk) {
  if (!plan_ || chunk < 0 || size_t(chunk) >= plan_->chunks.size()) return;
  Plan& p = *plan_;
  const CityLayout& l = *layout_;
  CityGeometry g;
  // Street furniture and trees: drawn only near the camera (CityLook switches them).
  CityGeometry props;
  // Lenses of the signalled junctions here, in one mesh; the lamps colour them by signal.
  Mesh signalMesh("Signals");
  // Held back until the lens mesh is finished, because each junction must record which chunk entry
  // that mesh becomes.
  std::vector<TrafficLamps::Junction> signalled;
  const float k = RM::kKerbHeight;

  for (const Item& it : p.chunks[size_t(chunk)]) {
    switch (it.kind) {
      case ItemKind::Junction: {
        const size_t n = size_t(it.index);
        const Vec3 c = l.nodes[n].position;
        std::vector<JunctionArm> arms;
        bool signals = false;
        for (int e : p.nodeEdges[n]) {
          const auto& edge = l.edges[size_t(e)];
          const bool out = edge.from == int(n);
          const Vec3 other = l.nodes[size_t(out ? edge.to : edge.from)].position;
          arms.push_back({FlatDir(other - c), edge.width, edge.sidewalk,
                          out ? edge.lanesForward : edge.lanesBackward,
                          out ? edge.lanesBackward : edge.lanesForward,
                          edge.structure == city::RoadStructure::Ground});
          // One road that is not a plain Street is enough to give the whole junction lights;
          // otherwise arriving traffic gets stop signs.
          signals = signals || edge.kind != city::RoadKind::Street;
        }
        AddJunction(g, c, arms);
        // Bends and dead ends get their asphalt but no lights, stop signs or street name.
        if (arms.size() < 3) break;
        const float m = p.mouth[n];
        TrafficLamps::Junction* lit = nullptr;
        if (signals && p.junctionIndex[n] >= 0) {
          signalled.emplace_back();
          // Points into the vector, so it holds only until the next emplace_back. It is not used
          // beyond this junction.
          lit = &signalled.back();
          lit->index = p.junctionIndex[n];
          lit->center = c;
          lit->offset = TrafficSignals::OffsetOf(lit->index);
        }
        for (size_t i = 0; i < arms.size(); ++i) {
          const JunctionArm& a = arms[i];
          const Vec3 r = RightOf(a.direction);
          const float hw = a.width * 0.5f;
          // Lights or a stop sign for the traffic coming in on this arm, at its kerb.
          if (a.lanesIn > 0) {
            // Arriving traffic drives against a.direction, so its right-hand kerb is on the -r
            // side. The post stands 0.7 m behind that kerb, 1.2 m back from the mouth and at
            // sidewalk height.
            const Vec3 at = c + a.direction * (m + 1.2f) - r * (hw + 0.7f) + Vec3(0.f, k, 0.f);
            if (signals) {
              AddTrafficLight(props, at, HeadingOf(a.direction));
              const int group = TrafficSignals::GroupOf(a.direction.x, a.direction.z);
              for (int lens = 0; lit && lens < 3; ++lens) {
                TrafficLamps::Lens ln;
                // The lens is known by its range of vertices in the shared mesh. The start must be
                // read before the lens is written and the count after it, or the signals would
                // recolour a neighbour.
                ln.first = uint32_t(signalMesh.vertices.size());
                ln.group = group;
                ln.aspect = TrafficSignals::Aspect(lens);
                AddSignalLens(MeshWriter(signalMesh), at, HeadingOf(a.direction), lens,
                              TrafficLamps::LensColor(ln.aspect, false));
                ln.count = uint32_t(signalMesh.vertices.size()) - ln.first;
                lit->lenses.push_back(ln);
              }
            } else {
              AddSign(props, at, HeadingOf(a.direction), SignKind::Stop);
            }
          }
          // One name sign per junction, on its first arm, and only if that sidewalk is at least 2
          // m wide.
          if (i == 0 && a.sidewalk >= 2.f)
            AddSign(props, c + a.direction * (m + 2.f) + r * (hw + a.sidewalk - 0.6f) + Vec3(0.f, k, 0.f),
                    HeadingOf(a.direction), SignKind::StreetName);
        }
        break;
      }
      case ItemKind::Span: {
        const auto& e = l.edges[size_t(it.index)];
        const Vec3 pa = l.nodes[size_t(e.from)].position, pb = l.nodes[size_t(e.to)].position;
        const Vec3 dir = FlatDir(pb - pa), r = RightOf(dir);
        RoadSpanDef d;
        // Moves each end inwards by its node's mouth, where the junction's own asphalt stops.
        d.a = pa + dir * p.mouth[size_t(e.from)];
        d.b = pb - dir * p.mouth[size_t(e.to)];
        d.a.y = pa.y;  // the ends keep their nodes' heights, so junctions meet them flush
        d.b.y = pb.y;
        d.width = e.width;
        d.sidewalk = e.sidewalk;
        d.lanesForward = e.lanesForward;
        d.lanesBackward = e.lanesBackward;
        d.deck = e.structure != city::RoadStructure::Ground;
        // A ground road rising from 0 to 5 m counts as a ramp: it gets railings, and closeB but
        // not closeA, since only its high end is above 0.6 m.
        d.railings = d.deck || std::max(pa.y, pb.y) > 0.6f;
        d.closeA = !d.deck && pa.y > 0.6f;
        d.closeB = !d.deck && pb.y > 0.6f;
        AddRoadSpan(g, d);
        // Street furniture along the sidewalks, the same in every variant.
        const float len = glm::length(Vec3(d.b.x - d.a.x, 0.f, d.b.z - d.a.z));
        const float hw = e.width * 0.5f, sw = e.sidewalk;
        // Sidewalks under 1.5 m have no room for furniture. Trees, stops and benches need 2.8 m.
        if (sw < 1.5f) break;
        const auto& pickups = p.pickupsOnEdge[size_t(it.index)];
        // Keeps 4 m around each pickup on this road, measured in plan, so nothing stands where
        // passengers wait.
        auto clear = [&](const Vec3& v) {
          for (const Vec3& q : pickups)
            if (glm::length(XZ(v) - XZ(q)) < 4.f) return false;
          return true;
        };
        // A point s metres from the start and lateral metres to the right, negative for left. Its
        // height follows the road's slope plus the kerb, and the tiny minimum length guards the
        // division.
        auto at = [&](float s, float lateral) {
          Vec3 v = d.a + dir * s + r * lateral;
          v.y = math::Lerp(d.a.y, d.b.y, s / std::max(len, 1e-3f)) + k;
          return v;
        };
        int slot = 0;
        // Lamps change sides every 30 m, each with a possible tree 15 m further on the opposite
        // side. On an 80 m span they stand at 12 m right and 42 m left, with tree spots at 27 m
        // left and 57 m right.
        for (float s = 12.f; s < len - 8.f; s += 30.f, ++slot) {
          const float side = slot % 2 ? -1.f : 1.f;
          const Vec3 lamp = at(s, side * (hw + 0.7f));
          if (clear(lamp)) AddStreetLamp(props, lamp, HeadingOf(r * -side));
          if (d.deck || sw < 2.8f || s + 15.f > len - 6.f) continue;
          const Vec3 tree = at(s + 15.f, -side * (hw + sw - 0.9f));
          // One value settles whether a tree stands, its kind and its size. Below 0.6 it is
          // planted: 0.3 gives a Round tree at scale 0.97, 0.5 a Tall one at 1.05, and 0.7 leaves
          // the spot empty.
          const float h = Hash01(uint32_t(it.index), uint32_t(slot));
          if (h < 0.6f && clear(tree))
            AddTree(props, tree, h < 0.45f ? TreeKind::Round : TreeKind::Tall, 0.85f + 0.4f * h);
        }
        if (d.deck || sw < 2.8f) break;
        if (e.kind != city::RoadKind::Street && len > 60.f) {
          // Just past the middle, near the outer edge of the right-hand sidewalk and turned
          // towards the road.
          const Vec3 stop = at(len * 0.55f, hw + sw - 1.1f);
          if (clear(stop)) AddBusStop(props, stop, HeadingOf(r * -1.f));
        } else if (Hash01(uint32_t(it.index), 99u) < 0.35f && len > 40.f) {
          // Roads that got no bus stop may have a bench with a bin beside it on the left-hand
          // sidewalk, for about a third of those over 40 m.
          const Vec3 bench = at(len * 0.3f, -(hw + sw - 0.7f));
          if (clear(bench)) {
            AddBench(props, bench, HeadingOf(r));
            AddBin(props, bench + dir * 1.6f);
          }
        }
        if (e.lanesBackward == 0 && len > 20.f)
          AddSign(props, at(4.f, hw + 0.6f), HeadingOf(dir * -1.f), SignKind::OneWay);
        break;
      }
      case ItemKind::Plate: {
        const auto& pl = p.plates[size_t(it.index)];
        AddPlate(g, pl.outline, k, pl.surface, pl.color);
        break;
      }
      case ItemKind::Building: {
        const auto& src = l.blocks[size_t(it.index)].buildings[size_t(it.sub)];
        BuildingDef d;
        d.footprint = src.footprint;
        d.height = src.height;
        d.style = FacadeOf(src.style, d.chimney);
        // Built from the block and building numbers, so a building looks the same on each run as
        // long as the layout keeps its order.
        d.seed = Mix(uint32_t(it.index), uint32_t(it.sub));
        AddBuilding(g, d);
        break;
      }
      case ItemKind::Area: {
        const auto& a = l.areas[size_t(it.index)];
        const bool park = a.kind == city::AreaKind::Park;
        Vec2 lo(1e9f), hi(-1e9f);
        for (const Vec2& v : a.outline) {
          lo = glm::min(lo, v);
          hi = glm::max(hi, v);
        }
        const Vec2 c2 = (lo + hi) * 0.5f;
        const Vec3 c(c2.x, k, c2.y);
        if (park) {
          // Two paths across, benches beside them.
          MeshWriter pave = g[CitySurface::Pavement];
          // 2 cm above the lawn, so the two flat surfaces do not flicker through each other.
          const float y = k + 0.02f;
          pave.Quad({lo.x, y, c.z - 1.5f}, {hi.x, y, c.z - 1.5f}, {hi.x, y, c.z + 1.5f},
                    {lo.x, y, c.z + 1.5f}, 0xD8D0C0FFu);
          pave.Quad({c.x - 1.5f, y, lo.y}, {c.x + 1.5f, y, lo.y}, {c.x + 1.5f, y, hi.y},
                    {c.x - 1.5f, y, hi.y}, 0xD8D0C0FFu);
          // Benches stand 30% of the park's size either side of the centre, 2.6 m from a path's
          // middle line and so 1.1 m from its edge.
          for (float s : {-0.3f, 0.3f}) {
            AddBench(props, Vec3(c.x + (hi.x - lo.x) * s, k, c.z + 2.6f), 180.f);
            AddBench(props, Vec3(c.x - 2.6f, k, c.z + (hi.y - lo.y) * s), 90.f);
          }
        } else if (hi.x - lo.x > 24.f && hi.y - lo.y > 24.f) {
          AddFountain(props, c);
          for (int i = 0; i < 4; ++i) {
            // Four benches on the diagonals, at 45, 135, 225 and 315 degrees, 8 m from the
            // fountain. Plazas of 24 m or less in either direction get neither.
            const float hd = 45.f + 90.f * float(i);
            AddBench(props, c + Yawed({0.f, 0.f, 8.f}, hd), hd);
          }
        }
        break;
      }
      case ItemKind::AreaTree: {
        const auto& a = l.areas[size_t(it.index)];
        const Vec2 t = a.trees[size_t(it.sub)];
        Vec2 lo(1e9f), hi(-1e9f);
        for (const Vec2& v : a.outline) {
          lo = glm::min(lo, v);
          hi = glm::max(hi, v);
        }
        const Vec2 c = (lo + hi) * 0.5f;
        // Keep the park's paths and the plaza's fountain clear.
        if (std::fabs(t.x - c.x) < 3.f || std::fabs(t.y - c.y) < 3.f) break;
        // Half the trees come out Round, three in ten Conifer and the rest Tall. The size is drawn
        // from the tree's number alone, between 0.8 and 1.3, so it does not depend on the area.
        const float h = Hash01(uint32_t(it.index) + 1000u, uint32_t(it.sub));
        const TreeKind kind = h < 0.5f ? TreeKind::Round : h < 0.8f ? TreeKind::Conifer : TreeKind::Tall;
        AddTree(props, {t.x, k, t.y}, kind, 0.8f + 0.5f * Hash01(uint32_t(it.sub), 7u));
        break;
      }
      case ItemKind::Water: {
        const auto& t = p.water[size_t(it.index)];
        AddWater(g, {t.a, t.b, t.c}, t.level);
        break;
      }
      case ItemKind::Quay: {
        const auto& q = p.quays[size_t(it.index)];
        AddQuay(g, q.a, q.b, q.level);
        break;
      }
      case ItemKind::Terrain: {
        const auto& t = p.terrain[size_t(it.index)];
        AddGroundQuad(g, t.first, t.second);
        break;
      }
      case ItemKind::Rail: {
        const auto& r = p.rail[size_t(it.index)];
        AddRailDeck(g, r.a, r.b, r.width);
        break;
      }
      case ItemKind::Pillar: {
        const auto& q = p.pillars[size_t(it.index)];
        AddPillar(g, q.top, q.heading, q.across);
        break;
      }
      case ItemKind::Pickup: {
        const auto& pk = l.pickups[size_t(it.index)];
        const Vec3 face = Yawed({0.f, 0.f, 1.f}, pk.facing);
        AddSign(props, pk.position - face * 0.9f, pk.facing, SignKind::Taxi);
        if (pk.edge >= 0 && size_t(pk.edge) < l.edges.size()) {
          // The stand on the road beside it, against the kerb.
          const auto& e = l.edges[size_t(pk.edge)];
          // Steps from the pickup over half the sidewalk, at most 1.2 m, and 1.3 m more onto the
          // road, then down by a kerb. A 3 m sidewalk gives 1.2 + 1.3 = 2.5 m, a 2 m one 2.3 m.
          const Vec3 bay(pk.position.x + face.x * (std::min(1.2f, e.sidewalk * 0.5f) + 1.3f),
                         pk.position.y - k,
                         pk.position.z + face.z * (std::min(1.2f, e.sidewalk * 0.5f) + 1.3f));
          AddTaxiBay(g, bay, RightOf(face), 7.f, 2.4f);
        }
        break;
      }
    }
  }

  // Lamp heads and signal lenses stay in sight from afar; what stops a car is kept whole.
  MeshWriter(g.meshes[size_t(CitySurface::Glow)]).Append(props.meshes[size_t(CitySurface::Glow)], Mat4(1.f));
  // Emptied because its triangles now belong to g; they would be drawn twice otherwise.
  props.meshes[size_t(CitySurface::Glow)] = Mesh();
  for (const Vec3& v : props.solid.vertices) g.solid.vertices.push_back(v);
  // The number of vertices g had before the append: 120 now less 20 added gives 100, and the
  // copied indices shift by that to reach their own vertices.
  const uint32_t base = uint32_t(g.solid.vertices.size() - props.solid.vertices.size());
  for (uint32_t i : props.solid.indices) g.solid.indices.push_back(base + i);
  g.lamps.insert(g.lamps.end(), props.lamps.begin(), props.lamps.end());
  // A chunk with nothing to draw or collide with makes no object, though it still uses up its
  // step.
  if (g.triangleCount() == 0 && props.triangleCount() == 0 && g.ground.empty() && g.solid.empty()) return;
  SceneObject* root = root_.Get();
  // If the city root has been destroyed while loading, the remaining chunks are dropped quietly.
  if (!root) return;
  // Undoes ChunkOf: chunk 20 with nx 6 is column 2, row 3.
  const int cx = chunk % p.nx, cz = chunk / p.nx;
  SceneObject* obj = root->CreateChild("Chunk " + std::to_string(cx) + "," + std::to_string(cz));
  // Makes one child with a renderer per surface in use. The meshes are moved out of geo, so any
  // question about its triangles has to be asked beforehand. With around given, it also gathers
  // the box that encloses them.
  auto parts = [&](CityGeometry& geo, SceneObject* parent, Bounds* around) {
    for (int i = 0; i < kCitySurfaceCount; ++i) {
      Mesh& src = geo.meshes[size_t(i)];
      if (src.indices.empty()) continue;
      auto mesh = std::make_shared<Mesh>(std::move(src));
      // Skips the six characters of "Chunk ", leaving the grid position, as in "2,3".
      mesh->name = std::string(CitySurfaceName(CitySurface(i))) + " " + obj->name.substr(6);
      mesh->gpuOnly = true;  // colliders keep their own triangles
      mesh->MarkDirty();
      RequestUpload(mesh);  // unseen chunks free their CPU copy during the load too
      p.triangles += mesh->triangleCount();
      p.bySurface[size_t(i)] += mesh->triangleCount();
      if (around) {
        // A box of zero size stands for nothing gathered yet. The first mesh replaces it, so the
        // box does not stretch to wherever an empty one sits.
        if (around->size() == Vec3(0.f)) *around = mesh->bounds();
        around->Encapsulate(mesh->bounds().min);
        around->Encapsulate(mesh->bounds().max);
      }
      SceneObject* part = parent->CreateChild(CitySurfaceName(CitySurface(i)));
      auto* r = part->AddBehaviour<MeshRenderer>();
      r->mesh = mesh;
      r->material = p.materials[size_t(i)];
    }
  };
  parts(g, obj, nullptr);
  TrafficLamps* lamps = p.signals.Get();
  if (lamps && !signalMesh.indices.empty()) {
    TrafficLamps::Chunk ch;
    ch.mesh = std::make_shared<Mesh>(std::move(signalMesh));
    ch.mesh->name = "Signals " + obj->name.substr(6);
    ch.mesh->MarkDirty();  // kept on the CPU: its colours change with the signals
    SceneObject* part = obj->CreateChild("Signals");
    auto* r = part->AddBehaviour<MeshRenderer>();
    r->material = lamps->material;
    r->mesh = ch.mesh;
    ch.renderer = r;
    for (TrafficLamps::Junction& j : signalled) {
      // The place this chunk is about to take in the list, so it must be read before the push_back
      // below the loop.
      j.chunk = lamps->chunks.size();
      lamps->junctions.push_back(std::move(j));
    }
    lamps->chunks.push_back(std::move(ch));
  }
  if (props.triangleCount() > 0) {
    SceneObject* detail = obj->CreateChild("Detail");
    Bounds around;
    parts(props, detail, &around);
    // Comes after parts, which fills the box the look is given for this group.
    if (CityLook* look = p.look.Get()) look->AddDetail(detail, around);
  }
  // Ground and solid triangles go into separate collider objects, taken from their own lists and
  // not from the drawn meshes.
  if (!g.ground.empty()) {
    auto* c = obj->CreateChild("Ground")->AddBehaviour<MeshCollider>();
    c->SetMesh(std::move(g.ground.vertices), std::move(g.ground.indices));
  }
  if (!g.solid.empty()) {
    auto* c = obj->CreateChild("Solid")->AddBehaviour<MeshCollider>();
    c->SetMesh(std::move(g.solid.vertices), std::move(g.solid.indices));
  }
  // By now g.lamps also holds the positions from the street furniture. The lights hang under the
  // shared lamp root, not under this chunk.
  if (def_.lampLights && !g.lamps.empty()) {
    SceneObject* lampsRoot = p.lamps.Get();
    CityLook* look = p.look.Get();
    const CityVariant& v = CityVariantOf(def_.variant);
    for (const Vec3& at : g.lamps) {
      if (!lampsRoot || !look) break;
      SceneObject* o = lampsRoot->CreateChild("Lamp");
      o->SetPosition(at);
      auto* light = o->AddBehaviour<Light>();
      light->type = LightType::Point;
      light->color = {1.f, 0.82f, 0.55f};
      light->range = 16.f;
      light->intensity = v.lampIntensity;
      light->SetEnabled(false);  // the look lights the nearest few
      look->lamps.emplace_back(light);
    }
  }
}

// Loads the layout on the first call and hands out the same one afterwards. A failed load is not
// remembered, so the next call tries again. There is no lock, so calls belong on one thread.
std::shared_ptr<const CityLayout> SharedCityLayout() {
  static std::shared_ptr<const CityLayout> layout;
  if (!layout) layout = city::LoadCityLayout();
  return layout;
}

void BuildCity(SceneBuild& build, CitySceneType variant) {
  // The layout is read in the first step and the set-up runs in the next, so the two do not
  // share a frame; the chunks follow, a step each, after the steps queued behind the city.
  SceneBuild* b = &build;
  // The queued steps hold a plain pointer to build, which must outlive them. The job is shared by
  // the steps and lives as long as one of them does.
  build.Step([b, variant](Scene&) {
    auto layout = SharedCityLayout();
    if (!layout) {
      Log::Error("City: no layout to build from; the city scene stays empty");
      return;
    }
    CityBuildDef def;
    def.variant = variant;
    auto job = std::make_shared<CityBuildJob>(layout, def);
    // Setup runs here, and the chunk steps are queued only afterwards.
    b->StepNext([b, job](Scene& scene) {
      job->Step(scene);
      // Starts at 1 because Setup was step 0. Each queued call builds whichever chunk comes next,
      // so the steps need no chunk number.
      for (int i = 1; i < job->stepCount(); ++i) b->Step([job](Scene& s) { job->Step(s); });
    });
  });
}

// Builds the whole city before returning, for callers that can wait. A null layout falls back to
// the shared one; if that is missing too, the result is null and the scene is left as it was.
SceneObject* BuildCityNow(Scene& scene, const CityBuildDef& def,
                          std::shared_ptr<const CityLayout> layout) {
  if (!layout) layout = SharedCityLayout();
  if (!layout) {
    Log::Error("City: no layout to build from");
    return nullptr;
  }
  // Local to this call: the plan goes away on return, while the objects built stay in the scene.
  CityBuildJob job(layout, def);
  while (!job.Step(scene)) {
  }
  return job.root();
}

}  // namespace velmora::content
