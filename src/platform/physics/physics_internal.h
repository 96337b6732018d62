#pragma once
// Helpers shared by the pieces of the physics world (physics_world.cpp and the files beside it):
// conversions between our math and Bullet's, and what the Bullet objects' user index says.
// Private to the physics library.

#include "platform/physics/physics_world.h"

namespace engine::physics_internal {

// What a Bullet object's user pointer is.
enum UserKind { kColliderObject = 1, kBodyObject = 2 };

inline btVector3 Bt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 Glm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btTransform Bt(const BodyPose& p) {
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                       Bt(p.position));
}
inline BodyPose FromBt(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return {Glm(t.getOrigin()), glm::quat(q.w(), q.x(), q.y(), q.z())};
}

inline BodyPose WorldPose(const Transform* t) {
    return {t->position(), t->rotation()};
}

inline int ClampLayer(int layer) {
    return layer >= 0 && layer < 32 ? layer : 0;
}

}  // namespace engine::physics_internal
