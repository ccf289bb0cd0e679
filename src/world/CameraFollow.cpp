#include "world/CameraFollow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "enemies/EnemyActions.h"
#include "enemies/EnemyManager.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "world/PlayableArea.h"

namespace KEZO {

namespace kp = kezo::platform;

namespace {

// World units of room the pull-back leaves beyond the spread of the fight, so that the units at
// its ends are not held exactly on the rectangle's edges.
constexpr float kDollySlack = 1.0f;

// How far the rig must move along world axis `axis` (0: x, 1: y) for `point` to show at pixel
// `targetPx` on that screen axis; nullopt when the point is behind the camera. The rig only
// translates, so the point's view-space offset and depth are affine in the move, and two
// projections give the answer exactly.
std::optional<float> RigShift(const kp::CameraView& view, const kp::Vec3& point, int axis, float targetPx) {
    kp::Vec3 step(0);
    step[axis] = 1;
    const kp::Vec3 s0 = view.WorldToScreenPoint(point);
    const kp::Vec3 s1 = view.WorldToScreenPoint(point - step);  // as if the rig had moved one unit
    if (s0.z <= 0 || s1.z <= 0) return std::nullopt;
    const float centre = view.viewport().center()[axis];
    const float u0 = (s0[axis] - centre) * s0.z, u1 = (s1[axis] - centre) * s1.z;
    const float t = targetPx - centre;
    const float denominator = (u1 - u0) - t * (s1.z - s0.z);
    if (std::fabs(denominator) < 1e-6f) return std::nullopt;
    return (t * s0.z - u0) / denominator;
}

// The rig-x interval in which `point` shows between the pixel columns `left` and `right`.
std::optional<std::pair<float, float>> HoldRange(const kp::CameraView& view, const kp::Vec3& point,
                                                 float left, float right) {
    const std::optional<float> a = RigShift(view, point, 0, left);
    const std::optional<float> b = RigShift(view, point, 0, right);
    if (!a || !b) return std::nullopt;
    return std::pair{std::min(*a, *b), std::max(*a, *b)};
}

}  // namespace

KEZO_REGISTER(CameraFollow) {
    t.Field("target", &CameraFollow::target);
    t.Field("distanceToTarget", &CameraFollow::distanceToTarget);
    t.Field("heightOffset", &CameraFollow::heightOffset);
    t.Field("viewAngle", &CameraFollow::viewAngle);
    t.Field("AdditionalOffset", &CameraFollow::AdditionalOffset);
    t.Field("FollowZAxis", &CameraFollow::FollowZAxis);
    t.Field("heightOffset_PG", &CameraFollow::heightOffset_PG);
    t.Field("DampX", &CameraFollow::DampX);
    t.Field("DampY", &CameraFollow::DampY);
    t.Field("DampZ", &CameraFollow::DampZ);
    t.Field("MinLeft", &CameraFollow::MinLeft);
    t.Field("MaxRight", &CameraFollow::MaxRight);
    t.Field("UseWaveAreaCollider", &CameraFollow::UseWaveAreaCollider);
    t.Field("CurrentAreaCollider", &CameraFollow::CurrentAreaCollider);
    t.Field("AreaColliderViewOffset", &CameraFollow::AreaColliderViewOffset);
    t.Field("speedRotate_Victory", &CameraFollow::speedRotate_Victory);
    t.Field("isVictory", &CameraFollow::isVictory);
    t.Field("target_Victory", &CameraFollow::target_Victory);
    t.Field("FitToPlayableArea", &CameraFollow::FitToPlayableArea);
    t.Field("ReserveBannerSpace", &CameraFollow::ReserveBannerSpace);
    t.Field("PlayableLeft", &CameraFollow::PlayableLeft);
    t.Field("PlayableRight", &CameraFollow::PlayableRight);
    t.Field("GateViewMargin", &CameraFollow::GateViewMargin);
    t.Field("ScreenMargin", &CameraFollow::ScreenMargin);
    t.Field("FrameAnchor", &CameraFollow::FrameAnchor);
    t.Field("FrameEnemyRange", &CameraFollow::FrameEnemyRange);
    t.Field("FrameLead", &CameraFollow::FrameLead);
    t.Field("FramePushSpeed", &CameraFollow::FramePushSpeed);
    t.Field("MaxDolly", &CameraFollow::MaxDolly);
    t.Field("DollyOutRate", &CameraFollow::DollyOutRate);
    t.Field("DollyInRate", &CameraFollow::DollyInRate);
    t.Field("BodyHeight", &CameraFollow::BodyHeight);
    t.Field("FootingMemory", &CameraFollow::FootingMemory);
    t.Field("JumpFollowShare", &CameraFollow::JumpFollowShare);
    t.Field("JumpFollowLimit", &CameraFollow::JumpFollowLimit);
    t.Method("InitCamera", &CameraFollow::InitCamera);
    t.Method("SetPlayerAsTarget", &CameraFollow::SetPlayerAsTarget);
    t.Method("Victory", &CameraFollow::Victory);
}

void CameraFollow::Awake() {
    instance = this;
}

void CameraFollow::Start() {
    InitCamera();
}

void CameraFollow::InitCamera() {
    if (!target) SetPlayerAsTarget();
    if (target) PlaceAtTarget();
}

void CameraFollow::SetPlayerAsTarget() {
    if (kp::GameObject* player = kp::FindWithTag("Player")) target = player->transform();
}

void CameraFollow::PlaceAtTarget() {
    const kp::Vec3 p = target->position();
    transform()->SetPosition({p.x, p.y - heightOffset, p.z + distanceToTarget});
}

void CameraFollow::Victory() {
    if (!target) return;
    const kp::Vec3 p = target->position();
    transform()->SetPosition({p.x, p.y - heightOffset + 2.5f, p.z + distanceToTarget});
    target_Victory = {p.x, p.y + 1.3f, p.z};
    isVictory = true;
}

void CameraFollow::Update() {
    kp::Transform* rig = transform();
    if (isVictory) {
        // Looking at the point again every frame bends the sideways drift into an orbit.
        rig->LookAt(target_Victory, kp::Vec3(0, 1, 0));
        rig->Translate(rig->right() * (speedRotate_Victory * kp::Time::deltaTime()));
        return;
    }
    const int variant = GameManager::instance ? GameManager::instance->CameraPos : 0;
    if (variant == 0 || variant == 1) Follow(variant == 1);
    if (!target) {
        SetPlayerAsTarget();
        if (target) PlaceAtTarget();
    }
}

void CameraFollow::Follow(bool pickupGame) {
    if (!target) return;
    kp::Transform* rig = transform();
    if (!pickupGame) {
        // A half turn about (0, 180, viewAngle): looks down -z, pitched up by twice atan(viewAngle / 180).
        // Set first, so that framing sees the view this frame ends with.
        rig->SetRotation(glm::normalize(kp::Quat(0.0f, 0.0f, 180.0f, viewAngle)));
    }
    // While time stands still (a hit stop, a pause, a boss's entrance that moves the rig itself)
    // the framing's clamps would snap the rig about: it stays where it is.
    if (FitToPlayableArea && kp::Time::deltaTime() == 0) return;
    // The follow runs on where the rig would be without the framing's pull-back.
    const kp::Vec3 back = -rig->forward();
    const kp::Vec3 c = rig->position() - back * dolly_;
    const kp::Vec3 p = target->position();
    const float dt = kp::Time::deltaTime();
    const float kx = std::clamp(DampX * dt, 0.0f, 1.0f);
    const float ky = std::clamp(DampY * dt, 0.0f, 1.0f);
    const float kz = std::clamp(DampZ * dt, 0.0f, 1.0f);
    const float footing = Footing(p.y);
    const float followY =
        footing + std::min(std::max(p.y - footing, 0.0f) * JumpFollowShare, JumpFollowLimit);
    const std::optional<Framing> frame = FitToPlayableArea ? WorkOutFraming(p, footing) : std::nullopt;

    float x = c.x + ((frame ? frame->goalX : p.x) - c.x) * kx;
    if (frame) {
        // The damped follow lags a unit knocked flying; the rig is pushed after it, faster.
        const float push = FramePushSpeed * dt;
        if (x < frame->keepMinX) x = std::min(frame->keepMinX, x + push);
        if (x > frame->keepMaxX) x = std::max(frame->keepMaxX, x - push);
        x = std::clamp(x, frame->holdMinX, frame->holdMaxX);
    }
    const float maxRight = frame && frame->maxRight ? *frame->maxRight : MaxRight;
    const float minLeft = frame && frame->minLeft ? *frame->minLeft : MinLeft;
    float rightLimit = maxRight;
    if (!CurrentAreaCollider) {
        UseWaveAreaCollider = false;
    } else if (UseWaveAreaCollider) {
        rightLimit = frame && frame->gateLimit
                         ? *frame->gateLimit
                         : CurrentAreaCollider->transform()->position().x + AreaColliderViewOffset;
    }
    if (x < rightLimit)
        x = rightLimit;
    else if (x > minLeft)
        x = minLeft;

    float goalY = followY - heightOffset;
    if (pickupGame) goalY += heightOffset_PG;
    if (frame) {
        if (frame->lowY) goalY = std::max(goalY, *frame->lowY);
        if (frame->highY) goalY = std::min(goalY, *frame->highY);  // the feet come first
    }
    const float y = c.y + (goalY - c.y) * ky;
    const float z = FollowZAxis ? c.z + ((p.z + distanceToTarget) - c.z) * kz : distanceToTarget;
    if (frame) {
        const float rate = frame->dolly > dolly_ ? DollyOutRate : DollyInRate;
        dolly_ += (frame->dolly - dolly_) * std::clamp(rate * dt, 0.0f, 1.0f);
    } else {
        dolly_ = 0;
    }
    rig->SetPosition(kp::Vec3(x, y, z) + AdditionalOffset + back * dolly_);
}

float CameraFollow::Footing(float y) {
    if (footingOf_ != target.get()) {
        footing_.clear();
        footingOf_ = target.get();
    }
    const double now = kp::Time::timeAsDouble();
    while (!footing_.empty() && footing_.back().y >= y)
        footing_.pop_back();
    footing_.push_back({now, y});
    while (footing_.front().time < now - FootingMemory)
        footing_.pop_front();
    return footing_.front().y;
}

std::optional<kp::CameraView> CameraFollow::RigView() const {
    const kp::Camera* camera = kp::Camera::main();
    if (!camera) return std::nullopt;
    kp::CameraParams params = camera->params();
    params.position = transform()->position();
    return kp::RenderSystem::ScreenDevice().MakeView(params);
}

std::optional<CameraFollow::Framing> CameraFollow::WorkOutFraming(const kp::Vec3& p, float footing) const {
    const std::optional<kp::CameraView> view = RigView();
    if (!view) return std::nullopt;
    const kp::ScreenRect area = PlayableArea::Current(ReserveBannerSpace);
    const float margin = ScreenMargin * view->viewport().height;
    float left = area.x + margin, right = area.x + area.width - margin;
    if (right < left) left = right = area.x + area.width * 0.5f;
    float bottom = area.y + margin, top = area.y + area.height - margin;
    if (top < bottom) bottom = top = area.y + area.height * 0.5f;

    // The fighter is framed by the middle of its body at its footing, so a jump does not move the
    // rig sideways; the level's ends and the gate are solved in its lane.
    const kp::Vec3 feet(p.x, footing, p.z);
    const kp::Vec3 middle = feet + kp::Vec3(0, BodyHeight * 0.5f, 0);
    // Rig moves are solved on the view as it stands and applied to the place the follow works on.
    const kp::Vec3 base = transform()->position() - AdditionalOffset + transform()->forward() * dolly_;
    const float rigX = base.x, rigY = base.y;
    const auto hold = HoldRange(*view, middle, left, right);
    const auto anchor = RigShift(*view, middle, 0, left + (right - left) * FrameAnchor);
    if (!hold || !anchor) return std::nullopt;

    Framing f;
    f.holdMinX = rigX + hold->first;
    f.holdMaxX = rigX + hold->second;
    f.goalX = rigX + *anchor;

    // Take in the engaging enemies, nearest first, as long as each still fits with the others.
    struct Foe {
        float apart;     // along x from the fighter
        kp::Vec3 now;    // the middle of its body
        kp::Vec3 later;  // where it is headed
    };
    std::vector<Foe> foes;
    for (const kp::Ref<kp::GameObject>& ref : EnemyManager::activeEnemies) {
        const kp::GameObject* g = ref.get();
        if (!g || !g->activeInHierarchy()) continue;
        const EnemyActions* body = g->GetComponent<EnemyActions>();
        if (!body || body->enemyState == UNITSTATE::DEATH || body->enemyTactic != ENEMYTACTIC::ENGAGE)
            continue;
        const kp::Vec3 at = g->transform()->position();
        const float apart = std::fabs(at.x - p.x);
        if (apart >= FrameEnemyRange) continue;
        // A unit knocked flying is framed where it is headed, so the rig sets off at once.
        const auto* rb = g->GetComponent<kp::Rigidbody>();
        const float ahead = rb ? rb->velocity().x * FrameLead : 0.0f;
        const kp::Vec3 centre = at + kp::Vec3(0, BodyHeight * 0.5f, 0);
        foes.push_back({apart, centre, centre + kp::Vec3(ahead, 0, 0)});
    }
    std::sort(foes.begin(), foes.end(), [](const Foe& a, const Foe& b) { return a.apart < b.apart; });
    float lo = f.holdMinX, hi = f.holdMaxX;
    for (const Foe& foe : foes) {
        auto range = HoldRange(*view, foe.now, left, right);
        if (!range) continue;
        if (const auto later = HoldRange(*view, foe.later, left, right)) {
            const float a = std::max(range->first, later->first), b = std::min(range->second, later->second);
            if (a <= b) range = std::pair{a, b};
        }
        const float a = std::max(lo, rigX + range->first), b = std::min(hi, rigX + range->second);
        if (a <= b) lo = a, hi = b;
    }
    f.goalX = std::clamp(f.goalX, lo, hi);
    f.keepMinX = lo;
    f.keepMaxX = hi;

    // Pull back when the fighter and its foes spread wider than the rectangle shows: the width
    // seen at the fighter's depth grows with that depth.
    if (MaxDolly > 0) {
        float least = middle.x, most = middle.x;
        for (const Foe& foe : foes) {
            least = std::min({least, foe.now.x, foe.later.x});
            most = std::max({most, foe.now.x, foe.later.x});
        }
        const float width = hold->second - hold->first;
        const float depth = view->WorldToScreenPoint(middle).z;
        if (width > 0 && depth > 0)
            f.dolly = std::clamp(dolly_ + depth * ((most - least + kDollySlack) / width - 1), 0.0f, MaxDolly);
    }

    if (PlayableLeft > PlayableRight) {
        if (auto s = RigShift(*view, {PlayableLeft, middle.y, p.z}, 0, left)) f.minLeft = rigX + *s;
        if (auto s = RigShift(*view, {PlayableRight, middle.y, p.z}, 0, right)) f.maxRight = rigX + *s;
    }
    if (CurrentAreaCollider) {
        const float gateX = CurrentAreaCollider->transform()->position().x;
        if (auto s = RigShift(*view, {gateX - GateViewMargin, middle.y, p.z}, 0, right))
            f.gateLimit = rigX + *s;
    }

    if (auto s = RigShift(*view, {p.x, footing + BodyHeight, p.z}, 1, top)) f.lowY = rigY + *s;
    if (auto s = RigShift(*view, feet, 1, bottom)) f.highY = rigY + *s;
    return f;
}

}  // namespace KEZO
