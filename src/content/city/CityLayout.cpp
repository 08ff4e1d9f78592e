/*
 * Turns a JSON document into a CityLayout, or into a list of the problems found in it, and answers
 * geometric questions about the result. ParseCityLayout drives a Reader, whose typed reads append
 * to one shared error list instead of throwing, so one pass can report many mistakes. Section
 * order matters: nodes come before edges, edges before whatever names an edge, and courses before
 * markers, because each count bounds later references. Ids are then compared with indexes, and a
 * layout comes back only if no error was added. LoadCityLayout fetches the document and logs the
 * errors. The queries at CityLayout treat node and edge numbers as plain vector indexes, which
 * those checks make possible.
 */
#include "content/city/CityLayout.h"

#include <cmath>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/json/SafeJson.h"
#include "platform/object/Log.h"
#include "platform/scene/Resources.h"

namespace velmora::city {

using nlohmann::json;

namespace {

// Bounds on what a layout may hold, so a broken or hostile file cannot make the game
// allocate without limit. Nesting depth and file size are capped where the file is read.
constexpr int kMaxItems = 8192;
// Caps the corners of one outline or footprint, and also the number of buildings in one block.
constexpr size_t kMaxPolygon = 256;
// Caps the points of a rail, course or loop, and also the trees of one area.
constexpr size_t kMaxChain = 4096;
// Applies to each axis with either sign, height included, so a coordinate lies in -20000..20000.
constexpr float kMaxCoord = 20000.f;

// One row of a table used in both directions: Reader::Enum searches it by name, NameOf by value.
template <class E>
struct EnumName {
  E value;
  const char* name;
};

// A new enumerator needs a row in its table here; without one the parser refuses its name and
// ToString returns "?".
constexpr EnumName<RoadKind> kRoadKinds[] = {
    {RoadKind::Street, "street"}, {RoadKind::Avenue, "avenue"}, {RoadKind::Ring, "ring"}};
constexpr EnumName<RoadStructure> kStructures[] = {{RoadStructure::Ground, "ground"},
                                                   {RoadStructure::Bridge, "bridge"},
                                                   {RoadStructure::Elevated, "elevated"}};
constexpr EnumName<BuildingStyle> kStyles[] = {
    {BuildingStyle::Tower, "tower"},         {BuildingStyle::Office, "office"},
    {BuildingStyle::Shop, "shop"},           {BuildingStyle::Apartment, "apartment"},
    {BuildingStyle::House, "house"},         {BuildingStyle::Warehouse, "warehouse"},
    {BuildingStyle::Factory, "factory"}};
constexpr EnumName<AreaKind> kAreaKinds[] = {{AreaKind::Park, "park"}, {AreaKind::Plaza, "plaza"}};

// Linear search that falls back to "?" rather than null, so the result can go straight into a
// message. The pointer refers to a string literal and needs no freeing.
template <class E, size_t N>
const char* NameOf(const EnumName<E> (&table)[N], E v) {
  for (const auto& e : table)
    if (e.value == v) return e.name;
  return "?";
}

/// Typed reads that name the file and key of every problem.
class Reader {
 public:
  // Copies the source name but keeps a reference to the error list, so the caller's vector must
  // outlive the Reader.
  Reader(const std::string& source, std::vector<std::string>& errors)
      : source_(source), errors_(errors) {}

  // Records the problem and returns; nothing unwinds, so the caller decides whether to skip the
  // value, the entry or the whole document. A message reads like "city.json: edges[3].width:
  // missing".
  void Fail(const std::string& key, const std::string& what) {
    errors_.push_back(source_ + ": " + key + ": " + what);
  }
  size_t ErrorCount() const { return errors_.size(); }

  // An empty parent stands for the root, which gives "nodes" rather than ".nodes". Combined with
  // Index, nested paths grow into forms such as "blocks[2].buildings[0].height".
  static std::string Key(const std::string& parent, const char* key) {
    return parent.empty() ? std::string(key) : parent + "." + key;
  }
  static std::string Index(const std::string& parent, size_t i) {
    return parent + "[" + std::to_string(i) + "]";
  }

