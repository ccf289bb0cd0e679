#pragma once
// An animation clip: keyframed local rotations for every bone of one skeleton (authored as a list
// of named poses at times), optional per-bone position offsets from rest, an optional root offset
// curve for root motion, a length in seconds, a loop flag and timed events.
//
// Times are seconds of clip time. Between two keys the pose moves with the easing of the later key.
// Before the first key the first pose holds; after the last key a looping clip moves on toward the
// first key (reached again at `length`), a non-looping one holds the last pose.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimValue.h"
#include "platform/core/Math.h"

namespace kezo::platform {

class Skeleton;

enum class Ease : unsigned char { Linear, In, Out, InOut };

// A timed call: the method named here runs on the model's object, with the optional argument.
struct ClipEvent {
    float time = 0;  // seconds of clip time, in [0, length]
    std::string method;
    AnimValue arg;
};

class Clip {
  public:
    // A clip for `boneCount` bones. Keys, root keys and events are added afterwards, in time order.
    Clip(std::string name, int boneCount, float length, bool loop);

    // Adds a key: one local rotation per bone (final rotations, rest already applied) and, when
    // `positionOffsets` is not null, one position offset from rest per bone (world units).
    // Returns false when the time is before the previous key or outside [0, length].
    bool AddKey(float time, const Quat* rotations, const Vec3* positionOffsets, Ease ease);
    // Adds a root offset key (model space, world units). Same time rules as AddKey.
    bool AddRootKey(float time, const Vec3& offset, Ease ease);
    // Adds an event; events may be added in any order. False when the time is outside [0, length].
    bool AddEvent(ClipEvent event);

    const std::string& name() const { return name_; }
    float length() const { return length_; }
    bool loop() const { return loop_; }
    int boneCount() const { return boneCount_; }
    int keyCount() const { return static_cast<int>(keyTimes_.size()); }
    bool hasPositions() const { return !keyPositions_.empty(); }
    bool hasRootMotion() const { return !rootTimes_.empty(); }
    const std::vector<ClipEvent>& events() const { return events_; }

    // Writes the bone rotations (and position offsets, when `positionOffsets` is not null; zeros when
    // the clip has none) at clip time `time` seconds. Looping clips wrap the time; others clamp it.
    void Sample(double time, Quat* rotations, Vec3* positionOffsets) const;
    // Root offset at clip time `time` (wrapped or clamped like Sample).
    Vec3 RootOffsetAt(double time) const;
    // Root movement between two unwrapped clip times t0 <= t1: a looping clip adds one full
    // cycle's movement for every loop passed.
    Vec3 RootDelta(double t0, double t1) const;
    // Calls `fire` for every event whose time playback passes going from t0 to t1 (unwrapped clip
    // times, t0 <= t1): times in (t0, t1], or [t0, t1] when `includeStart`. A looping clip fires an
    // event once per loop passed, in time order.
    void ForEachEventBetween(double t0, double t1, bool includeStart,
                             const std::function<void(const ClipEvent&)>& fire) const;

  private:
    double Wrap(double time) const;
    // Segment for a wrapped time: keys a and b and the eased blend factor between them.
    void FindSegment(const std::vector<float>& times, const std::vector<Ease>& eases, double time, int& a,
                     int& b, float& f) const;

    std::string name_;
    int boneCount_ = 0;
    float length_ = 0;
    bool loop_ = false;
    std::vector<float> keyTimes_;
    std::vector<Ease> keyEases_;
    std::vector<Quat> keyRotations_;  // keyCount x boneCount
    std::vector<Vec3> keyPositions_;  // keyCount x boneCount, empty when no key moves a bone
    std::vector<float> rootTimes_;
    std::vector<Ease> rootEases_;
    std::vector<Vec3> rootOffsets_;
    std::vector<ClipEvent> events_;
};

// Normalised blend of two rotations along the shorter arc (good enough between nearby keys).
Quat BlendRotation(const Quat& a, const Quat& b, float t);

}  // namespace kezo::platform
