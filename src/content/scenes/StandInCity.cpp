/*
 * Builds a simple city out of scaled boxes: ground, a grid of crossing streets, walls round the
 * edge and blocks of buildings, coloured by the scene's variant. BuildStandInCity only queues
 * steps: the first sets sky, fog, sun and materials and creates the City root, and the later ones
 * each add a row of blocks beneath it. The steps share one Kit, so the first has to run before the
 * rows. The spawn points are worked out apart from this, from the same road width.
 */
#include "content/scenes/StandInCity.h"

#include <memory>

#include "platform/object/Random.h"
#include "platform/physics/Collider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"

namespace velmora::content {
namespace {

// The values that differ between variants. Besides the colours, night also picks the fog distances
// and makes the windows glow.
struct Palette {
  Vec3 skyTop, skyHorizon, ambientSky, ambientGround, sunColour, sunEuler;
  float sunIntensity;
  uint32_t ground, asphalt, sidewalk, roof;
  bool night;
};

// The values follow the order of Palette's fields, so a field added or moved there has to be
// matched in each case here. Day shares its case with default, so a type without a case of its own
// gets daylight.
Palette PaletteOf(CitySceneType type) {
  switch (type) {
    case CitySceneType::Night:
      return {{0.02f, 0.03f, 0.09f}, {0.10f, 0.12f, 0.22f}, {0.12f, 0.14f, 0.24f}, {0.06f, 0.06f, 0.08f},
              {0.55f, 0.6f, 0.85f}, {40.f, 150.f, 0.f}, 0.35f,
              0x1F2B22FFu, 0x24262BFFu, 0x4A4C52FFu, 0x3A3F4AFFu, true};
    case CitySceneType::Autumn:
      return {{0.45f, 0.52f, 0.66f}, {0.93f, 0.78f, 0.58f}, {0.5f, 0.45f, 0.4f}, {0.32f, 0.24f, 0.16f},
              {1.f, 0.82f, 0.6f}, {30.f, 220.f, 0.f}, 1.f,
              0x8A6A2EFFu, 0x3B3C40FFu, 0x9C948AFFu, 0x7A3F2AFFu, false};
    case CitySceneType::Snow:
      return {{0.58f, 0.66f, 0.76f}, {0.88f, 0.9f, 0.94f}, {0.62f, 0.66f, 0.72f}, {0.55f, 0.56f, 0.6f},
              {0.95f, 0.96f, 1.f}, {35.f, 200.f, 0.f}, 0.85f,
              0xE8EDF2FFu, 0x55585EFFu, 0xC9CED6FFu, 0xF4F6F9FFu, false};
    case CitySceneType::Day:
    default:
      return {{0.32f, 0.55f, 0.86f}, {0.74f, 0.85f, 0.95f}, {0.45f, 0.5f, 0.58f}, {0.3f, 0.27f, 0.24f},
              {1.f, 0.96f, 0.88f}, {50.f, 210.f, 0.f}, 1.15f,
              0x5E8C45FFu, 0x3A3C41FFu, 0xA9A49BFFu, 0x5B6270FFu, false};
  }
}

// Filled by the first build step and read by the row steps. facades needs at least one entry
// before BuildBlock runs, as that draws an index into it.
struct Kit {
  MaterialRef ground, asphalt, sidewalk, roof, marking, windowMat;
  std::vector<MaterialRef> facades;
  MeshRef box = primitives::Box(Vec3(1.f));
};

// pos is the centre of the box in the parent's space and size its full extent, because a unit cube
// is scaled by it. A slab standing on y = 0 therefore needs half its height as y. Only a solid
// slab gets a collider.
SceneObject* Slab(SceneObject* parent, const char* name, const MaterialRef& mat, const Vec3& pos,
                  const Vec3& size, bool solid) {
  SceneObject* o = parent->CreateChild(name);
  o->SetLocalPosition(pos);
  o->SetLocalScale(size);
  auto* r = o->AddBehaviour<MeshRenderer>();
  r->mesh = primitives::Box(Vec3(1.f));
  r->material = mat;
  if (solid) o->AddBehaviour<BoxCollider>();
  return o;
}

// One block between four streets: a kerb, a pavement and a few buildings.
void BuildBlock(SceneObject* city, const Kit& kit, float x0, float z0, float x1, float z1,
                RandomStream& rng) {
  const float inset = kStandInRoadWidth * 0.5f;
  const Vec3 c((x0 + x1) * 0.5f, 0.f, (z0 + z1) * 0.5f);
  // Half a road comes off each side because streets are given by their centre lines: between -120
  // and -60 the pavement is 60 - 12 = 48 wide.
  const float w = (x1 - x0) - 2.f * inset, d = (z1 - z0) - 2.f * inset;
  Slab(city, "Sidewalk", kit.sidewalk, {c.x, 0.1f, c.z}, {w, 0.2f, d}, true);
  const float lot = 4.f;  // pavement kept free around the block
  const int across = 2;
  for (int i = 0; i < across; ++i) {
    for (int j = 0; j < across; ++j) {
      // Half the width inside the free strip, less a gap of 3 between neighbours: for w = 48 that
      // is (48 - 8) / 2 - 3 = 17.
      const float bw = (w - 2.f * lot) / float(across) - 3.f;
      const float bd = (d - 2.f * lot) / float(across) - 3.f;
      // Each building draws its height and then its facade from the row's stream, so an extra draw
      // or a changed order alters the buildings after it.
      const float h = rng.Range(8.f, 28.f);
      // The centre of cell i: for w = 48 the cells are 20 wide, so the two centres lie 10 either
      // side of the block's centre.
      const float bx = c.x - (w - 2.f * lot) * 0.5f + (float(i) + 0.5f) * (w - 2.f * lot) / float(across);
      const float bz = c.z - (d - 2.f * lot) * 0.5f + (float(j) + 0.5f) * (d - 2.f * lot) / float(across);
      const MaterialRef& facade = kit.facades[size_t(rng.Range(0, int(kit.facades.size())))];
      SceneObject* b = Slab(city, "Building", facade, {bx, h * 0.5f, bz}, {bw, h, bd}, true);
      (void)b;
      Slab(city, "Roof", kit.roof, {bx, h + 0.25f, bz}, {bw + 0.6f, 0.5f, bd + 0.6f}, false);
      // Window bands on the two long faces.
      for (float y = 3.f; y < h - 1.5f; y += 3.2f) {
        // The band's back touches the wall and its front stands 0.1 clear of it. A building 8 high
        // gets bands at 3 and 6.2; 9.4 is past its limit of 6.5.
        Slab(city, "Windows", kit.windowMat, {bx, y, bz - bd * 0.5f - 0.05f}, {bw * 0.8f, 1.2f, 0.1f}, false);
        Slab(city, "Windows", kit.windowMat, {bx, y, bz + bd * 0.5f + 0.05f}, {bw * 0.8f, 1.2f, 0.1f}, false);
      }
    }
  }
}

}  // namespace

// Six points, two for each of three streets. A quarter of the road width, 3, is the middle of the
// right-hand lane: right of heading 0 is +x, right of heading 90 is -z, hence the opposite signs.
// -90 lies midway between the crossings at -120 and -60.
std::vector<StandInSpawn> StandInSpawnPoints() {
  std::vector<StandInSpawn> out;
  const float lane = kStandInRoadWidth * 0.25f;
  for (float s : {-60.f, 0.f, 60.f}) {
    out.push_back({{s + lane, 0.05f, -90.f}, 0.f});     // northbound on a street along z
    out.push_back({{-90.f, 0.05f, s - lane}, 90.f});    // eastbound on a street along x
  }
  return out;
}

void BuildStandInCity(SceneBuild& build, CitySceneType type) {
  // The steps run after this function may have returned, so each holds the kit by shared pointer,
  // and it lives until the last of them is gone.
  auto kit = std::make_shared<Kit>();
  const Palette pal = PaletteOf(type);
  build.Step([kit, pal](Scene& scene) {
    auto& rs = scene.Extension<RenderSettings>();
    rs.skyTop = pal.skyTop;
    rs.skyHorizon = pal.skyHorizon;
    rs.ambientSky = pal.ambientSky;
    rs.ambientGround = pal.ambientGround;
    // Fog in the horizon's colour lets distant streets fade into the sky without a visible edge.
    rs.fogColor = pal.skyHorizon;
    rs.fogStart = pal.night ? 40.f : 90.f;
    rs.fogEnd = pal.night ? 260.f : 420.f;
    SceneObject* sun = scene.CreateObject("Sun");
    sun->SetEulerAngles(pal.sunEuler);
    auto* light = sun->AddBehaviour<Light>();
    light->color = pal.sunColour;
    light->intensity = pal.sunIntensity;
    kit->ground = Material::Create("CityGround", Rgba(pal.ground));
    kit->asphalt = Material::Create("CityAsphalt", Rgba(pal.asphalt));
    kit->sidewalk = Material::Create("CitySidewalk", Rgba(pal.sidewalk));
    kit->roof = Material::Create("CityRoof", Rgba(pal.roof));
    kit->marking = Material::Create("CityMarking", Rgba(0xEDEAE0FFu));
    kit->windowMat = Material::Create("CityWindows", Rgba(pal.night ? 0xFFD98AFFu : 0x2C3A4DFFu));
    if (pal.night) kit->windowMat->emissive = Vec3(1.f, 0.8f, 0.45f);
    for (uint32_t c : {0xC9B79CFFu, 0xB5654AFFu, 0x8E9AA6FFu, 0xD8D2C4FFu, 0x6F7F6AFFu})
      kit->facades.push_back(Material::Create("CityFacade", Rgba(c)));

    SceneObject* city = scene.CreateObject("City");
    // One thick ground box under everything: wheel rays never slip through a thin slab.
    SceneObject* ground = city->CreateChild("Ground");
    // Centred at -1 and 2 thick, the box has its top exactly at y = 0. The grass and roads have no
    // collider, so this is the surface that carries a car on them.
    ground->SetLocalPosition({0.f, -1.f, 0.f});
    ground->AddBehaviour<BoxCollider>()->SetSize({400.f, 2.f, 400.f});
    Slab(city, "Grass", kit->ground, {0.f, -0.12f, 0.f}, {400.f, 0.2f, 400.f}, false);
    for (float s : kStandInStreets) {
      Slab(city, "Road", kit->asphalt, {s, -0.01f, 0.f}, {kStandInRoadWidth, 0.04f, 260.f}, false);
      // Raised 0.005 above the road that crosses it, so the two surfaces don't flicker where they
      // overlap.
      Slab(city, "Road", kit->asphalt, {0.f, -0.005f, s}, {260.f, 0.04f, kStandInRoadWidth}, false);
      for (float t = -125.f; t < 125.f; t += 8.f) {
        Slab(city, "Dash", kit->marking, {s, 0.02f, t}, {0.18f, 0.02f, 3.f}, false);
        Slab(city, "Dash", kit->marking, {t, 0.02f, s}, {3.f, 0.02f, 0.18f}, false);
      }
    }
    // Walls round the map so nobody drives off the world.
    for (float s : {-1.f, 1.f}) {
      SceneObject* w1 = city->CreateChild("Fence");
      // The walls have a collider but no mesh, so they can't be seen. At 272 long and 135 out they
      // reach 136 each way and close the corners.
      w1->SetLocalPosition({s * 135.f, 2.f, 0.f});
      w1->AddBehaviour<BoxCollider>()->SetSize({1.f, 4.f, 272.f});
      SceneObject* w2 = city->CreateChild("Fence");
      w2->SetLocalPosition({0.f, 2.f, s * 135.f});
      w2->AddBehaviour<BoxCollider>()->SetSize({272.f, 4.f, 1.f});
    }
  });
  // The blocks, one row of them per step, so a load never stalls a frame.
  for (int row = 0; row + 1 < int(std::size(kStandInStreets)); ++row) {
    build.Step([kit, row, type](Scene& scene) {
      SceneObject* city = nullptr;
      for (auto& root : scene.roots())
        if (root->name == "City") city = root.get();
      // The root is found by the name given in the first step; without it the row adds nothing.
      if (!city) return;
      // The seed depends only on the row and the variant, so a scene gets the same buildings on
      // every load, and a change in one row leaves the others as they were.
      RandomStream rng(uint32_t(0xC17Au + uint32_t(row) * 977u + uint32_t(type)));
      for (int col = 0; col + 1 < int(std::size(kStandInStreets)); ++col)
        BuildBlock(city, *kit, kStandInStreets[col], kStandInStreets[row], kStandInStreets[col + 1],
                   kStandInStreets[row + 1], rng);
    });
  }
}

}  // namespace velmora::content