  /// The object at path, reporting keys it does not know.
  bool Object(const json& j, const std::string& path, std::initializer_list<const char*> known) {
    if (!j.is_object()) {
      Fail(path.empty() ? "(root)" : path, "expected an object");
      return false;
    }
    // An unknown key is an error, yet the result stays true so the known fields are still read and
    // checked. This is what exposes a misspelt optional key, which would otherwise just leave the
    // default in place.
    for (const auto& [k, v] : j.items()) {
      bool ok = false;
      for (const char* name : known) ok = ok || k == name;
      if (!ok) Fail(Key(path, k.c_str()), "unknown key");
    }
    return true;
  }

  // Returns a pointer into obj, valid only while the document lives. An absent optional key yields
  // nullptr without an error; a key holding JSON null counts as present and then fails the
  // caller's type check.
  const json* Field(const json& obj, const std::string& path, const char* key, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) {
      if (required) Fail(Key(path, key), "missing");
      return nullptr;
    }
    return &*it;
  }

  // On a missing or bad value out keeps what it held, so the defaults of the layout structs
  // survive for optional keys. The limits lo and hi are both allowed.
  void Int(const json& obj, const std::string& path, const char* key, int& out, int lo, int hi,
           bool required = true) {
    const json* v = Field(obj, path, key, required);
    if (!v) return;
    if (!v->is_number()) {
      Fail(Key(path, key), "expected an integer");
      return;
    }
    int64_t n = 0;
    if (!JsonAsInteger(*v, lo, hi, n)) {
      Fail(Key(path, key), "expected a whole number in " + std::to_string(lo) + ".." + std::to_string(hi));
      return;
    }
    out = static_cast<int>(n);
  }

  // Takes the value itself rather than its parent object, so Float can use it for fields and
  // Coords for array elements. The range is tested in double before narrowing to float.
  bool Number(const json& v, const std::string& key, float& out, float lo, float hi) {
    if (!v.is_number()) {
      Fail(key, "expected a number");
      return false;
    }
    double d = 0.0;
    if (!JsonAsNumber(v, lo, hi, d)) {
      Fail(key, "out of range " + Short(lo) + ".." + Short(hi));
      return false;
    }
    out = static_cast<float>(d);
    return true;
  }

  void Float(const json& obj, const std::string& path, const char* key, float& out, float lo,
             float hi, bool required = true) {
    if (const json* v = Field(obj, path, key, required)) Number(*v, Key(path, key), out, lo, hi);
  }

  void String(const json& obj, const std::string& path, const char* key, std::string& out,
              bool required = true) {
    const json* v = Field(obj, path, key, required);
    if (!v) return;
    // The type test must come first, because get_ref throws when the value is not a string.
    if (!v->is_string() || v->get_ref<const std::string&>().size() > 128) {
      Fail(Key(path, key), "expected a string of at most 128 characters");
      return;
    }
    out = v->get<std::string>();
  }

  template <class E, size_t N>
  void Enum(const json& obj, const std::string& path, const char* key, E& out,
            const EnumName<E> (&table)[N], bool required = true) {
    const json* v = Field(obj, path, key, required);
    if (!v) return;
    // A value that is not a string skips the search and ends in the same message as an unknown
    // name. Matching is exact, so "Street" does not match "street".
    if (v->is_string())
      for (const auto& e : table)
        if (v->get_ref<const std::string&>() == e.name) {
          out = e.value;
          return;
        }
    // Builds the list from the table, so the message follows any new row, for example "expected
    // one of street, avenue, ring".
    std::string names;
    for (const auto& e : table) names += std::string(names.empty() ? "" : ", ") + e.name;
    Fail(Key(path, key), "expected one of " + names);
  }

  /// A fixed-size array of coordinates: [x, z] or [x, y, z].
  bool Coords(const json& v, const std::string& key, float* out, size_t n) {
    if (!v.is_array() || v.size() != n) {
      Fail(key, "expected an array of " + std::to_string(n) + " numbers");
      return false;
    }
    bool ok = true;
    // Number stands before "&& ok" so that it runs for each element even after a failure; swapped,
    // the short circuit would hide later errors. For ["a", 1, "b"] both [0] and [2] are reported.
    for (size_t i = 0; i < n; ++i) ok = Number(v[i], Index(key, i), out[i], -kMaxCoord, kMaxCoord) && ok;
    return ok;
  }

