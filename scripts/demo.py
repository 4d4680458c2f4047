#!/usr/bin/env python3
"""The headless demo: both programs on a private X screen, the controller driven through
its console and keys as a user would, screenshots and an animated GIF saved; then a
short MP4 and GIF of the animation that the visualizer records itself with --record,
off screen, with no display at all.

Run it through tests/support/isolated --display (run.sh does), which gives it its own
network namespace and Xvfb. Usage: demo.py BIN_DIR EXAMPLES_DIR OUT_DIR
"""
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import harness  # noqa: E402
from geometry import CONTROLLER_WINDOW, PANEL_GREEN, VISUALIZER_WINDOW  # noqa: E402

# Where the windows are (screen pixels, no window manager here). The controller opens
# over the visualizer's top edge; the demo moves it aside so that the pictures show both.
VISUALIZER_BOX = VISUALIZER_WINDOW
CONTROLLER_BOX = CONTROLLER_WINDOW.moved_to(VISUALIZER_WINDOW.x + VISUALIZER_WINDOW.width, VISUALIZER_WINDOW.y)
RATE = 30            # rows per second typed at the dialogue
JUMP_ROW = 200       # row typed after U
NEW_RATE = 60        # rate typed after R
GIF_FRAMES = 24      # frames of the animated GIF
GIF_INTERVAL = 0.12  # seconds between GIF frames
# Generous bound for each thing the demo waits for; nothing is timed.
TIMEOUT = 60.0
# The animation has visibly gone on between two pictures when this many colour bytes
# of the visualizer's window differ by more than CHANGED_BY.
MOVED_BYTES = 300
CHANGED_BY = 40
# The scene's background at the top of the window is near black; the waiting screen's bar
# is black over a white body.
NEAR_BLACK_LIMIT = 20
WHITE = (255, 255, 255)
# The visualizer's own recordings: (file, options). The GIF is smaller, with the trail.
RECORDINGS = [
    ("pathorb-recording.mp4", ["--frames", "60"]),
    ("pathorb-recording.gif", ["--frames", "40", "--size", "500x480", "--trail", "200"]),
]


def view_command(address, *args):
    """Sends a /pathorb/ command and waits for its answer."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.bind(("127.0.0.1", 0))
        sock.settimeout(10)
        sock.sendto(harness.osc_bundle(harness.osc_message(address, *args)), ("127.0.0.1", harness.COMMAND_PORT))
        sock.recv(65536)


def drag_in_visualizer(dx, dy):
    start = VISUALIZER_BOX.centre()
    subprocess.run(["xdotool", "mousemove", str(start[0]), str(start[1]), "mousedown", "1"], check=True)
    for i in range(1, 11):
        subprocess.run(["xdotool", "mousemove", str(start[0] + dx * i // 10), str(start[1] + dy * i // 10)],
                       check=True)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)


def capture_view_elements(out_dir):
    """One picture of each element of the view: the trail, the overlay, the cameras."""
    steps = [
        # A trail shorter than the knot (the sample traces it twice in 400 rows).
        ("pathorb-trail-last.png", [("/pathorb/view/trail", 80)]),
        ("pathorb-trail-whole.png", [("/pathorb/view/trail", -1)]),
        ("pathorb-overlay.png", [("/pathorb/view/overlay", 1)]),
        ("pathorb-camera-fit.png", [("/pathorb/view/camera", "fit")]),
        ("pathorb-camera-orbit.png", [("/pathorb/view/camera", "orbit")]),
        ("pathorb-camera-follow.png", [("/pathorb/view/camera", "follow")]),
        ("pathorb-colour-by-speed.png", [("/pathorb/view/camera", "fit"), ("/pathorb/view/colour-by", "speed")]),
    ]
    for name, commands in steps:
        for command in commands:
            view_command(*command)
        if name == "pathorb-camera-orbit.png":
            drag_in_visualizer(-180, 90)
        # Each status request is answered in a later frame's update than the one before,
        # so two of them make sure a frame with the new view has been drawn and shown.
        view_command("/pathorb/status")
        view_command("/pathorb/status")
        save(harness.Screenshot(), VISUALIZER_BOX, os.path.join(out_dir, name))
    for command in [("/pathorb/view/colour-by", "off"), ("/pathorb/view/camera", "fixed"), ("/pathorb/view/overlay", 0),
                    ("/pathorb/view/trail", 0)]:
        view_command(*command)


def capture_named_paths(out_dir):
    """Four drones of a long-form file beside the sample path, each with its colour and
    whole trail, the second one offset, the last coloured by its battery's charge."""
    view_command("/pathorb/path/load-long", "drones.csv")
    for drone in ("d0", "d1", "d2", "d3"):
        view_command("/pathorb/path/trail", drone, -1)
    view_command("/pathorb/path/offset", "d1", 2.0)
    view_command("/pathorb/path/colour-by", "d3", "battery")
    view_command("/pathorb/view/trail", -1)
    view_command("/pathorb/status")
    view_command("/pathorb/status")
    save(harness.Screenshot(), VISUALIZER_BOX, os.path.join(out_dir, "pathorb-named-paths.png"))
    for drone in ("d0", "d1", "d2", "d3"):
        view_command("/pathorb/path/remove", drone)
    view_command("/pathorb/view/trail", 0)


