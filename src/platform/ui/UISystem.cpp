/*
 * Lays out the active canvases, turns their graphics into quads, and turns pointer reports into
 * enter, exit, down, up, click and drag calls. BeginFrame polls input, lays out and then handles
 * the pointers; DrawOverlay lays out once more and draws. Both sides share entries_, the visible
 * graphics in drawing order, which raycasts read backwards to meet the topmost first. dispatched_
 * counts handler calls and layoutStamp_ keeps its value at the last layout, so a raycast after a
 * handler has run works on a fresh layout.
 */
#include "platform/ui/UISystem.h"

#include <algorithm>

#include "platform/ads/AdsSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UIKinds.h"

namespace kezo::platform {

namespace {
GameObject* Parent(GameObject* g) {
    Transform* p = g->transform()->parent();
    return p ? p->gameObject() : nullptr;
}
// Seconds between two presses, not releases, on the same handler for the click count to go up.
constexpr float kDoubleClickTime = 0.3f;
}  // namespace

// The device may be null: layout and pointer events still work, with headlessScreen_ as the size.
UISystem::UISystem(RenderDevice* device, int overlayOrder) : device_(device) {
    if (device_) device_->AddOverlay(this, overlayOrder);
}

UISystem::~UISystem() {
    // The device was given a plain pointer to this object, so it must be taken back before the
    // object goes, while the device is still alive.
    if (device_) device_->RemoveOverlay(this);
}

UISystem* UISystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<UISystem>() : nullptr;
}

Vec2 UISystem::screenSize() const {
    if (device_ && device_->width() > 0 && device_->height() > 0)
        return Vec2(static_cast<float>(device_->width()), static_cast<float>(device_->height()));
    return headlessScreen_;
}

// ---- Layout ---------------------------------------------------------------------------------

void UISystem::LayoutAll(const Vec2& screen) {
    entries_.clear();
    std::vector<Canvas*> roots;
    for (Canvas* c : Canvas::ActiveCanvases())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    // Later canvases draw over earlier ones. With equal sortingOrder the one enabled last comes on
    // top: orders 0, 5, 0 with serials 1, 2, 3 end up as serials 1, 3, 2.
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->enableSerial() < b->enableSerial();
    });
    double now = Time::clock().unscaledTime;
    // Unscaled time keeps tints fading while game time is stopped. The first layout steps by zero,
    // and so does another layout at the same clock reading, so repeated layouts do not speed up a
    // fade.
    float tintStep = lastTintTime_ < 0 ? 0.0f : static_cast<float>(now - lastTintTime_);
    lastTintTime_ = now;
    // Roots get their size before the walk, because the rectangles of everything below are derived
    // from theirs.
    for (Canvas* c : roots)
        c->FitToScreen(screen);
    // The walk follows the list of what is shown, made again when what hangs under the canvases
    // changed; a change made by the walk itself (none of ours) has it walked again at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (roots != walkRoots_ || Transform::watchedStructureChanges() != walkStructure_) BuildWalk(roots);
        // A second attempt starts from an empty list, or graphics from the first would be listed
        // twice.
        entries_.clear();
        RunWalk();
        // If the second attempt also sees a change, walkStructure_ stays behind the count and the
        // next LayoutAll builds the list again.
        if (Transform::watchedStructureChanges() == walkStructure_) break;
    }
    for (const Entry& e : entries_)
        e.graphic->UpdateTint(tintStep);
    layoutStamp_ = dispatched_;
}

