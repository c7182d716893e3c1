"""The cars' look, from their models (tools/make_cars.py): what the driving prefabs
(tools/make_scenes.py) and the garage's display models (tools/make_menu.py) are both built
from, so what the player picks is what they drive.
"""
from content_data import WHEEL_RADIUS, wheel_positions


def part(name, c, node, colour="#ffffffff", shadow=False, pos=(0, 0, 0), extra=None):
    fields = {"model": c["model"], "node": node, "color": colour, "castShadow": shadow}
    fields.update(extra or {})
    return {"name": name, "transform": {"position": list(pos)},
            "components": [{"type": "MeshRenderer", "fields": fields}]}


# The lamps' colours when off; CarLights (on the driving prefab) changes them as the car brakes
# and as the scene grows dark. The garage shows them off.
TAIL_OFF, HEAD_OFF = "#731010ff", "#c7ccc7ff"


def car_body(c):
    """The car's look, from its model (tools/make_cars.py): the body, the head and tail lamps, the
    pools of light the headlights throw (off until dark) and the four wheels, children of the
    car's root object, whose origin is the plane of the wheel centres. The driving prefab and the
    garage's display model are both built from it, so what the player picks is what they drive."""
    _, _, l = c["size"]
    # The controller turns each Wheel object with its wheel: the model's wheel has its axle
    # across the car and its hub on the object's origin.
    wheel_objs = [part(f"Wheel{i}", c, f"Wheel{i}", pos=p)
                  for i, p in enumerate(wheel_positions(c))]
    beams = {"name": "Beams", "active": False,
             "transform": {"position": [0, round(-WHEEL_RADIUS + 0.03, 3), round(l / 2 + 3.2, 3)],
                           "scale": [0.36, 1, 0.6]},
             "components": [{"type": "MeshRenderer", "fields": {
                 "mesh": "plane", "texture": "textures/headlight_pool.png",
                 "color": "#fff4d68c", "emission": 1}}]}
    return [part("Body", c, "Body", shadow=True),
            part("HeadLights", c, "HeadLights", HEAD_OFF, extra={"emission": 0.2}),
            part("TailLights", c, "TailLights", TAIL_OFF, extra={"emission": 0.3}),
            beams, {"name": "Wheels", "children": wheel_objs}]
