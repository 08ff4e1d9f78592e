#pragma once
// The city's building blocks as geometry: road spans with lane markings, junctions with
// crossings, kerbs and sidewalks, buildings in several styles with windows (cells in the walls'
// uv that the shader paints), trees, lamps, benches, bus stops, traffic lights, signs, bridges
// and ramps. Each piece writes into the
// meshes of one chunk (one mesh per surface, so a chunk draws with one call per material)
// and adds what cars and feet touch to the chunk's collision triangles.
#include <array>
#include <cstdint>
#include <vector>

#include "content/city/MeshWriter.h"
#include "platform/object/Math.h"
#include "platform/object/Random.h"
#include "platform/render/Mesh.h"

namespace velmora::content {

/// One material each; the variants recolour surfaces, never the geometry.
enum class CitySurface : int {
  Asphalt,    // roads and their markings
  Pavement,   // sidewalks, kerbs, plazas
  Ground,     // grass, parks, verges
  Structure,  // walls, posts, concrete, water: vertex colours as they are; the walls' windows
              // are painted on by the shader (Material::windows), in the glass and glow colours
  Roof,       // roof tops (snow lies here)
  Foliage,    // tree crowns and hedges
  Glass,      // shopfront glazing and roof lights
  Glow,       // shopfronts and lamps lit at night (glass by day)
  Count
};
constexpr int kCitySurfaceCount = int(CitySurface::Count);
const char* CitySurfaceName(CitySurface s);

/// Road dimensions shared by the pieces and by anything placing objects at the kerb.
struct RoadMetrics {
  static constexpr float kKerbHeight = 0.15f;
  static constexpr float kKerbWidth = 0.3f;
  static constexpr float kEdgeLineInset = 0.4f;  // solid edge line this far inside the kerb
  static constexpr float kMarkingLift = 0.02f;   // paint above the asphalt, clear of z-fighting
  static constexpr float kGroundY = -0.3f;       // open ground, a step below the road
};

/// The geometry of one chunk while it is written.
struct CityGeometry {
  std::array<Mesh, kCitySurfaceCount> meshes;
  CollisionSoup ground;  // drivable and walkable tops: roads, bridges, sidewalks
  CollisionSoup solid;   // walls, kerb faces, posts, railings
  std::vector<Vec3> lamps;  // where the street lamps' light sits
  MeshWriter operator[](CitySurface s) { return MeshWriter(meshes[size_t(s)]); }
  size_t triangleCount() const;
};

/// A straight stretch of road between two junctions, already trimmed to the junction mouths.
struct RoadSpanDef {
  Vec3 a{0.f}, b{0.f};  // centreline ends (y: surface height)
  float width = 10.f;     // kerb to kerb
  float sidewalk = 3.f;   // each side, kerb included; 0: none
  int lanesForward = 1;   // lanes driving a -> b, on the right
  int lanesBackward = 1;  // lanes driving b -> a; 0: one-way
  bool deck = false;      // a bridge or viaduct deck on pillars
  bool railings = false;  // parapets along the outer edges (decks, raised ramps)
  bool closeA = false, closeB = false;  // an end wall under a raised end (an embankment's abutment)
};
void AddRoadSpan(CityGeometry& g, const RoadSpanDef& d);

/// One arm of a junction: the direction a road leaves it and that road's cross-section.
struct JunctionArm {
  Vec3 direction{0.f, 0.f, 1.f};  // unit, on the ground
  float width = 10.f, sidewalk = 3.f;
  int lanesOut = 1, lanesIn = 1;
  bool crossing = true;  // zebra crossing and stop line across this arm's mouth
};
/// How far from a junction's centre its road spans start.
float JunctionMouth(const std::vector<JunctionArm>& arms);
/// The asphalt where roads meet, the corner sidewalks between neighbouring arms, crossings and
/// stop lines; the spans start at JunctionMouth(arms).
void AddJunction(CityGeometry& g, const Vec3& center, const std::vector<JunctionArm>& arms);

/// A yellow taxi bay painted on the asphalt: centre on the road, along dir.
void AddTaxiBay(CityGeometry& g, const Vec3& center, const Vec3& dir, float length, float width);

/// A flat convex plate standing on the ground: parks (grass), plazas (pavement), lots.
void AddPlate(CityGeometry& g, const std::vector<Vec2>& outline, float top, CitySurface surface,
              uint32_t color);

enum class FacadeStyle : int {
  Tower,       // glass curtain wall with floor bands
  Office,      // concrete grid of windows
  Apartment,   // plaster or brick with balconies
  Shop,        // shopfront and awning under flats
  Industrial,  // corrugated shed, high windows, roller door
  House,       // small pitched-roof house
  Count
};
struct BuildingDef {
  std::vector<Vec2> footprint;  // convex (x, z), either winding
  float height = 12.f;
  FacadeStyle style = FacadeStyle::Office;
  bool chimney = false;  // a factory stack on the roof
  uint32_t seed = 1;
};
void AddBuilding(CityGeometry& g, const BuildingDef& d);

enum class TreeKind : int { Round, Conifer, Tall };
void AddTree(CityGeometry& g, const Vec3& base, TreeKind kind, float scale = 1.f);
/// heading: the way the arm reaches out over the road.
void AddStreetLamp(CityGeometry& g, const Vec3& base, float heading);
void AddBench(CityGeometry& g, const Vec3& base, float heading);
void AddBusStop(CityGeometry& g, const Vec3& base, float heading);
/// heading: the way the lights face (towards the traffic they stop).
void AddTrafficLight(CityGeometry& g, const Vec3& base, float heading);
/// One of the three lenses of a traffic light placed by AddTrafficLight (0 red, 1 amber,
/// 2 green, top to bottom), in the given colour: the lights draw them apart, lit or dark.
void AddSignalLens(MeshWriter w, const Vec3& base, float heading, int lens, uint32_t color);
enum class SignKind : int { Stop, OneWay, Parking, StreetName, Taxi };
void AddSign(CityGeometry& g, const Vec3& base, float heading, SignKind kind);
void AddBin(CityGeometry& g, const Vec3& base);
/// Water at level over a convex piece (x, z), either winding.
void AddWater(CityGeometry& g, const std::vector<Vec2>& outline, float level);
/// A rail viaduct from a to b (y: rail height): deck, ballast, two tracks and parapets.
/// Pillars are placed by the caller (AddPillar), clear of the roads below.
void AddRailDeck(CityGeometry& g, const Vec3& a, const Vec3& b, float width);
/// A concrete pillar from the ground up to top, across the direction of the deck it carries.
void AddPillar(CityGeometry& g, const Vec3& top, float heading, float across);
/// A quay promenade along a water edge a->b (water on its left): stone edge and wall down.
void AddQuay(CityGeometry& g, const Vec2& a, const Vec2& b, float level);
/// Open ground (grass) over a rectangle at RoadMetrics::kGroundY.
void AddGroundQuad(CityGeometry& g, const Vec2& min, const Vec2& max);
/// A fountain: basin, water and a spout (plazas).
void AddFountain(CityGeometry& g, const Vec3& base);

}  // namespace velmora::content