// Flattens the hierarchies into walk_, depth first, so that a parent stands before its children
// and siblings keep their order. RunWalk relies on that to find the parent's state already filled
// in, and drawing order follows from it.
void UISystem::BuildWalk(const std::vector<Canvas*>& roots) {
    walkRoots_ = roots;
    // Everything under a canvas is watched, so that a change to it shows in the structure count.
    for (Canvas* c : roots)
        if (!c->transform()->watched()) c->transform()->WatchSubtree();
    walkStructure_ = Transform::watchedStructureChanges();
    walk_.clear();
    walkParts_.clear();
    std::vector<std::pair<Transform*, int>> open;  // an object still to list, and its parent's place
    for (Canvas* c : roots) {
        open.emplace_back(c->transform(), -1);
        while (!open.empty()) {
            // Copied rather than bound by reference, as pop_back destroys the element.
            auto [t, parent] = open.back();
            open.pop_back();
            GameObject* g = t->gameObject();
            // The children are not pushed either, so the whole subtree is left out until the next
            // BuildWalk.
            if (!g->activeSelf() || g->destroyRequested()) continue;
            WalkNode n;
            n.object = g;
            n.rect = FindRectTransform(g);
            n.parent = parent;
            n.firstPart = static_cast<uint32_t>(walkParts_.size());
            for (const auto& comp : g->components()) {
                const uint8_t k = UIKindsOf(comp.get());
                // A RectTransform is already held in n.rect, so only components with some other
                // role are listed. The parts of one object lie side by side, which lets firstPart
                // and partCount describe them.
                if (k & ~kUIRect) walkParts_.push_back({comp.get(), k});
                n.kinds |= k;
            }
            n.partCount = static_cast<uint32_t>(walkParts_.size()) - n.firstPart;
            const int at = static_cast<int>(walk_.size());
            walk_.push_back(n);
            // Children in order: pushed last to first.
            const std::vector<Transform*>& children = t->children();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                open.emplace_back(*it, at);
        }
    }
    // Where each object's subtree ends, to pass over it when it is hidden in the walk.
    for (size_t i = walk_.size(); i-- > 0;) {
        // Going backwards, children hand their end to the parent before it is read. For a root 0
        // with children 1 and 3, where 2 is a child of 1, the ends are 4, 3, 3, 4: hiding 1 jumps
        // straight to 3.
        if (walk_[i].end < i + 1) walk_[i].end = static_cast<uint32_t>(i + 1);
        if (walk_[i].parent >= 0) {
            WalkNode& p = walk_[static_cast<size_t>(walk_[i].parent)];
            p.end = std::max(p.end, walk_[i].end);
        }
    }
    walkState_.resize(walk_.size());
}

// Visits each shown object once, and the order of steps within it matters: group alpha, fitters,
// placing in the parent, layout groups and widgets, then its graphics. The resulting state is
// stored last for the children, which come later in the list.
void UISystem::RunWalk() {
    for (size_t i = 0; i < walk_.size();) {
        const WalkNode& n = walk_[i];
        GameObject* g = n.object;
        // Hidden or going by code earlier in this walk: its subtree is passed over, as a walk of
        // the hierarchy itself would.
        if (!g->activeSelf() || g->destroyRequested()) {
            i = n.end;
            continue;
        }
        const bool isRoot = n.parent < 0;
        // A root starts from the default state. The conditional yields a temporary that the
        // reference keeps alive.
        const WalkState& up = isRoot ? WalkState{} : walkState_[static_cast<size_t>(n.parent)];
        float alpha = up.alpha;
        bool blocks = up.blocks;
        const WalkPart* parts = walkParts_.data() + n.firstPart;
        if (n.kinds & kUICanvasGroup)
            for (uint32_t p = 0; p < n.partCount; ++p) {
                if (!(parts[p].kinds & kUICanvasGroup) || !parts[p].component->enabled()) continue;
                auto* group = static_cast<CanvasGroup*>(parts[p].component);
                // Starts afresh instead of inheriting: under a parent alpha of 0.5, a group of 0.8
                // gives 0.4, but 0.8 when it ignores its parents.
                if (group->ignoreParentGroups) {
                    alpha = 1.0f;
                    blocks = true;
                }
                alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
                // Once a group has turned raycasts off, nothing below can turn them on again
                // except a group that ignores its parents.
                blocks = blocks && group->blocksRaycasts;
            }
        if (n.kinds & kUIFitter)
            for (uint32_t p = 0; p < n.partCount; ++p)
                if ((parts[p].kinds & kUIFitter) && parts[p].component->enabled())
                    static_cast<ContentSizeFitter*>(parts[p].component)->Fit();
        RectTransform* rt = n.rect;
        // A root is skipped because FitToScreen has already placed it.
        if (!isRoot && rt) rt->ApplyToTransform(up.rect);
        if (n.kinds & (kUILayoutGroup | kUISlider | kUISelectable | kUIGraphic))
            for (uint32_t p = 0; p < n.partCount; ++p) {
                Component* c = parts[p].component;
                const uint8_t k = parts[p].kinds;
                if (!(k & (kUILayoutGroup | kUISlider | kUISelectable)) || !c->enabled()) continue;
                // The children are visited later in this walk, so the arrangement made here takes
                // effect in the same layout.
                if (k & kUILayoutGroup) static_cast<LayoutGroup*>(c)->ArrangeChildren();
                if (k & kUISlider) static_cast<Slider*>(c)->UpdateVisuals();
                if (k & kUISelectable) static_cast<Selectable*>(c)->RefreshState();
            }
        // Appended in walk order, so a child draws over its parent. Each entry carries the alpha
        // and blocking of the groups above it.
        if (n.kinds & kUIGraphic)
            for (uint32_t p = 0; p < n.partCount; ++p)
                if ((parts[p].kinds & kUIGraphic) && parts[p].component->enabled())
                    entries_.push_back({static_cast<Graphic*>(parts[p].component), alpha, blocks});
        // The rectangle the children anchor to: nothing below changes this object's own (a fitter or
        // a layout group sizes the object it sits on before this point, or the children).
        WalkState& state = walkState_[i];
        state.rect = !rt ? UIRect{} : isRoot ? rt->rect() : rt->RectIn(up.rect);
        state.alpha = alpha;
        state.blocks = blocks;
        ++i;
    }
}

