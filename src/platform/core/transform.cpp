/*
 * Keeps the object tree's links and poses. Each transform stores its local position, rotation and
 * scale; Compute derives a world-space part from the parent's kept part and marks it in valid_. A
 * local setter that sees new bits calls Changed, which drops the kept parts down the subtree and
 * tells watchers, and the world-space setters convert to local values and end in those same
 * setters. SetParent relinks a transform between child lists or scene roots, then restores the
 * pose if asked and reports a change of activity to the World.
 */
#include <algorithm>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"

namespace engine {

// Applied to a vector, the rightmost factor acts first: roll about z, then pitch about x, then yaw
// about y. EulerFromQuat undoes exactly this order, so the two must change together.
glm::quat QuatFromEuler(glm::vec3 d) {
    const glm::vec3 r = glm::radians(d);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

// Drops the height and scales the rest to length 1: (3, 7, 4) gives (0.6, 0, 0.8). A nearly
// vertical or zero input gives the zero vector instead of a division by almost nothing.
glm::vec3 FlatDirection(glm::vec3 d) {
    d.y = 0.f;
    const float len = glm::length(d);
    return len > 1e-5f ? d / len : glm::vec3(0.f);
}

// The angles describe the same rotation but need not be the ones it was set from: (100, 0, 0)
// reads back as about (80, 180, 180), since asin gives a pitch between -90 and 90.
glm::vec3 EulerFromQuat(glm::quat q) {
    // Inverse of y * x * z: read pitch from the rotated forward axis, then yaw and roll.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Rounding can push the element just past 1, where asin would return NaN.
    const float sx = std::clamp(-m[2][1], -1.f, 1.f);
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // With pitch near 90 degrees up or down, yaw and roll turn about the same axis and cannot
        // be told apart, so yaw takes the whole turn and roll is 0.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i)
        if (deg[i] < 0) deg[i] += 360.f;
    return deg;
}

Transform::~Transform() {
    // Watchers that outlive their transform are left pointing at nothing, not at freed memory.
    for (ObjectWatcher* w = watchers_; w;) {
        ObjectWatcher* next = w->nextWatcher_;
        w->watched_ = nullptr;
        w->nextWatcher_ = nullptr;
        w = next;
    }
}

void ObjectWatcher::StopWatching() {
    if (watched_) watched_->RemoveWatcher(this);
}

// A watcher has a single next link, so it can sit in one transform's list at a time: adding it
// here first takes it out of the list it was in. It goes to the front, so the latest added is told
// first.
void Transform::AddWatcher(ObjectWatcher* w) {
    if (w->watched_ == this) return;
    if (w->watched_) w->watched_->RemoveWatcher(w);
    w->watched_ = this;
    w->nextWatcher_ = watchers_;
    watchers_ = w;
}

void Transform::RemoveWatcher(ObjectWatcher* w) {
    if (w->watched_ != this) return;
    // Walks the links rather than the nodes, so removing the first watcher rewrites watchers_
    // itself with no special case.
    for (ObjectWatcher** at = &watchers_; *at; at = &(*at)->nextWatcher_)
        if (*at == w) {
            *at = w->nextWatcher_;
            break;
        }
    w->watched_ = nullptr;
    w->nextWatcher_ = nullptr;
}

void Transform::TellWatchers(ObjectWatcher::Change what) {
    for (ObjectWatcher* w = watchers_; w;) {
        ObjectWatcher* next = w->nextWatcher_;  // a watcher may leave while told
        w->ObjectChanged(what);
        w = next;
    }
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

// Looks among the children level by level, so the path starts below this transform. Empty parts
// are skipped: "/A//B" finds the same as "A/B", and an empty path gives this transform. Among
// children of equal name the first is taken, with no return to try the others.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : cur->children())
            if (c->gameObject()->name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

const std::string& Transform::path() const {
    // The kept text still holds when every name up the chain matches its part, read from the end.
    size_t end = path_.size();
    // Checking on each call means a rename or a new parent needs no notice to this cache. For
    // "/Canvas/PlayButton", 18 characters, PlayButton and its slash bring end to 7, then Canvas
    // and its slash to 0. An end above 0 means the text still has a former ancestor in front.
    bool same = true;
    for (const Transform* t = this; t && same; t = t->parent_) {
        const std::string& n = t->gameObject()->name;
        same = end > n.size() && path_.compare(end - n.size(), n.size(), n) == 0 &&
               path_[end - n.size() - 1] == '/';
        if (same) end -= n.size() + 1;
    }
    if (same && end == 0 && !path_.empty()) return path_;
    // Names collected first: prepending each one would copy the path once per level.
    std::vector<const std::string*> names;
    size_t size = 0;
    for (const Transform* t = this; t; t = t->parent_) {
        names.push_back(&t->gameObject()->name);
        size += 1 + names.back()->size();
    }
    path_.clear();
    path_.reserve(size);
    for (auto it = names.rbegin(); it != names.rend(); ++it) path_.append("/").append(**it);
    return path_;
}

// A negative slot_ gives the list's length, one past the last index; a root without a scene gives
// 0.
int Transform::GetSiblingIndex() const {
    if (parent_) {
        const size_t n = parent_->children().size();  // closes the holes: slot_ holds
        return slot_ >= 0 ? slot_ : static_cast<int>(n);
    }
    Scene* s = gameObject()->scene();
    if (!s) return 0;
    const size_t n = s->roots().size();
    return slot_ >= 0 ? slot_ : static_cast<int>(n);
}

namespace {
// The element is taken out before the index is applied, so the index is its final place: moving A
// to 1 in [A, B, C] leaves [B, C], then gives [B, A, C]. Out-of-range indices are clamped to the
// ends, and an element not in the list changes nothing.
template <class L, class E>
void MoveWithin(L& slots, E elem, int index) {
    auto& list = slots.Edit();
    auto it = std::find(list.begin(), list.end(), elem);
    if (it == list.end()) return;
    list.erase(it);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, elem);
    slots.Renumber();
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
    if (parent_) {
        MoveWithin(parent_->children_, this, index);
    } else if (Scene* s = gameObject()->scene()) {
        MoveWithin(s->roots_, gameObject(), index);
    }
}
void Transform::SetAsLastSibling() {
    // Far beyond any real length, so the clamp in MoveWithin turns it into the end.
    SetSiblingIndex(1 << 30);
}
void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this) return;
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    // World pose and activity are read before the links change, as afterwards they would be worked
    // out from the new parent.
    const glm::vec3 wp = position();
    const glm::quat wr = rotation();
    const glm::vec3 ws = lossyScale();
    GameObject* g = gameObject();
    const bool wasActive = g->activeInHierarchy();

    if (parent_) {
        parent_->children_.Remove(this);
    } else if (Scene* s = g->scene()) {
        s->roots_.Remove(g);
    }
    parent_ = newParent;
    // Parts kept under the old parent are dropped here. Left marked valid below a new parent that
    // keeps none, they would also be missed by later changes, because Invalidate stops at the
    // first transform with nothing kept.
    Changed();
    if (parent_) {
        parent_->children_.PushBack(this);
        if (parent_->gameObject()->scene() != g->scene())
            World::current().MoveToScene(g, parent_->gameObject()->scene());
    } else if (Scene* s = g->scene()) {
        s->roots_.PushBack(g);
    }
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // Dividing by the new parent's scale keeps the size: world scale 2 under a parent of scale
        // 4 becomes local 0.5. On an axis where the parent's scale is 0 no local value can do
        // that, so the world scale is stored as it is.
        const glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.f);
        SetLocalScale(glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    // Objects that are not live get no activation callbacks from a move. For live ones only a real
    // change between the old and the new parent's activity is reported.
    if (g->state_ == GameObject::State::Live) {
        const bool nowActive =
            g->activeSelf() && (!parent_ || parent_->gameObject()->activeInHierarchy());
        if (nowActive && !wasActive)
            World::current().OnHierarchyActivated(g);
        else if (!nowActive && wasActive)
            World::current().OnHierarchyDeactivated(g);
    }
}

// The same bits are no change; -0 for 0 is one, and a NaN set again is none.
// NOLINTBEGIN(bugprone-suspicious-memory-comparison)
void Transform::SetLocalPosition(glm::vec3 p) {
    if (std::memcmp(&p, &localPosition_, sizeof p) == 0) return;
    localPosition_ = p;
    Changed();
}
void Transform::SetLocalRotation(glm::quat q) {
    if (std::memcmp(&q, &localRotation_, sizeof q) == 0) return;
    localRotation_ = q;
    Changed();
}
void Transform::SetLocalScale(glm::vec3 s) {
    if (std::memcmp(&s, &localScale_, sizeof s) == 0) return;
    localScale_ = s;
    Changed();
}
// NOLINTEND(bugprone-suspicious-memory-comparison)

void Transform::Changed() {
    // Counted even when Invalidate returns at once because nothing was kept.
    ++changeCount_;
    Invalidate();
}

void Transform::Invalidate() {
    // Down a run of only children without recursing, as deep chains are.
    Transform* t = this;
    for (;;) {
        if (!t->valid_) return;  // nothing below is kept either, and no count was read since
        t->valid_ = 0;
        ++t->worldChangeCount_;
        if (t->watchers_) t->TellWatchers(ObjectWatcher::Change::WorldPose);
        if (t->children_.size() != 1) break;
        t = t->children_.items().front();
    }
    // Only a fork recurses, so the call depth grows with the number of forks on the way down, not
    // with the number of levels.
    for (Transform* c : t->children_.items()) c->Invalidate();
}

// The same operations, in the same order, as composing the chain afresh on every query, so a
// kept part is the very value that would be computed.
void Transform::Compute(uint8_t part) const {
    // Each part with a parent reads from that parent's kept parts first, so a transform that keeps
    // something has ancestors that do too. The early stop in Invalidate rests on this.
    const Transform* p = parent_;
    switch (part) {
        case kMatrix: {
            const glm::mat4 local = glm::translate(glm::mat4(1.f), localPosition_) *
                                    glm::mat4_cast(localRotation_) *
                                    glm::scale(glm::mat4(1.f), localScale_);
            world_.matrix = p ? p->Kept(kMatrix).matrix * local : local;
            break;
        }
        case kInverse:
            world_.inverse = glm::inverse(Kept(kMatrix).matrix);
            break;
        case kPosition:
            world_.position =
                p ? glm::vec3(p->Kept(kMatrix).matrix * glm::vec4(localPosition_, 1.f))
                  : localPosition_;
            break;
        case kRotation:
            world_.rotation = p ? p->Kept(kRotation).rotation * localRotation_ : localRotation_;
            break;
        case kScale:
            // Multiplied axis by axis without regard to rotation, so the skew that a turned child
            // gets from an unevenly scaled parent shows in the matrix but not here.
            world_.scale = p ? p->Kept(kScale).scale * localScale_ : localScale_;
            break;
    }
    valid_ |= part;
}

const glm::mat4& Transform::worldToLocalMatrix() const {
    return Kept(kInverse).inverse;
}

void Transform::SetPosition(glm::vec3 p) {
    // The fourth component 1 makes the matrix apply its translation as well, as a point needs.
    SetLocalPosition(parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1.f)) : p);
}
void Transform::SetRotation(glm::quat q) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}
glm::vec3 Transform::eulerAngles() const {
    return EulerFromQuat(rotation());
}
void Transform::SetEulerAngles(glm::vec3 d) {
    SetRotation(QuatFromEuler(d));
}
glm::vec3 Transform::localEulerAngles() const {
    return EulerFromQuat(localRotation_);
}
void Transform::SetLocalEulerAngles(glm::vec3 d) {
    SetLocalRotation(QuatFromEuler(d));
}

