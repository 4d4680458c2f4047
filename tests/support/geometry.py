"""The numbers the tests, benchmarks and the demo share about the two programs: their
ports, where their windows sit on a screen without a window manager, and the visualizer's
scene. They are stated here once, as a peer of the programs expects them, so that a test
that finds a program differing from them has found a fault.

The programs keep their own copies (pathorb/geometry.h and pathorb/ports.h,
cuebox/settings.h); the C++ tests and benchmarks read those headers.
"""

# The visualizer listens for commands here and answers a file command on the reply port.
COMMAND_PORT = 12345
REPLY_PORT = 12346


class Box:
    """A window on the screen: its top-left corner and size, in screen pixels."""

    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def screen(self, x, y):
        """Screen pixel of window pixel (x, y)."""
        return self.x + x, self.y + y

    def xwininfo_geometry(self):
        """The geometry as xwininfo -tree writes it: 1000x960+400+50."""
        return "%dx%d+%d+%d" % (self.width, self.height, self.x, self.y)

    def moved_to(self, x, y):
        return Box(x, y, self.width, self.height)

    def __iter__(self):
        return iter((self.x, self.y, self.width, self.height))


VISUALIZER_WINDOW = Box(400, 50, 1000, 960)
# Opens over the visualizer's top edge.
CONTROLLER_WINDOW = Box(600, 50, 520, 240)

# The controller's panel background.
PANEL_GREEN = (40, 100, 40)

# The visualizer's scene camera: eye at (0, 0, EYE_Z) looking down -z.
EYE_Z = 10.0
FIELD_OF_VIEW_DEGREES = 70.0
# The floor: a square at y = FLOOR_Y reaching FLOOR_HALF_SIZE from the origin in x and z,
# with a checkerboard of CHECKER_TEXELS x CHECKER_TEXELS texels in squares of CHECKER_SQUARE.
FLOOR_Y = -2.0
FLOOR_HALF_SIZE = 10.0
CHECKER_TEXELS = 256
CHECKER_SQUARE = 8
# Both spheres; the shadow sphere floats at a fixed height above the floor.
SPHERE_RADIUS = 0.2
SHADOW_SPHERE_Y = -1.5

# The waiting screen: a black bar of this height with the text at this x, in window pixels.
WAITING_TEXT = "Waiting for the OSC to send START command..."
WAITING_BAR_HEIGHT = 20
WAITING_TEXT_X = 10

# The visualizer's first line, once its command port is bound.
LISTENING_LINE = "listening for osc messages on port %d" % COMMAND_PORT