void UISystem::LayoutNow() {
    LayoutAll(screenSize());
}

void UISystem::BuildQuads() {
    // Emptied here so that callers can build again after an atlas reset without doubling the
    // quads.
    quads_.clear();
    for (const Entry& e : entries_) {
        Color c = e.graphic->FinalColor(e.alpha);
        // A fully transparent graphic draws nothing but stays in entries_, so it can still be hit
        // by a raycast.
        if (c.a <= 0.0f) continue;
        e.graphic->Populate(quads_, c);
    }
}

const std::vector<UIQuad>& UISystem::BuildDrawList() {
    LayoutAll(screenSize());
    uint32_t generation = GlyphAtlas::Get().generation();
    BuildQuads();
    // Text laid out before a glyph atlas reset in this very build points into the old atlas.
    if (GlyphAtlas::Get().generation() != generation) BuildQuads();
    return quads_;
}

// ---- Raycasts -------------------------------------------------------------------------------

std::vector<GameObject*> UISystem::RaycastAll(const Vec2& screenPoint) {
    // Laid out again if a handler has run since the last layout, or if there are no entries, as
    // before the first one.
    if (layoutStamp_ != dispatched_ || entries_.empty()) LayoutAll(screenSize());
    std::vector<GameObject*> hits;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        Graphic* g = it->graphic;
        // The enabled state is asked again because entries_ dates from the last layout and the
        // graphic may have been switched off since.
        if (!it->blocks || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
        RectTransform* rt = g->rectTransform();
        Vec2 local;
        if (!rt || !RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screenPoint, nullptr, local))
            continue;
        if (g->HitsLocalPoint(local)) hits.push_back(g->gameObject());
    }
    return hits;
}

GameObject* UISystem::Raycast(const Vec2& screenPoint) {
    std::vector<GameObject*> hits = RaycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front();
}

bool UISystem::IsPointerOverUI(int id) const {
    // Answers from the hit stored when the pointer was last processed, without a new raycast; an
    // unknown id counts as not over the UI.
    auto it = pointers_.find(id);
    return it != pointers_.end() && it->second.lastHit.get() != nullptr;
}

// ---- Events ---------------------------------------------------------------------------------