glm::vec3 Transform::forward() const {
    return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::right() const {
    return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::up() const {
    return rotation() * glm::vec3(0, 1, 0);
}

glm::vec3 Transform::TransformPoint(glm::vec3 p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.f));
}
glm::vec3 Transform::InverseTransformPoint(glm::vec3 p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.f));
}
// Rotation only: neither position nor scale takes part, unlike in TransformPoint.
glm::vec3 Transform::TransformDirection(glm::vec3 d) const {
    return rotation() * d;
}
glm::vec3 Transform::InverseTransformDirection(glm::vec3 d) const {
    return glm::inverse(rotation()) * d;
}

void Transform::Translate(glm::vec3 delta, Space space) {
    // In Self space the delta follows the object's axes but is not scaled, so a step of 1 stays 1
    // world unit under a scaled parent.
    SetPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}
void Transform::Rotate(glm::vec3 e, Space space) {
    const glm::quat q = QuatFromEuler(e);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    // The second works on the world rotation, which SetRotation converts back to local.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}
void Transform::LookAt(glm::vec3 target, glm::vec3 worldUp) {
    glm::vec3 f = target - position();
    // A target within about a millionth of a unit gives no direction, so the rotation stays as it
    // was.
    if (glm::dot(f, f) < 1e-12f) return;
    f = glm::normalize(f);
    glm::vec3 r = glm::cross(worldUp, f);
    // Looking straight along worldUp leaves the cross product empty, so the x axis stands in for
    // right.
    if (glm::dot(r, r) < 1e-12f) r = glm::vec3(1, 0, 0);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    // The columns are the images of x, y and z, so local z ends up pointing at the target, in line
    // with forward().
    SetRotation(glm::quat_cast(glm::mat3(r, u, f)));
}

}  // namespace engine