  // Reads into a local array first, since Coords may have filled part of it when it fails; out
  // changes only when both numbers are good. The second component of the Vec2 holds world z.
  void Point2(const json& obj, const std::string& path, const char* key, Vec2& out) {
    float c[2];
    if (const json* v = Field(obj, path, key, true); v && Coords(*v, Key(path, key), c, 2))
      out = Vec2(c[0], c[1]);
  }
  void Point3(const json& obj, const std::string& path, const char* key, Vec3& out) {
    float c[3];
    if (const json* v = Field(obj, path, key, true); v && Coords(*v, Key(path, key), c, 3))
      out = Vec3(c[0], c[1], c[2]);
  }

  /// The array at key, checked for size; nullptr when absent (and not required) or wrong.
  const json* Array(const json& obj, const std::string& path, const char* key, size_t minSize,
                    size_t maxSize, bool required = true) {
    // When this yields nullptr, Field has already reported a missing required key, so callers just
    // return without adding an error of their own.
    const json* v = Field(obj, path, key, required);
    if (!v) return nullptr;
    if (!v->is_array()) {
      Fail(Key(path, key), "expected an array");
      return nullptr;
    }
    // Both limits are inclusive. The size is tested before any entry is read, so an oversized
    // array costs one message and no copying.
    if (v->size() < minSize || v->size() > maxSize) {
      Fail(Key(path, key), "expected " + std::to_string(minSize) + " to " +
                               std::to_string(maxSize) + " entries, found " +
                               std::to_string(v->size()));
      return nullptr;
    }
    return v;
  }

  // Appends to out and leaves out bad corners. Four corners with a bad third give three points,
  // but the recorded error makes ParseCityLayout reject the layout, so the shortened outline is
  // not returned.
  void Polygon(const json& obj, const std::string& path, const char* key, std::vector<Vec2>& out) {
    const json* a = Array(obj, path, key, 3, kMaxPolygon);
    if (!a) return;
    const std::string k = Key(path, key);
    for (size_t i = 0; i < a->size(); ++i) {
      float c[2];
      if (Coords((*a)[i], Index(k, i), c, 2)) out.emplace_back(c[0], c[1]);
    }
  }

  // The minimum is left to the caller: two points for rails and courses, three for loops. Bad
  // points are dropped and reported as in Polygon.
  void Chain(const json& obj, const std::string& path, const char* key, size_t minSize,
             std::vector<Vec3>& out) {
    const json* a = Array(obj, path, key, minSize, kMaxChain);
    if (!a) return;
    const std::string k = Key(path, key);
    for (size_t i = 0; i < a->size(); ++i) {
      float c[3];
      if (Coords((*a)[i], Index(k, i), c, 3)) out.emplace_back(c[0], c[1], c[2]);
    }
  }

  /// Reads every entry of an array of objects with fn(entry, entryPath).
  template <class Fn>
  void Each(const json& obj, const char* key, size_t minSize, Fn&& fn, bool required = true) {
    // Passes an empty parent path, so this works for arrays at the root only; nested arrays such
    // as buildings and trees are walked by hand.
    const json* a = Array(obj, "", key, minSize, kMaxItems, required);
    if (!a) return;
    for (size_t i = 0; i < a->size(); ++i) fn((*a)[i], Index(key, i));
  }

 private:
  // Stream formatting drops trailing zeros: a limit of 0.5 prints as "0.5", where std::to_string
  // would give "0.500000".
  static std::string Short(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }
  std::string source_;
  std::vector<std::string>& errors_;
};

/// Checks that each entry's id equals its index, so references are plain indexes.
template <class T>
void CheckIds(Reader& r, const std::vector<T>& items, const char* key) {
  // Catches gaps, duplicates and wrong order alike: ids 0, 2, 2 fail at index 1, where 1 was
  // expected. An entry skipped earlier because it was no object shifts those after it, so their
  // messages can be consequences of that first error.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].id != static_cast<int>(i))
      r.Fail(Reader::Index(key, i) + ".id", "expected " + std::to_string(i) + " (ids are indexes)");
}

}  // namespace

