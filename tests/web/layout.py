"""Where the shipped UI layout puts the touch controls on a screen, so that the tests tap and look
where the game draws them, whatever the layout says today."""
import json
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
UI_TEMPLATE = os.path.join(ROOT, "assets", "templates", "UI.json")


def _read(path):
    # The asset files allow whole-line // comments; nothing else that plain JSON lacks.
    with open(path, encoding="utf-8") as f:
        return json.loads("".join(line for line in f if not line.lstrip().startswith("//")))


def _find(node, name):
    if node.get("name") == name:
        return node
    for child in node.get("children", []):
        found = _find(child, name)
        if found:
            return found
    return None


def _component(node, kind):
    return next((c for c in node.get("components", []) if c.get("type") == kind), None)


class Control:
    """A touch control's circle on the screen, in CSS pixels (y down)."""

    def __init__(self, name, x, y, radius):
        self.name, self.x, self.y, self.radius = name, x, y, radius

    def __repr__(self):
        return f"{self.name} at ({self.x:.0f}, {self.y:.0f}) r {self.radius:.0f}"


def touch_controls(width, height, path=UI_TEMPLATE):
    """The touch controls of the run-wide canvas on a width x height screen, by object name, at
    the default size setting. Only what the controls use is followed: a full-screen parent, a
    corner anchor, the anchored position and size about a centred pivot, and the canvas's
    Expand scaling."""
    root = _read(path)
    canvas = _component(root, "Canvas")
    ref_w, ref_h = canvas["referenceResolution"]
    if canvas.get("screenMatchMode") != "Expand":
        raise ValueError(f"{path}: the canvas scales by {canvas.get('screenMatchMode')}, which this reader does not know")
    scale = min(width / ref_w, height / ref_h)
    parent = _find(root, "TouchScreenControls")
    if parent is None:
        raise ValueError(f"{path} has no TouchScreenControls")
    out = {}
    for child in parent.get("children", []):
        rect = _component(child, "RectTransform")
        if rect is None or rect.get("anchorMin") != rect.get("anchorMax") or rect.get("pivot", [0.5, 0.5]) != [0.5, 0.5]:
            raise ValueError(f"{path}: {child.get('name')} is not placed by a corner anchor about its centre")
        ax, ay = rect["anchorMin"]
        px, py = rect.get("anchoredPosition", [0, 0])
        size = rect["sizeDelta"]
        out[child["name"]] = Control(child["name"], ax * width + px * scale, height - (ay * height + py * scale),
                                     min(size) * scale / 2)
    return out


def disc(image, control, fraction=1.0, ratio=1.0):
    """The picture's pixels inside the control's circle shrunk by `fraction`, for a picture taken
    at that device pixel ratio."""
    cx, cy, r = control.x * ratio, control.y * ratio, control.radius * ratio * fraction
    pixels = []
    for y in range(max(0, int(cy - r)), min(image.height, int(cy + r) + 1)):
        for x in range(max(0, int(cx - r)), min(image.width, int(cx + r) + 1)):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                pixels.append(image.pixel(x, y))
    return pixels


def ring_share(image, control, ratio=1.0):
    """Share of the directions around a control in which its rim is lighter than both just
    inside and just outside it: a see-through light ring drawn on any background. Measured
    direction by direction, so the scenery behind (kerbs, road marks) does not count as a ring."""
    def at(angle, r):
        x = int((control.x + r * math.cos(angle)) * ratio)
        y = int((control.y + r * math.sin(angle)) * ratio)
        return sum(image.pixel(x, y)) / 3 if 0 <= x < image.width and 0 <= y < image.height else None

    seen = hits = 0
    for k in range(120):
        angle = 2 * math.pi * k / 120
        on, inside, outside = (at(angle, control.radius * f) for f in (0.955, 0.82, 1.12))
        if None in (on, inside, outside):
            continue
        seen += 1
        hits += on > inside + 6 and on > outside + 6
    return hits / max(1, seen)