template <class Handler, class Call>
bool UISystem::Execute(GameObject* target, Call call) {
    if (!target || !target->activeInHierarchy()) return false;
    // Handlers are gathered as Refs first, because a call may remove components or destroy the
    // object while this loop is running. Each one is checked again just before its turn.
    std::vector<Ref<Component>> handlers;
    for (const auto& c : target->components())
        if (dynamic_cast<Handler*>(c.get())) handlers.emplace_back(c.get());
    bool any = false;
    for (const Ref<Component>& ref : handlers) {
        Component* c = ref.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        // Counted before the call, so a raycast made inside the handler already finds the layout
        // out of date.
        ++dispatched_;
        call(*dynamic_cast<Handler*>(c));
        any = true;
    }
    return any;
}

// Climbs from the object hit to the nearest ancestor with an enabled handler, so that a press on a
// label reaches the button around it. A null start gives nullptr.
template <class Handler>
GameObject* UISystem::FindHandler(GameObject* start) {
    for (GameObject* g = start; g; g = Parent(g))
        for (const auto& c : g->components())
            if (dynamic_cast<Handler*>(c.get()) && c->isActiveAndEnabled()) return g;
    return nullptr;
}

// A snapshot of the state: later changes do not reach data already built, so DragStep makes a new
// one after changing the press.
PointerEventData UISystem::MakeData(const PointerState& s, GameObject* hit, const Vec2& delta) const {
    PointerEventData d;
    d.pointerId = s.id;
    d.position = s.position;
    d.delta = delta;
    d.pressPosition = s.pressPosition;
    d.pressTime = s.pressTime;
    d.clickCount = s.clickCount;
    d.dragging = s.dragging;
    d.eligibleForClick = s.eligibleForClick;
    d.pointerEnter = s.enter.get();
    d.pointerPress = s.press.get();
    d.rawPointerPress = s.rawPress.get();
    d.pointerDrag = s.drag.get();
    d.pointerCurrentRaycast = hit;
    return d;
}

void UISystem::Pointer(int id, const Vec2& screenPosition, bool down) {
    // Only noted here and handled in the next ProcessPointers; a later report for the same id
    // before then replaces this one.
    Report& r = reports_[id];
    r.position = screenPosition;
    r.down = down;
    r.cancel = false;
}

void UISystem::CancelPointer(int id) {
    auto it = pointers_.find(id);
    Report& r = reports_[id];
    // A known pointer is cancelled where it last was. With down false and cancel true it goes
    // through Release, which sends the up but no click.
    r.position = it != pointers_.end() ? it->second.position : r.position;
    r.down = false;
    r.cancel = true;
}

void UISystem::PollInput() {
    // Touches carry their finger ids; the mouse arrives as finger 0 while its button is down.
    // Pointers injected through Pointer() for the same id win.
    // A press on an ad (banner, full-screen ad, consent form) belongs to the ad, not to the game's
    // widgets: it is cancelled here.
    const AdsSystem* ads = AdsSystem::Find();
    bool finger0 = false;
    for (int i = 0, n = Input::touchCount(); i < n; ++i) {
        Touch t = Input::GetTouch(i);
        finger0 = finger0 || t.fingerId == 0;
        // An injected report is already there and is kept.
        if (reports_.count(t.fingerId)) continue;
        Report& r = reports_[t.fingerId];
        r.position = t.position;
        r.down =
            t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary;
        r.cancel =
            t.phase == TouchPhase::Canceled || (ads && (ads->blocksInput() || ads->Covers(t.position)));
        // A cancelled touch counts as lifted: one that starts on an ad never becomes a press, and
        // one that slides onto an ad is released without a click.
        if (r.cancel) r.down = false;
    }
    // An idle mouse hovers as pointer 0, once it has moved at all: a run without a mouse (a
    // phone, a headless run) keeps it at the origin and must not hover there.
    Vec2 mouse = Input::mousePosition();
    mouseSeen_ = mouseSeen_ || mouse != Vec2(0);
    if (mouseSeen_ && !finger0 && !reports_.count(0)) {
        Report& r = reports_[0];
        r.position = mouse;
        r.down = false;
        r.cancel = false;
    }
}

void UISystem::BeginFrame() {
    if (pollInput_) PollInput();
    // layoutStamp_ tells only of dispatched events, so whatever game code moved needs this full
    // layout before pointers are tested.
    LayoutAll(screenSize());
    ProcessPointers();
}