// Defers to the nav function with this road's own lanes and width, so layout code and nav code
// share one rule for lane positions.
float RoadEdge::LaneOffset(bool forward, int lane) const {
  return nav::LaneOffset(lanesForward, lanesBackward, width, forward, lane);
}

// Edges carry their from and to over unchanged, so the graph must number nodes in the order they
// are added here. Sidewalk, kind, structure and name are not passed on.
nav::RoadGraph BuildRoadGraph(const CityLayout& layout) {
  nav::RoadGraph g;
  for (const auto& n : layout.nodes) g.AddNode(n.position);
  for (const auto& e : layout.edges) g.AddEdge({e.from, e.to, e.lanesForward, e.lanesBackward, e.width});
  return g;
}

// Linear blend of the two end positions, height included: ends at x 10 and x 30 with t 0.25 give
// 15. t is not clamped, so values outside 0..1 extend the line past its ends. A bad edge index
// throws through at().
Vec3 CityLayout::EdgePoint(int edge, float t) const {
  const RoadEdge& e = edges.at(edge);
  return (1.f - t) * nodes.at(e.from).position + t * nodes.at(e.to).position;
}

Vec3 CityLayout::EdgeDirection(int edge) const {
  const RoadEdge& e = edges.at(edge);
  Vec3 d = nodes.at(e.to).position - nodes.at(e.from).position;
  // Height is dropped before normalising, so a sloping road still yields a horizontal unit vector:
  // a difference of (30, 5, 40) becomes (0.6, 0, 0.8).
  d.y = 0.f;
  return math::Normalized(d);
}

