"""The data the content generators share, in one place: the car table (driving data, looks,
models, garage names and prices), the wheels' geometry the models and the prefabs agree on, and
the hand-written levels the level scene and the level selection list. tools/make_content.py runs
the generators that read it; change a car here and run that.
"""
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# Garage order: index 0..5. Body colour, size (w, h, l) and the car's driving data; its model
# (tools/make_cars.py builds it from the look, the stripe and the size here) and whether it wears
# a taxi's roof sign. The driving prefabs (tools/make_scenes.py), the garage's display models and
# stats cards (tools/make_menu.py) and the models all read it.
CARS = [
    dict(name="car0", colour="#f5c518ff", size=(1.8, 0.8, 4.2), mass=1200, engineForce=6500,
         brakeForce=11000, topSpeed=100, maxSteerAngle=36, grip=2.6, drive="rear", taxi=True,
         model="models/car_classic_cab.glb", look="saloon", stripe="checker"),
    dict(name="car1", colour="#f2b705ff", size=(1.85, 0.85, 4.4), mass=1300, engineForce=7500,
         brakeForce=12000, topSpeed=110, maxSteerAngle=34, grip=2.5, drive="rear", taxi=True,
         model="models/car_city_cab.glb", look="saloon", stripe="#1d1d1fff"),
    dict(name="car2", colour="#2f7de1ff", size=(1.9, 0.8, 4.5), mass=1350, engineForce=9000,
         brakeForce=13000, topSpeed=125, maxSteerAngle=32, grip=2.7, drive="all", taxi=True,
         model="models/car_blue_express.glb", look="saloon", stripe="#f2f2f2ff"),
    dict(name="car3", colour="#d63a3aff", size=(1.8, 0.7, 4.3), mass=1150, engineForce=10000,
         brakeForce=14000, topSpeed=140, maxSteerAngle=30, grip=2.9, drive="rear", taxi=True,
         model="models/car_red_rocket.glb", look="sport", stripe="#f2f2f2ff"),
    dict(name="car4", colour="#2fa84fff", size=(2.0, 1.0, 4.8), mass=1700, engineForce=11000,
         brakeForce=15000, topSpeed=120, maxSteerAngle=33, grip=2.4, drive="all", taxi=True,
         model="models/car_green_van.glb", look="van"),
    # The limousine is long: 5.6 m where the saloons are 4.2 to 4.5.
    dict(name="car5", colour="#1d1d1fff", size=(1.9, 0.75, 5.6), mass=1400, engineForce=13000,
         brakeForce=16000, topSpeed=160, maxSteerAngle=29, grip=3.0, drive="rear", taxi=False,
         model="models/car_night_limo.glb", look="limo"),
]


WHEEL_RADIUS = 0.34
RIDE = 0.35  # body floor above the wheel centres' plane


def wheel_positions(c):
    w, _, l = c["size"]
    wx, wz = w / 2 - 0.1, l / 2 - 0.75
    return [(-wx, 0.0, wz), (wx, 0.0, wz), (-wx, 0.0, -wz), (wx, 0.0, -wz)]


# The garage: the cards' names and the prices in coins, in garage order.
PRICES = [0, 1200, 2500, 5000, 8000, 15000]
CAR_NAMES = ["CLASSIC CAB", "CITY CAB", "BLUE EXPRESS", "RED ROCKET", "GREEN VAN", "NIGHT LIMO"]


def level_count(scenes=ROOT / "scenes"):
    """One level per hand-written file scenes/levels/levelN.json, numbered from 1 without gaps."""
    n = 0
    while (scenes / "levels" / f"level{n + 1}.json").exists():
        n += 1
    return n
