// Measures how well the level camera keeps the fight where the player can see it. It runs the
// program exactly as `kezo` would with the same options (usually a bot run of one level at one
// screen size) and, after every frame of play, projects the fighter and every enemy engaging it
// with the main camera and counts the frames in which each lies inside the playable rectangle
// (the screen less the HUD panels, the touch controls and a bottom banner's room).
//
//   kezo-framing [--fighter-floor PCT] [--enemy-floor PCT] KEZO-OPTIONS...
//
// Prints one line "framing: fighter F% of N frames, engaged enemies E% of M" and exits 3 when a
// share is below its floor (the run's own exit code otherwise).
//
// A frame of play: the fighter is alive, the level not yet won, the HUD is shown, and time runs
// (a hit stop, a pause or a boss's entrance, when the camera may visit the boss, hold the fight). A unit's
// point is the middle of its body (its capsule's centre). An enemy is engaged while the enemy
// manager has it on the engage tactic, it has come within `kReach` of the fighter in the last
// `kStaysEngaged` seconds and it is not further from it than `kFightWidth` (about the width of a
// 16:9 screen): walking in from where its wave put it does not count, being knocked away does,
// and one left behind (the fighter off for a health pack) or stuck far off drops out. The second line also
// counts the engage-tactic enemies that have merely spotted the fighter, and says where the ones outside
// were.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Game.h"
#include "app/GameLink.h"
#include "app/Program.h"
#include "enemies/EnemyActions.h"
#include "enemies/EnemyManager.h"
#include "level/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "player/PlayerCombat.h"
#include "ui/UIManager.h"
#include "world/PlayableArea.h"

namespace {

namespace kp = kezo::platform;

constexpr float kReach = 2.5f;         // along x, in the fighter's lane or not
constexpr double kStaysEngaged = 6.0;  // seconds of game time
constexpr float kFightWidth = 12.0f;   // along x

struct Tally {
    long inside = 0;
    long all = 0;
    double share() const {
        return all > 0 ? 100.0 * static_cast<double>(inside) / static_cast<double>(all) : 100.0;
    }
};

struct Report {
    Tally fighter, enemies;
    Tally spotted;                                                       // engage tactic, fighter seen
    long enemyLeft = 0, enemyRight = 0, enemyBelow = 0, enemyAbove = 0;  // engaged ones outside
};

Report& TheReport() {
    static Report report;
    return report;
}

// The middle of a unit's body in world space.
kp::Vec3 BodyPoint(const kp::GameObject& unit) {
    if (const auto* capsule = unit.GetComponent<kp::CapsuleCollider>())
        return unit.transform()->TransformPoint(capsule->center);
    return unit.transform()->position() + kp::Vec3(0, 0.9f, 0);
}

class FramingMeter : public kp::EngineSystem {
  public:
    void EndFrame() override {
        const KEZO::PlayerCombat* fighter = KEZO::PlayerCombat::instance.get();
        const KEZO::GameManager* level = KEZO::GameManager::instance.get();
        const KEZO::UIManager* ui = KEZO::UIManager::instance.get();
        const kp::Camera* camera = kp::Camera::main();
        if (!fighter || fighter->isDead || !fighter->gameObject()->activeInHierarchy() || !camera) return;
        if (level && level->isVictory) return;
        if (kp::Time::deltaTime() == 0) return;
        const kp::GameObject* hud = ui ? ui->GetPanel_by_Name("HUD") : nullptr;
        if (!hud || !hud->activeInHierarchy()) return;

        const kp::ScreenRect area = KEZO::PlayableArea::Current(true);
        Report& r = TheReport();
        const kp::Vec3 me = camera->WorldToScreenPoint(BodyPoint(*fighter->gameObject()));
        r.fighter.all += 1;
        r.fighter.inside += me.z > 0 && area.Contains(kp::Vec2(me)) ? 1 : 0;
        const float fighterX = fighter->transform()->position().x;
        for (const kp::Ref<kp::GameObject>& ref : KEZO::EnemyManager::activeEnemies) {
            const kp::GameObject* enemy = ref.get();
            if (!enemy || !enemy->activeInHierarchy()) continue;
            const auto* body = enemy->GetComponent<KEZO::EnemyActions>();
            if (!body || !body->targetSpotted || body->enemyState == KEZO::UNITSTATE::DEATH ||
                body->enemyTactic != KEZO::ENEMYTACTIC::ENGAGE)
                continue;
            const kp::Vec3 s = camera->WorldToScreenPoint(BodyPoint(*enemy));
            const bool in = s.z > 0 && area.Contains(kp::Vec2(s));
            r.spotted.all += 1;
            r.spotted.inside += in ? 1 : 0;
            const double now = kp::Time::timeAsDouble();
            const float apart = std::abs(enemy->transform()->position().x - fighterX);
            if (apart < kReach) lastNear_[enemy] = now;
            const auto near = lastNear_.find(enemy);
            if (near == lastNear_.end() || now - near->second > kStaysEngaged || apart > kFightWidth)
                continue;
            r.enemies.all += 1;
            r.enemies.inside += in ? 1 : 0;
            if (in) continue;
            if (s.x < area.x)
                r.enemyLeft += 1;
            else if (s.x >= area.x + area.width)
                r.enemyRight += 1;
            else if (s.y < area.y)
                r.enemyBelow += 1;
            else
                r.enemyAbove += 1;
        }
    }
    void OnSceneUnloading() override { lastNear_.clear(); }
    void OnObjectDestroyed(kp::GameObject* object) override { lastNear_.erase(object); }

  private:
    std::unordered_map<const kp::GameObject*, double> lastNear_;  // game time each was last in reach
};

// Takes "--NAME VALUE" out of the arguments; returns the value or `fallback`.
double TakeOption(std::vector<char*>& args, const std::string& name, double fallback) {
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == name) {
            const double value = std::atof(args[i + 1]);
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return value;
        }
    }
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const double fighterFloor = TakeOption(args, "--fighter-floor", 0);
    const double enemyFloor = TakeOption(args, "--enemy-floor", 0);

    kezo::app::RegisterGame();
    kezo::app::RegisterGameStartup([](kp::Engine& engine, const kezo::app::Options&) {
        engine.AddSystem(std::make_unique<FramingMeter>());
    });
    const int code = kezo::app::RunProgram(static_cast<int>(args.size()), args.data());

    const Report& r = TheReport();
    std::printf("framing: fighter %.2f%% of %ld frames, engaged enemies %.2f%% of %ld\n", r.fighter.share(),
                r.fighter.all, r.enemies.share(), r.enemies.all);
    std::printf(
        "engaged enemies outside: %ld left, %ld right, %ld below, %ld above; with those walking in: %.2f%% "
        "of %ld\n",
        r.enemyLeft, r.enemyRight, r.enemyBelow, r.enemyAbove, r.spotted.share(), r.spotted.all);
    if (code != 0) return code;
    if (r.fighter.share() < fighterFloor || r.enemies.share() < enemyFloor) return 3;
    return 0;
}