// Even-odd test that casts a ray from p towards +x and flips the answer at each side it crosses.
// Winding does not matter and concave outlines work. Fewer than three corners contain nothing.
bool PolygonContains(const std::vector<Vec2>& poly, Vec2 p) {
  if (poly.size() < 3) return false;
  bool in = false;
  // j trails i by one and starts at the last corner, so the closing side is tested without the
  // first corner being repeated in the data.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 a = poly[i], b = poly[j];
    // The strict comparison on both ends counts a corner lying on the ray once, and skips level
    // sides, so the division never sees a zero difference. In a square from 0 to 10, the point (4,
    // 5) is left of the side at x 10 but not of the one at x 0: one flip, so inside.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Ignores height and maps world z to the outline's y. Where outlines overlap, the first district
// in the list wins; -1 means that none holds the point.
int CityLayout::DistrictAt(const Vec3& p) const {
  for (const auto& d : districts)
    if (PolygonContains(d.outline, Vec2(p.x, p.z))) return d.id;
  return -1;
}

// Counts nodes joined to at least three different nodes, so dead ends and plain bends are left
// out. Sets keep parallel roads to one neighbour from counting twice. The ends of each edge must
// be valid node indexes.
int CityLayout::IntersectionCount() const {
  std::vector<std::set<int>> neighbours(nodes.size());
  for (const auto& e : edges) {
    neighbours[e.from].insert(e.to);
    neighbours[e.to].insert(e.from);
  }
  int n = 0;
  for (const auto& s : neighbours) n += s.size() >= 3 ? 1 : 0;
  return n;
}

std::optional<CityLayout> ParseCityLayout(const json& j, const std::string& source,
                                          std::vector<std::string>& errors) {
  // The caller's list may already hold entries, so success is judged by growth from this size and
  // not by emptiness.
  const size_t before = errors.size();
  Reader r(source, errors);
  if (!r.Object(j, "", {"version", "name", "bounds", "kerbHeight", "districts", "nodes", "edges",
                        "blocks", "areas", "water", "rails", "pickups", "spawns", "markers",
                        "courses", "sidewalkLoops", "laneLoops", "destinations"}))
    return std::nullopt;

  CityLayout c;
  // Int accepts nothing below 0 here, so a remaining -1 means the version was missing or bad and
  // is already reported. Parsing then goes on to gather further errors.
  c.version = -1;
  r.Int(j, "", "version", c.version, 0, 1 << 20);
  if (c.version != -1 && c.version != kCityLayoutVersion) {
    r.Fail("version", "is " + std::to_string(c.version) + ", this game reads version " +
                          std::to_string(kCityLayoutVersion));
    // A readable but different version ends the parse at once, before the other sections are
    // judged by rules that belong to this version.
    return std::nullopt;
  }
  r.String(j, "", "name", c.name, false);
  r.Float(j, "", "kerbHeight", c.kerbHeight, 0.f, 1.f, false);
  if (const json* b = r.Field(j, "", "bounds", true); b && r.Object(*b, "bounds", {"min", "max"})) {
    r.Point2(*b, "bounds", "min", c.boundsMin);
    r.Point2(*b, "bounds", "max", c.boundsMax);
    // Equal values fail too, so accepted bounds have a positive extent on both axes. The Vec2 y is
    // again world z.
    if (c.boundsMax.x <= c.boundsMin.x || c.boundsMax.y <= c.boundsMin.y)
      r.Fail("bounds", "max must lie above min on both axes");
  }

  // The early return in this and the following callbacks skips one entry only; Each carries on
  // with the next.
  r.Each(j, "districts", 1, [&](const json& e, const std::string& k) {
    if (!r.Object(e, k, {"id", "name", "outline"})) return;
    District d;
    r.Int(e, k, "id", d.id, 0, kMaxItems);
    r.String(e, k, "name", d.name);
    r.Polygon(e, k, "outline", d.outline);
    c.districts.push_back(std::move(d));
  });
  r.Each(j, "nodes", 2, [&](const json& e, const std::string& k) {
    if (!r.Object(e, k, {"id", "pos"})) return;
    RoadNode n;
    r.Int(e, k, "id", n.id, 0, kMaxItems);
    r.Point3(e, k, "pos", n.position);
    c.nodes.push_back(n);
  });
  // Must be taken after the nodes are read, as it limits from and to: 12 nodes allow 0..11. The
  // max below keeps the range from turning into 0..-1 when no node could be read.
  const int nodeCount = static_cast<int>(c.nodes.size());
  r.Each(j, "edges", 1, [&](const json& e, const std::string& k) {
    if (!r.Object(e, k, {"id", "from", "to", "lanesForward", "lanesBackward", "width", "sidewalk",
                         "kind", "structure", "name"}))
      return;
    RoadEdge d;
    r.Int(e, k, "id", d.id, 0, kMaxItems);
    r.Int(e, k, "from", d.from, 0, std::max(0, nodeCount - 1));
    r.Int(e, k, "to", d.to, 0, std::max(0, nodeCount - 1));
    // At least one forward lane is required while backward lanes may be 0, so a one-way road is
    // written with forward lanes only.
    r.Int(e, k, "lanesForward", d.lanesForward, 1, 4);
    r.Int(e, k, "lanesBackward", d.lanesBackward, 0, 4);
    r.Float(e, k, "width", d.width, 3.f, 40.f);
    r.Float(e, k, "sidewalk", d.sidewalk, 0.f, 10.f, false);
    r.Enum(e, k, "kind", d.kind, kRoadKinds, false);
    r.Enum(e, k, "structure", d.structure, kStructures, false);
    r.String(e, k, "name", d.name, false);
    // A road from a node to itself has no length, which would leave EdgeDirection without a
    // direction.
    if (d.from == d.to) r.Fail(k, "joins node " + std::to_string(d.from) + " to itself");
    c.edges.push_back(std::move(d));
  });
  const int edgeCount = static_cast<int>(c.edges.size());
  // The callbacks below that read an "edge" field capture this, so their sections have to stay
  // after the edges.
  const int lastEdge = std::max(0, edgeCount - 1);

  r.Each(j, "blocks", 0, [&](const json& e, const std::string& k) {
    if (!r.Object(e, k, {"id", "outline", "buildings"})) return;
    Block b;
    r.Int(e, k, "id", b.id, 0, kMaxItems);
    r.Polygon(e, k, "outline", b.outline);
    // The key must be present even for a block without buildings, which is written as an empty
    // array.
    if (const json* a = r.Array(e, k, "buildings", 0, kMaxPolygon)) {
      for (size_t i = 0; i < a->size(); ++i) {
        const std::string bk = Reader::Index(Reader::Key(k, "buildings"), i);
        const json& be = (*a)[i];
        // Skips just this building, so the rest of the block is still checked.
        if (!r.Object(be, bk, {"footprint", "height", "style"})) continue;
        Building bu;
        r.Polygon(be, bk, "footprint", bu.footprint);
        r.Float(be, bk, "height", bu.height, 2.f, 400.f);
        r.Enum(be, bk, "style", bu.style, kStyles);
        b.buildings.push_back(std::move(bu));
      }
    }
    c.blocks.push_back(std::move(b));
  });
  r.Each(j, "areas", 0, [&](const json& e, const std::string& k) {
    if (!r.Object(e, k, {"id", "kind", "name", "outline", "trees"})) return;
    Area a;
    r.Int(e, k, "id", a.id, 0, kMaxItems);
    r.Enum(e, k, "kind", a.kind, kAreaKinds);
    r.String(e, k, "name", a.name, false);
    r.Polygon(e, k, "outline", a.outline);
    // Trees are optional, unlike the outline; when the key is absent the area simply has none.
    if (const json* t = r.Array(e, k, "trees", 0, kMaxChain, false)) {
      for (size_t i = 0; i < t->size(); ++i) {
        float p[2];
        if (r.Coords((*t)[i], Reader::Index(Reader::Key(k, "trees"), i), p, 2))
          a.trees.emplace_back(p[0], p[1]);
      }
    }
    c.areas.push_back(std::move(a));
  });
  // The closing false makes this section optional, as it does for rails. Blocks and areas may be
  // empty, but their keys must exist.
  r.Each(j, "water", 0, [&](const json& e, const std::string& k) {
    if (!r.Object(e, k, {"name", "outline", "level"})) return;
    Water w;
    r.String(e, k, "name", w.name, false);
    r.Polygon(e, k, "outline", w.outline);
    r.Float(e, k, "level", w.level, -50.f, 50.f, false);
    c.water.push_back(std::move(w));
  }, false);
  r.Each(j, "rails", 0, [&](const json& e, const std::string& k) {
    if (!r.Object(e, k, {"name", "points", "width"})) return;
    Rail rl;
    r.String(e, k, "name", rl.name, false);
    r.Chain(e, k, "points", 2, rl.points);
    r.Float(e, k, "width", rl.width, 1.f, 30.f, false);
    c.rails.push_back(std::move(rl));
  }, false);
  // What every point placed beside or on a road has: an id, a position, a yaw and its road.
  auto placed = [&](const json& e, const std::string& k, const char* yawKey, int& id, Vec3& pos,
                    float& yaw, int& edge) {
    r.Int(e, k, "id", id, 0, kMaxItems);
    r.Point3(e, k, "pos", pos);
    // The key differs by section, "facing" for pickups and markers and "heading" for spawns. The
    // yaw is stored as written, without wrapping, so -90 and 270 stay different values.
    r.Float(e, k, yawKey, yaw, -360.f, 360.f);
    r.Int(e, k, "edge", edge, 0, lastEdge);
  };
  r.Each(j, "pickups", 0, [&](const json& e, const std::string& k) {
    if (!r.Object(e, k, {"id", "pos", "facing", "edge"})) return;
    PickupPoint p;
    placed(e, k, "facing", p.id, p.position, p.facing, p.edge);
    c.pickups.push_back(p);
  });
  // At least one spawn is required; the other placed points may be empty arrays.
  r.Each(j, "spawns", 1, [&](const json& e, const std::string& k) {
    if (!r.Object(e, k, {"id", "pos", "heading", "edge"})) return;
    SpawnPoint p;
    placed(e, k, "heading", p.id, p.position, p.heading, p.edge);
    c.spawns.push_back(p);
  });
  r.Each(j, "courses", 0, [&](const json& e, const std::string& k) {
    if (!r.Object(e, k, {"id", "name", "points", "timeToCollect"})) return;
    CheckpointCourse cc;
    r.Int(e, k, "id", cc.id, 0, kMaxItems);
    r.String(e, k, "name", cc.name, false);
    // A race needs at least two checkpoints: the current one and its preview.
    r.Chain(e, k, "points", 2, cc.points);
    r.Float(e, k, "timeToCollect", cc.timeToCollect, 1.f, 600.f, false);
    c.courses.push_back(std::move(cc));
  });
  // Courses are read before markers because a marker names its course by index: five courses allow
  // 0..4.
  const int lastCourse = std::max(0, static_cast<int>(c.courses.size()) - 1);
  r.Each(j, "markers", 0, [&](const json& e, const std::string& k) {
    if (!r.Object(e, k, {"id", "pos", "facing", "edge", "course"})) return;
    MissionMarker m;
    placed(e, k, "facing", m.id, m.position, m.facing, m.edge);
    r.Int(e, k, "course", m.course, 0, lastCourse);
    c.markers.push_back(m);
  });
  // One reader for both loop sections, which differ only in key and target. Three points are the
  // fewest that can enclose an area.
  auto loops = [&](const char* key, std::vector<WaypointLoop>& out) {
    r.Each(j, key, 0, [&](const json& e, const std::string& k) {
      if (!r.Object(e, k, {"id", "points"})) return;
      WaypointLoop l;
      r.Int(e, k, "id", l.id, 0, kMaxItems);
      r.Chain(e, k, "points", 3, l.points);
      out.push_back(std::move(l));
    });
  };
  loops("sidewalkLoops", c.sidewalkLoops);
  loops("laneLoops", c.laneLoops);
  r.Each(j, "destinations", 0, [&](const json& e, const std::string& k) {
    if (!r.Object(e, k, {"id", "name", "pos", "edge"})) return;
    Destination d;
    r.Int(e, k, "id", d.id, 0, kMaxItems);
    r.String(e, k, "name", d.name, false);
    r.Point3(e, k, "pos", d.position);
    r.Int(e, k, "edge", d.edge, 0, lastEdge);
    c.destinations.push_back(std::move(d));
  });

  // Water and rails are not listed since their entries carry no id.
  CheckIds(r, c.districts, "districts");
  CheckIds(r, c.nodes, "nodes");
  CheckIds(r, c.edges, "edges");
  CheckIds(r, c.blocks, "blocks");
  CheckIds(r, c.areas, "areas");
  CheckIds(r, c.pickups, "pickups");
  CheckIds(r, c.spawns, "spawns");
  CheckIds(r, c.markers, "markers");
  CheckIds(r, c.courses, "courses");
  CheckIds(r, c.sidewalkLoops, "sidewalkLoops");
  CheckIds(r, c.laneLoops, "laneLoops");
  CheckIds(r, c.destinations, "destinations");

  // Each pair is stored with the smaller node first, so 7 to 3 and 3 to 7 both become (3, 7) and
  // collide. Two separate one-way roads between the same nodes are therefore refused; one edge has
  // to carry both directions.
  std::set<std::pair<int, int>> joined;
  for (const auto& e : c.edges)
    if (!joined.insert({std::min(e.from, e.to), std::max(e.from, e.to)}).second)
      r.Fail(Reader::Index("edges", e.id), "a second road between nodes " +
                                               std::to_string(e.from) + " and " + std::to_string(e.to));

  // Any recorded problem rejects the whole layout, even an unknown key, so callers never receive a
  // partly read city.
  if (errors.size() != before) return std::nullopt;
  return c;
}

std::shared_ptr<const CityLayout> LoadCityLayout(const std::string& path) {
  // Used only to name the file in messages; the read itself goes through the resource path.
  const std::string source = Resources::Root() + "/" + path + ".json";
  auto j = Resources::LoadJson(path);
  if (!j) {
    Log::Error("City layout: cannot read '", source, "'");
    return nullptr;
  }
  std::vector<std::string> errors;
  auto layout = ParseCityLayout(*j, source, errors);
  // Logged before the result is tested, so a refused layout leaves its full list of reasons in the
  // log.
  for (const auto& e : errors) Log::Error("City layout: ", e);
  if (!layout) return nullptr;
  // Moves the layout into shared, read-only storage, so several users can hold it without copying
  // the vectors.
  return std::make_shared<const CityLayout>(std::move(*layout));
}

// These return the same spellings the parser accepts, so a value written with them can be read
// back.
const char* ToString(RoadKind v) { return NameOf(kRoadKinds, v); }
const char* ToString(RoadStructure v) { return NameOf(kStructures, v); }
const char* ToString(BuildingStyle v) { return NameOf(kStyles, v); }
const char* ToString(AreaKind v) { return NameOf(kAreaKinds, v); }

}  // namespace velmora::city