void UISystem::Render() {
    // Drawing happens in DrawOverlay, called by the device at the end of its frame.
}

void UISystem::OnSceneUnloading() {
    // The pointers themselves stay, with their position and down flag. A finger held across the
    // change is therefore not a new press in the next scene, and lifting it finds nothing to
    // release or click.
    for (auto& [id, s] : pointers_) {
        s.press = s.rawPress = s.drag = s.enter = s.lastPress = s.lastHit = nullptr;
        s.hovered.clear();
        s.dragging = false;
        s.eligibleForClick = false;
    }
}

void UISystem::ProcessPointers() {
    std::map<int, Report> reports;
    // Swapped out first, so that reports made by handlers during this pass wait for the next one.
    reports.swap(reports_);
    std::vector<int> ids;
    for (const auto& [id, s] : pointers_)
        ids.push_back(id);
    for (const auto& [id, r] : reports)
        if (!pointers_.count(id)) ids.push_back(id);
    // Known and newly reported pointers together, in ascending order. With pointers 0 and 1 known
    // and 1 and 2 reported, all three are handled and 0 is treated as gone.
    std::sort(ids.begin(), ids.end());
    for (int id : ids) {
        Report r;
        if (auto it = reports.find(id); it != reports.end()) {
            r = it->second;
        } else {
            r.position = pointers_[id].position;
            r.down = false;
            // A pointer nobody reported is released at its last position, leaves what it hovered,
            // and is then forgotten.
            r.gone = true;
        }
        PointerState& s = pointers_[id];
        s.id = id;
        // A handler of an earlier pointer may have shown or hidden things.
        if (layoutStamp_ != dispatched_) LayoutAll(screenSize());
        ProcessPointer(s, r);
        if (r.gone) pointers_.erase(id);
    }
}

void UISystem::ProcessPointer(PointerState& s, const Report& r) {
    // The first report has no earlier position to compare with, so it counts as no movement.
    Vec2 delta = s.known ? r.position - s.position : Vec2(0);
    s.position = r.position;
    s.known = true;
    GameObject* hit = Raycast(r.position);
    s.lastHit = hit;
    bool pressedNow = r.down && !s.down;
    bool releasedNow = !r.down && s.down;
    // Hover comes before the press, so an object hears enter before down. A pointer that is gone
    // leaves at the very end instead, after its up and click.
    if (!r.gone) UpdateHover(s, hit, delta);
    if (pressedNow) {
        Press(s, hit);
    } else if (s.down && r.down) {
        DragStep(s, hit, delta);
    }
    if (releasedNow) Release(s, hit, r.cancel);
    if (r.gone) UpdateHover(s, nullptr, delta);
}

void UISystem::UpdateHover(PointerState& s, GameObject* hit, const Vec2& delta) {
    // A destroyed object and no object both read as null; wasAssigned tells them apart, so hover
    // state left by a destroyed object is still cleared.
    if (s.enter.get() == hit && s.enter.wasAssigned() == (hit != nullptr)) return;
    std::vector<GameObject*> chain;
    for (GameObject* g = hit; g; g = Parent(g))
        chain.push_back(g);
    std::vector<Ref<GameObject>> old = s.hovered;
    // The new state is stored before any handler is called; the calls below work from the local
    // copies.
    s.enter = hit;
    s.hovered.clear();
    for (GameObject* g : chain)
        s.hovered.emplace_back(g);
    PointerEventData d = MakeData(s, hit, delta);
    for (const Ref<GameObject>& ref : old) {
        GameObject* g = ref.get();
        // Objects in both chains hear nothing. Moving between two buttons of one panel sends exit
        // to the first and enter to the second, and none to the panel.
        if (!g || std::find(chain.begin(), chain.end(), g) != chain.end()) continue;
        Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    }
    for (GameObject* g : chain) {
        bool was =
            std::any_of(old.begin(), old.end(), [&](const Ref<GameObject>& o) { return o.get() == g; });
        if (was) continue;
        Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
    }
}

