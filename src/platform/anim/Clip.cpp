/*
 * Keeps one clip's keys, root offsets and events in time order and reads them back at a given
 * moment. Sample and RootOffsetAt share one path: Wrap brings the time into the clip, FindSegment
 * picks two keys and an eased factor, and the values are blended. RootDelta and
 * ForEachEventBetween take unwrapped times and count the loops themselves, so movement and events
 * carry across the seam.
 */
#include "platform/anim/Clip.h"

#include <algorithm>
#include <cmath>

namespace kezo::platform {

namespace {

float ApplyEase(Ease ease, float f) {
    // Each curve maps 0 to 0 and 1 to 1, so keys are still hit exactly; callers clamp f first. At
    // f = 0.5, In gives 0.25, Out 0.75 and InOut 0.5.
    switch (ease) {
        case Ease::Linear:
            return f;
        case Ease::In:
            return f * f;
        case Ease::Out:
            return 1.0f - (1.0f - f) * (1.0f - f);
        case Ease::InOut:
            return f * f * (3.0f - 2.0f * f);
    }
    return f;
}

}  // namespace

Quat BlendRotation(const Quat& a, const Quat& b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so a negative dot flips the weight of b instead of blending
    // the long way round.
    float s = dot < 0 ? -t : t;
    float r = 1.0f - t;
    Quat q(r * a.w + s * b.w, r * a.x + s * b.x, r * a.y + s * b.y, r * a.z + s * b.z);
    float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (len2 < 1e-12f) return b;
    float inv = 1.0f / std::sqrt(len2);
    return Quat(q.w * inv, q.x * inv, q.y * inv, q.z * inv);
}

Clip::Clip(std::string name, int boneCount, float length, bool loop)
    : name_(std::move(name)), boneCount_(boneCount), length_(length), loop_(loop) {}

bool Clip::AddKey(float time, const Quat* rotations, const Vec3* positionOffsets, Ease ease) {
    // A time equal to the previous key's is accepted and makes a jump: FindSegment blends toward
    // the earlier key before that moment and from the later one after it.
    if (time < 0 || time > length_ || (!keyTimes_.empty() && time < keyTimes_.back())) return false;
    const size_t n = static_cast<size_t>(boneCount_);
    if (positionOffsets && keyPositions_.empty()) keyPositions_.assign(keyTimes_.size() * n, Vec3(0));
    keyTimes_.push_back(time);
    keyEases_.push_back(ease);
    keyRotations_.insert(keyRotations_.end(), rotations, rotations + n);
    if (!keyPositions_.empty()) {
        if (positionOffsets) {
            keyPositions_.insert(keyPositions_.end(), positionOffsets, positionOffsets + n);
        } else {
            keyPositions_.insert(keyPositions_.end(), n, Vec3(0));
        }
    }
    return true;
}

bool Clip::AddRootKey(float time, const Vec3& offset, Ease ease) {
    if (time < 0 || time > length_ || (!rootTimes_.empty() && time < rootTimes_.back())) return false;
    rootTimes_.push_back(time);
    rootEases_.push_back(ease);
    rootOffsets_.push_back(offset);
    return true;
}

bool Clip::AddEvent(ClipEvent event) {
    if (event.time < 0 || event.time > length_) return false;
    // upper_bound places the event after others of equal time, so those fire in the order they
    // were added.
    auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                               [](float t, const ClipEvent& e) { return t < e.time; });
    events_.insert(at, std::move(event));
    return true;
}

double Clip::Wrap(double time) const {
    if (length_ <= 0) return 0;
    if (!loop_) return std::clamp(time, 0.0, static_cast<double>(length_));
    // The end of a looping clip maps to its start: with length 1, time 1 gives 0, and -0.25
    // becomes 0.75.
    double w = std::fmod(time, static_cast<double>(length_));
    if (w < 0) w += length_;
    return w;
}

void Clip::FindSegment(const std::vector<float>& times, const std::vector<Ease>& eases, double time, int& a,
                       int& b, float& f) const {
    // Key times are floats: compare in float so a time equal to a key finds that key.
    const float t = static_cast<float>(time);
    // times must not be empty; both callers return early when there are no keys.
    const int n = static_cast<int>(times.size());
    if (n == 1 || t <= times.front()) {
        if (loop_ && n > 1 && t < times.front()) {
            // Wrapping segment from the last key toward the first, seen from the start of the loop.
            a = n - 1;
            b = 0;
            // With length 1 and keys at 0.2 and 0.8 the wrapping span is 0.4; t = 0.1 is 0.3 into
            // it, so f is 0.75 before easing. The branch for times after the last key covers the
            // first part: t = 0.9 gives 0.25.
            const float span = times.front() + (length_ - times.back());
            const float into = t + (length_ - times.back());
            f = span > 0 ? into / span : 1.0f;
            f = ApplyEase(eases[0], std::clamp(f, 0.0f, 1.0f));
            return;
        }
        a = b = 0;
        f = 0;
        return;
    }
    if (t >= times.back()) {
        if (loop_ && length_ > times.back()) {
            a = n - 1;
            b = 0;
            const float span = times.front() + (length_ - times.back());
            // span is above zero here because length_ lies past the last key. Key 0 is the one
            // being approached, so its easing applies.
            f = (t - times.back()) / span;
            f = ApplyEase(eases[0], std::clamp(f, 0.0f, 1.0f));
            return;
        }
        a = b = n - 1;
        f = 0;
        return;
    }
    // First key strictly after t; it exists because t < times.back().
    auto it = std::upper_bound(times.begin(), times.end(), t);
    // t is above times.front() here, so b is at least 1 and a is a valid index.
    b = static_cast<int>(it - times.begin());
    a = b - 1;
    float span = times[static_cast<size_t>(b)] - times[static_cast<size_t>(a)];
    f = span > 0 ? (t - times[static_cast<size_t>(a)]) / span : 1.0f;
    f = ApplyEase(eases[static_cast<size_t>(b)], std::clamp(f, 0.0f, 1.0f));
}

