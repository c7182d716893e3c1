"""The traffic's cars: the prefab scenes/prefabs/traffic_car.json and the pool of them each city
holds (in scenes/roads/levelN.json, beside the road network), all switched off; the level's
Traffic script switches on as many as the level asks for and drives them along the lanes.

A traffic car is a kinematic body (the script moves it; it pushes the taxi and is not pushed)
with one box collider, tagged "Fail": the taxi hitting one is an obstacle hit. What it looks like
is all in look() below, one child "Look" under the car, so a modelled car can take its place
without touching the body. An optional AudioSource on a child "Horn" is sounded when the taxi
stands in its way.
"""
from content_kit import mesh

POOL = 30            # cars in each city's pool: the most any level may ask for
BODY_COLOURS = ["#c0392bff", "#2e86c1ff", "#f4f6f7ff", "#1c2833ff", "#7f8c8dff", "#27ae60ff",
                "#8e44adff", "#d35400ff"]
LENGTH, WIDTH, HEIGHT = 4.2, 1.8, 1.6
# The collider starts this high: clear of the road's box even with the physics' margins, so that
# a car moving over the road costs no contact test against it each step (a kinematic body is
# never pushed by the road anyway). The taxi's body still meets it.
CLEARANCE = 0.3


def look(colour):
    """The car as it is drawn, origin on the ground, +Z forward: a body, a cabin, four wheels."""
    parts = [mesh("Body", "box", (0, 0.7, 0), (WIDTH, 0.7, LENGTH), colour, shadow=True),
             mesh("Cabin", "box", (0, 1.3, -0.2), (WIDTH * 0.86, 0.55, LENGTH * 0.5),
                  "#2c3e50ff")]
    for k, (x, z) in enumerate([(-0.8, 1.35), (0.8, 1.35), (-0.8, -1.35), (0.8, -1.35)]):
        parts.append(mesh(f"Wheel{k}", "cylinder", (x, 0.34, z), (0.68, 0.13, 0.68),
                          "#202020ff", rot=(0, 0, 90)))
    return {"name": "Look", "children": parts}


def prefab():
    return {"name": "TrafficCar", "tag": "Fail",
            "components": [
                {"type": "RigidBody", "fields": {"mass": 1200, "kinematic": True,
                                                 "useGravity": False}},
                {"type": "Collider", "fields": {"shape": "box",
                                                "size": [WIDTH, HEIGHT - CLEARANCE, LENGTH],
                                                "center": [0, round((HEIGHT + CLEARANCE) / 2, 2), 0]}}],
            "children": [look(BODY_COLOURS[0])]}


def pool():
    """The city's pool, switched off: the Traffic script places each car it switches on."""
    cars = [{"include": "../prefabs/traffic_car.json", "name": f"TrafficCar{k}", "active": False}
            for k in range(POOL)]
    return {"name": "TrafficCars", "children": cars}