def box_bytes(shot, box):
    """The RGB bytes of the screen area box, row by row."""
    return b"".join(shot.pixels[((box.y + row) * shot.width + box.x) * 3:
                                ((box.y + row) * shot.width + box.x + box.width) * 3] for row in range(box.height))


def save(shot, box, path):
    """Saves the screen area box of shot as an image file."""
    header = b"P6\n%d %d\n255\n" % (box.width, box.height)
    subprocess.run(["convert", "ppm:-", path], input=header + box_bytes(shot, box), check=True)


def record_animation(bin_dir, examples_dir, out_dir):
    """pathorb --record, as on a server: DISPLAY unset, a row a frame of the sample path."""
    headless = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
    for name, options in RECORDINGS:
        subprocess.run([os.path.join(bin_dir, "pathorb"), "--record", os.path.join(out_dir, name)] + options +
                       ["--play", "3dpoints.csv"], cwd=examples_dir, env=headless, check=True,
                       stdout=subprocess.DEVNULL)


def type_line(process, text):
    process.stdin.write((text + "\n").encode())
    process.stdin.flush()


def controller_window_at(box):
    """The id of the window of the controller's size at box's corner, or None."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], check=True, capture_output=True, text=True).stdout
    return next((line.split()[0] for line in tree.splitlines() if box.xwininfo_geometry() in line), None)


def wait_for(condition, what):
    deadline = time.monotonic() + TIMEOUT
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError("the demo waited in vain for " + what)
        time.sleep(0.05)


def move_controller_aside():
    """Moves the controller's window from where it opens to CONTROLLER_BOX's corner, once
    it is there (the framework places it as its frame loop starts)."""
    window = wait_for(lambda: controller_window_at(CONTROLLER_WINDOW), "the controller's window")
    subprocess.run(["xdotool", "windowmove", window, str(CONTROLLER_BOX.x), str(CONTROLLER_BOX.y)], check=True)
    wait_for(lambda: controller_window_at(CONTROLLER_BOX), "the controller's window to move")


def press_in_controller(key):
    harness.press_keys(*CONTROLLER_BOX.centre(), key)


def waiting_screen(shot):
    return (shot.pixel(*VISUALIZER_BOX.screen(500, 500)) == WHITE and
            shot.pixel(*VISUALIZER_BOX.screen(500, 5)) == (0, 0, 0))


def scene_and_panel(shot):
    """The visualizer shows its scene (a near-black top) and the controller, moved aside,
    its green panel."""
    return (all(c < NEAR_BLACK_LIMIT for c in shot.pixel(*VISUALIZER_BOX.screen(500, 5))) and
            shot.pixel(*CONTROLLER_BOX.screen(5, CONTROLLER_BOX.height - 5)) == PANEL_GREEN)


def moved_since(first):
    before = box_bytes(first, VISUALIZER_BOX)

    def moved(shot):
        after = box_bytes(shot, VISUALIZER_BOX)
        return sum(1 for a, b in zip(before, after) if abs(a - b) > CHANGED_BY) > MOVED_BYTES
    return moved


def main(bin_dir, examples_dir, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    transcript = os.path.join(out_dir, "cuebox-console.txt")
    with harness.Running([os.path.join(bin_dir, "pathorb")], cwd=examples_dir) as visualizer:
        visualizer.wait_for_output(harness.LISTENING_LINE, timeout=TIMEOUT)
        harness.wait_for_port(harness.COMMAND_PORT, timeout=TIMEOUT, process=visualizer)
        shot = harness.wait_for_screen(waiting_screen, "the visualizer's waiting screen", TIMEOUT)
        save(shot, VISUALIZER_BOX, os.path.join(out_dir, "pathorb-waiting.png"))

        controller = harness.Running([os.path.join(bin_dir, "cuebox")], stdin=subprocess.PIPE)
        with controller:
            console = controller.process
            controller.wait_for_output("press C to start communication..", timeout=TIMEOUT)
            type_line(console, "c")
            controller.wait_for_output("Enter the file name..", timeout=TIMEOUT)
            type_line(console, "3dpoints.csv")
            controller.wait_for_output("Enter the required fps for the animation..", timeout=TIMEOUT)
            type_line(console, str(RATE))
            controller.wait_for_output("Enter S to start animation..", timeout=TIMEOUT)
            type_line(console, "s")
            controller.wait_for_output("Sending Message and starting Animation..", timeout=TIMEOUT)
            move_controller_aside()

            shot = harness.wait_for_screen(scene_and_panel, "the scene and the panel", TIMEOUT)
            save(shot, VISUALIZER_BOX, os.path.join(out_dir, "pathorb-scene.png"))
            save(shot, CONTROLLER_BOX, os.path.join(out_dir, "cuebox-panel.png"))
            later = harness.wait_for_screen(moved_since(shot), "the sphere moving on", TIMEOUT)
            save(later, VISUALIZER_BOX, os.path.join(out_dir, "pathorb-scene-later.png"))

            press_in_controller("u")
            controller.wait_for_output("Enter line number..", timeout=TIMEOUT)
            type_line(console, str(JUMP_ROW))
            press_in_controller("r")
            controller.wait_for_output("Enter fps rate..", timeout=TIMEOUT)
            type_line(console, str(NEW_RATE))
            wait_for(lambda: controller.stdout().count("Sending Message and re-starting Animation..") >= 2,
                     "the controller to send the new rate")

            frames = []
            for i in range(GIF_FRAMES):
                frame = os.path.join(out_dir, "frame-%02d.png" % i)
                save(harness.Screenshot(), VISUALIZER_BOX, frame)
                frames.append(frame)
                # The GIF's own pace: a frame every GIF_INTERVAL.
                time.sleep(GIF_INTERVAL)
            subprocess.run(["convert", "-delay", "12", "-loop", "0"] + frames +
                           ["-resize", "50%", os.path.join(out_dir, "pathorb.gif")], check=True)
            for frame in frames:
                os.remove(frame)

            capture_view_elements(out_dir)
            capture_named_paths(out_dir)

            # Escape ends the controller; the visualizer keeps running until it gets its own.
            press_in_controller("Escape")
            controller.wait(timeout=TIMEOUT)
            with open(transcript, "w") as f:
                f.write(controller.stdout())
        harness.press_keys(*VISUALIZER_BOX.centre(), "Escape")
        visualizer.wait(timeout=TIMEOUT)
    record_animation(bin_dir, examples_dir, out_dir)
    print("Demo pictures in %s:" % out_dir)
    for name in sorted(os.listdir(out_dir)):
        print("  " + os.path.join(out_dir, name))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: demo.py BIN_DIR EXAMPLES_DIR OUT_DIR")
    main(*sys.argv[1:])