void Clip::Sample(double time, Quat* rotations, Vec3* positionOffsets) const {
    const size_t n = static_cast<size_t>(boneCount_);
    if (keyTimes_.empty()) {
        for (size_t i = 0; i < n; ++i)
            rotations[i] = IdentityQuat();
        if (positionOffsets) std::fill(positionOffsets, positionOffsets + n, Vec3(0));
        return;
    }
    int a, b;
    float f;
    FindSegment(keyTimes_, keyEases_, Wrap(time), a, b, f);
    const Quat* ra = &keyRotations_[static_cast<size_t>(a) * n];
    const Quat* rb = &keyRotations_[static_cast<size_t>(b) * n];
    // Copying skips the blend and its normalisation, so a held key comes back exactly as stored.
    if (a == b || f <= 0) {
        std::copy(ra, ra + n, rotations);
    } else {
        for (size_t i = 0; i < n; ++i)
            rotations[i] = BlendRotation(ra[i], rb[i], f);
    }
    if (!positionOffsets) return;
    if (keyPositions_.empty()) {
        std::fill(positionOffsets, positionOffsets + n, Vec3(0));
        return;
    }
    const Vec3* pa = &keyPositions_[static_cast<size_t>(a) * n];
    const Vec3* pb = &keyPositions_[static_cast<size_t>(b) * n];
    for (size_t i = 0; i < n; ++i)
        positionOffsets[i] = pa[i] + (pb[i] - pa[i]) * f;
}

Vec3 Clip::RootOffsetAt(double time) const {
    if (rootTimes_.empty()) return Vec3(0);
    int a, b;
    float f;
    FindSegment(rootTimes_, rootEases_, Wrap(time), a, b, f);
    const Vec3& oa = rootOffsets_[static_cast<size_t>(a)];
    const Vec3& ob = rootOffsets_[static_cast<size_t>(b)];
    return oa + (ob - oa) * f;
}

Vec3 Clip::RootDelta(double t0, double t1) const {
    if (rootTimes_.empty() || t1 <= t0) return Vec3(0);
    if (!loop_ || length_ <= 0) return RootOffsetAt(t1) - RootOffsetAt(t0);
    // A looping curve is continuous through its seam only when its end equals its start; each
    // cycle moves by the difference, as in a walk cycle whose offset keeps growing.
    const double len = length_;
    // RootOffsetAt(len) would wrap to the start, so the cycle's end is read just before it.
    const Vec3 cycle = RootOffsetAt(std::nextafter(len, 0.0)) - RootOffsetAt(0.0);
    auto unwrapped = [&](double t) {
        // For an offset growing linearly from 0 to 2 over length 1, going from 0.75 to 1.25 gives
        // 2.5 - 1.5 = 1; wrapped offsets alone would give 0.5 - 1.5 = -1.
        double k = std::floor(t / len);
        return cycle * static_cast<float>(k) + RootOffsetAt(t - k * len);
    };
    return unwrapped(t1) - unwrapped(t0);
}

void Clip::ForEachEventBetween(double t0, double t1, bool includeStart,
                               const std::function<void(const ClipEvent&)>& fire) const {
    if (events_.empty() || t1 < t0) return;
    auto passes = [&](double te) { return (te > t0 || (includeStart && te == t0)) && te <= t1; };
    if (!loop_ || length_ <= 0) {
        const double len = length_;
        // An event at the very end still fires when a step overshoots: with length 1, a step from
        // 0.9 to 1.3 covers (0.9, 1].
        const double a = std::min(t0, len), b = std::min(t1, len);
        // Past the end both bounds collapse to len. Without this test, a start beyond the end with
        // includeStart set would fire an event placed at len.
        if (b == a && !(includeStart && t0 <= len)) return;
        for (const ClipEvent& e : events_) {
            double te = e.time;
            if ((te > a || (includeStart && te == a)) && te <= b) fire(e);
        }
        return;
    }
    const double len = length_;
    // Bounded so a huge step on a tiny clip cannot stall a frame.
    const double firstLoop = std::floor(t0 / len);
    const double lastLoop = std::min(std::floor(t1 / len), firstLoop + 10000.0);
    for (double k = firstLoop; k <= lastLoop; k += 1.0) {
        for (const ClipEvent& e : events_) {
            // With length 0.5, an event at 0.25 falls at 0.25, 0.75 and 1.25, so a step from 0.4
            // to 1.3 fires it twice.
            double te = e.time + k * len;
            if (passes(te)) fire(e);
        }
    }
}

}  // namespace kezo::platform