void UISystem::Press(PointerState& s, GameObject* hit) {
    float now = Time::unscaledTime();
    s.down = true;
    s.dragging = false;
    s.eligibleForClick = true;
    s.pressPosition = s.position;
    s.pressTime = now;
    // The nearest down handler takes the press; a click handler is looked for only when there is
    // none.
    GameObject* handler = FindHandler<IPointerDownHandler>(hit);
    if (!handler) handler = FindHandler<IPointerClickHandler>(hit);
    // Presses on one handler at 1.0, 1.2 and 1.6 seconds count 1, 2, 1: the last comes 0.4 after
    // the one before. lastPress is set in Release.
    s.clickCount = handler && s.lastPress.get() == handler && now - s.lastClickTime < kDoubleClickTime
                       ? s.clickCount + 1
                       : 1;
    s.lastClickTime = now;
    s.press = handler;
    s.rawPress = hit;
    s.drag = FindHandler<IDragHandler>(hit);
    // The first enabled drag handler decides whether a drag has to pass the threshold or starts
    // with the first movement.
    s.useThreshold = true;
    if (GameObject* d = s.drag.get())
        for (const auto& c : d->components())
            if (auto* h = dynamic_cast<IDragHandler*>(c.get()); h && c->isActiveAndEnabled()) {
                s.useThreshold = h->UsesDragThreshold();
                break;
            }
    PointerEventData data = MakeData(s, hit, Vec2(0));
    if (handler)
        Execute<IPointerDownHandler>(handler, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
}

void UISystem::DragStep(PointerState& s, GameObject* hit, const Vec2& delta) {
    GameObject* drag = s.drag.get();
    // A pointer held still sends no drag events.
    if (!drag || delta == Vec2(0)) return;
    if (!s.dragging) {
        // Measured from the press position, so slow movement adds up: at 3 pixels a frame a
        // threshold of 10 is passed in the fourth frame, at 12.
        if (s.useThreshold && glm::length(s.position - s.pressPosition) < dragThreshold_) return;
        s.dragging = true;
        PointerEventData begin = MakeData(s, hit, delta);
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(begin); });
        // A drag that another object owns takes the press away from the pressed object.
        GameObject* press = s.press.get();
        if (press && press != drag) {
            PointerEventData up = MakeData(s, hit, delta);
            Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(up); });
            // With the press cleared, Release sends neither a second up nor a click.
            s.press = nullptr;
            s.rawPress = nullptr;
            s.eligibleForClick = false;
        }
    }
    // Built after the begin step, so the first OnDrag comes in the same step as OnBeginDrag and
    // shows the press as it now stands.
    PointerEventData data = MakeData(s, hit, delta);
    Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

void UISystem::Release(PointerState& s, GameObject* hit, bool cancel) {
    PointerEventData data = MakeData(s, hit, Vec2(0));
    GameObject* press = s.press.get();
    if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    GameObject* clickHandler = FindHandler<IPointerClickHandler>(hit);
    // The release must lead to the same object that took the press; letting go over a child of it
    // still counts, as FindHandler climbs.
    if (!cancel && press && press == clickHandler && s.eligibleForClick)
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    GameObject* drag = s.drag.get();
    if (drag && s.dragging) Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    // Kept for the click count of the next press. It is null after a drag took the press away, so
    // counting starts again at 1.
    s.lastPress = press;
    s.down = false;
    s.dragging = false;
    s.eligibleForClick = false;
    s.press = s.rawPress = s.drag = nullptr;
}

// ---- Drawing --------------------------------------------------------------------------------

void UISystem::DrawOverlay(Canvas2D& canvas) {
    Vec2 size = canvas.size();
    // Handlers and game code may have changed things since BeginFrame, and the canvas drawn to
    // gives the size here, not screenSize.
    LayoutAll(size);
    uint32_t generation = GlyphAtlas::Get().generation();
    BuildQuads();
    if (GlyphAtlas::Get().generation() != generation) BuildQuads();
    // Drawn in list order, so later quads cover earlier ones.
    for (const UIQuad& q : quads_)
        canvas.DrawQuad2D(q.corners, q.uvs, q.texture, q.color);
    quadsDrawn_ = static_cast<int>(quads_.size());
}

}  // namespace kezo::platform
