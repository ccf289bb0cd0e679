/*
 * Describes the catalogue's records to the data loader, rejects a catalogue the game could not
 * survive, and decides which job is active. The smaller Reflect methods serve the nested records,
 * and LevelData::Reflect is the root that ends with a check over the whole catalogue. Load fetches
 * the asset, rebuilds the labels and then sets gameSelect from either the SelectJob override or
 * the authored value. The override is one process-wide number, so a change to it reaches
 * gameSelect only at the next Load.
 */
#include "data/LevelData.h"

#include "data/CatalogueValidator.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/GameObject.h"
#include "platform/core/Resources.h"

namespace KEZO {

namespace kp = kezo::platform;

void SoundThemes_Data::Reflect(kp::RecordBuilder<SoundThemes_Data>& r) {
    r.Field("name", &SoundThemes_Data::name).Field("Sound", &SoundThemes_Data::Sound);
}

void CharacterData::Reflect(kp::RecordBuilder<CharacterData>& r) {
    r.Field("name", &CharacterData::name)
        .Field("CharID", &CharacterData::CharID)
        .Field("NameOnGame", &CharacterData::NameOnGame)
        .Field("Prefab", &CharacterData::Prefab)
        .Field("GhiChu", &CharacterData::GhiChu)
        .Field("MaxHP", &CharacterData::MaxHP)
        .Field("Power", &CharacterData::Power)
        .Field("Speed", &CharacterData::Speed)
        .Field("Jump", &CharacterData::Jump);
}

void Enemy_Para::Reflect(kp::RecordBuilder<Enemy_Para>& r) {
    r.Field("GhiChu", &Enemy_Para::GhiChu)
        .Field("Level", &Enemy_Para::Level)
        .Field("MaxHp", &Enemy_Para::MaxHp)
        .Field("WalkSpeed", &Enemy_Para::WalkSpeed)
        .Field("Damage_Attack1", &Enemy_Para::Damage_Attack1)
        .Field("Damage_Attack2", &Enemy_Para::Damage_Attack2)
        .Field("Damage_Attack3", &Enemy_Para::Damage_Attack3)
        .Field("HitZ_Range", &Enemy_Para::HitZ_Range)
        .Field("DefendChance", &Enemy_Para::DefendChance);
}

void EnemyData::Reflect(kp::RecordBuilder<EnemyData>& r) {
    r.Field("name", &EnemyData::name)
        .Field("enemyID", &EnemyData::enemyID)
        .Field("Prefab", &EnemyData::Prefab)
        .Field("ThongSo_Enemy", &EnemyData::ThongSo_Enemy)
        .Field("Group1", &EnemyData::Group1)
        .Field("Group2", &EnemyData::Group2);
}

void Reskin_job_Setting::Reflect(kp::RecordBuilder<Reskin_job_Setting>& r) {
    r.Field("isPickupGame", &Reskin_job_Setting::isPickupGame)
        .Field("isReviveEnable", &Reskin_job_Setting::isReviveEnable)
        .Field("CameraPos", &Reskin_job_Setting::CameraPos)
        .Field("KnockDown_Hit_P", &Reskin_job_Setting::KnockDown_Hit_P)
        .Field("KnockDown_UP_P", &Reskin_job_Setting::KnockDown_UP_P)
        .Field("KnockDown_Force_P", &Reskin_job_Setting::KnockDown_Force_P)
        .Field("KnockDown_Hit_E", &Reskin_job_Setting::KnockDown_Hit_E)
        .Field("KnockDown_UP_E", &Reskin_job_Setting::KnockDown_UP_E)
        .Field("KnockDown_Force_E", &Reskin_job_Setting::KnockDown_Force_E)
        .Field("NumberLevel", &Reskin_job_Setting::NumberLevel);
}

void PlayerList::Reflect(kp::RecordBuilder<PlayerList>& r) {
    // shopCost is read as a plain number whose meaning depends on its range: in a job with 10
    // levels, -3 is a lock that opens once level 3 is passed. IsSensibleShopCost holds the full
    // rule.
    r.Field("charName", &PlayerList::charName).Field("shopCost", &PlayerList::shopCost);
}

void Enemy_Level_Scene::Reflect(kp::RecordBuilder<Enemy_Level_Scene>& r) {
    r.Field("sceneName", &Enemy_Level_Scene::sceneName)
        .Field("enemyGroup", &Enemy_Level_Scene::enemyGroup)
        .Field("music", &Enemy_Level_Scene::music);
}

void Reskin_job::Reflect(kp::RecordBuilder<Reskin_job>& r) {
    // The second key is spelled with an accent, GhiChú, unlike GhiChu in CharacterData and
    // Enemy_Para. The two spellings are different names, so data for this record must use the
    // accented one.
    r.Field("GameName", &Reskin_job::GameName)
        .Field("GhiChú", &Reskin_job::GhiChú)
        .Field("myReskin_Job_Setting", &Reskin_job::myReskin_Job_Setting)
        .Field("playerList", &Reskin_job::playerList)
        .Field("playerListLeng", &Reskin_job::playerListLeng)
        .Field("enemy_Level_Scene", &Reskin_job::enemy_Level_Scene);
}

void Enemy_List_4_Level::Reflect(kp::RecordBuilder<Enemy_List_4_Level>& r) {
    r.Field("LV1_Enemy", &Enemy_List_4_Level::LV1_Enemy)
        .Field("LV2_Enemy", &Enemy_List_4_Level::LV2_Enemy)
        .Field("LV3_Enemy", &Enemy_List_4_Level::LV3_Enemy)
        .Field("Boss_Enemy", &Enemy_List_4_Level::Boss_Enemy);
}

void LevelData::Reflect(kp::RecordBuilder<LevelData>& r) {
    // Whatever the data holds for strTabsName and strGameName is replaced by RebuildLabels during
    // Load, so editing those two lists in the asset has no effect on what Load returns.
    r.Field("strTabsName", &LevelData::strTabsName)
        .Field("strGameName", &LevelData::strGameName)
        .Field("mySoundThemeData", &LevelData::mySoundThemeData)
        .Field("charData", &LevelData::charData)
        .Field("enermyData", &LevelData::enermyData)
        .Field("enemyGroup", &LevelData::enemyGroup)
        .Field("mapData", &LevelData::mapData)
        .Field("musicClip", &LevelData::musicClip)
        .Field("musicName", &LevelData::musicName)
        .Field("musicID", &LevelData::musicID)
        .Field("fixID", &LevelData::fixID)
        .Field("gameSelect", &LevelData::gameSelect)
        .Field("gameSelect_review", &LevelData::gameSelect_review)
        .Field("myReskinJob", &LevelData::myReskinJob)
        // What would hang or abort the game is refused here
        // and not only by `kezo validate`: a catalogue with 2,000,000,000 levels aborted on
        // allocation.
        .Check([](LevelData& data, kp::JsonRef, kp::LoadContext& ctx) {
            // No build list is passed, so map scenes are not checked against one here. The first
            // fatal fault ends the check with a message made of its field path and problem, while
            // faults that are not fatal are skipped and the catalogue still loads.
            for (const CatalogueFault& fault : FindCatalogueFaults(data, nullptr))
                if (fault.fatal) return ctx.Fail(fault.field + ": " + fault.what);
            return true;
        });
}

// Assigns both lists afresh instead of appending, so calling it on every Load still leaves six tab
// names and fifteen game names.
void LevelData::RebuildLabels() {
    strTabsName = {"Game", "Player", "Enemy", "EnemyGroup", "Map", "Music"};
    strGameName = {"G1", "G2",  "G3",  "G4",  "G5",  "G6",  "G7", "G8",
                   "G9", "G10", "G11", "G12", "G13", "G14", "G15"};
}

namespace {
// The job override, where -1 means none. It lives in memory only and is gone when the process
// ends.
int gSelectedJob = -1;
}  // namespace

// Every negative argument is folded into -1, so SelectJob(-5) clears the override just as
// SelectJob(-1) does. There is no upper check: the caller must pass an index that exists in
// myReskinJob. A catalogue that is already loaded keeps its gameSelect until Load runs again.
void LevelData::SelectJob(int job) {
    gSelectedJob = job < 0 ? -1 : job;
}

int LevelData::SelectedJob() {
    return gSelectedJob;
}

std::shared_ptr<LevelData> LevelData::Load() {
    std::shared_ptr<LevelData> data = kp::Resources::LoadAsset<LevelData>(ResourceName);
    // A failed load is passed on as null, so callers must test the result before using it.
    if (!data) return data;
    data->RebuildLabels();
    // Applied on every load, not once, so that an override set after a first load still reaches
    // every reader, and clearing it gives the authored job back.
    if (data->shippedGameSelect < 0) data->shippedGameSelect = data->gameSelect;
    // The authored value has to be saved before this line overwrites gameSelect, and only while
    // shippedGameSelect is still negative; otherwise a later Load would take an override for the
    // authored job. With an authored 2, SelectJob(5) makes the next Load give 5, and after
    // SelectJob(-1) it gives 2 again. Job 0 is a valid override, hence the comparison with >= 0.
    data->gameSelect = gSelectedJob >= 0 ? gSelectedJob : data->shippedGameSelect;
    return data;
}

}  // namespace KEZO
