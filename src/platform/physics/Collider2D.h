#pragma once
// Two-dimensional trigger volumes in the XY plane (screen-space pickups). Overlaps are tested
// after every physics step; OnTriggerEnter2D/Exit2D reach the behaviours of both objects.
// A pair reports when at least one side is a trigger and the layer matrix lets them meet.
#include <cstdint>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"
#include "platform/object/Scene.h"

namespace velmora {

class Physics2DWorld;

class Collider2D : public Behaviour {
 public:
  Collider2D();
  ~Collider2D() override;
  bool isTrigger = true;
  /// Offset of the shape from the object's position, in the object's scale.
  Vec2 offset{0.f};
  uint64_t serial() const { return serial_; }
  /// World-space bounds in XY.
  void Bounds(Vec2& min, Vec2& max) const;
  bool OverlapPoint(const Vec2& p) const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  friend class Physics2DWorld;
  Vec2 Center() const;
  Vec2 Scale() const;
  /// Circle radius, or negative for a box.
  virtual float Radius() const { return -1.f; }
  virtual Vec2 HalfSize() const { return Vec2(Radius()); }

 private:
  uint64_t serial_;
  Physics2DWorld* world_ = nullptr;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1.f};

 protected:
  Vec2 HalfSize() const override;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;

 protected:
  float Radius() const override;
};

class Physics2DWorld : public SceneExtension {
 public:
  explicit Physics2DWorld(Scene& scene);
  ~Physics2DWorld() override;
  void Register(Collider2D* c);
  void Unregister(Collider2D* c);
  /// Finds the overlaps that began and ended since the last step and delivers them.
  void Step();
  static bool Overlaps(const Collider2D& a, const Collider2D& b);

 private:
  struct Pair {
    uint64_t a, b;
    ObjectId ida, idb;
  };
  void Deliver(const std::vector<Pair>& pairs, bool enter);
  std::vector<Collider2D*> colliders_;
  std::vector<Pair> touching_;  // sorted by (a, b)
};

}  // namespace velmora
