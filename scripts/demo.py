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

# Where the windows are (screen pixels, no window manager here). The controller opens
# over the visualizer's top edge; the demo moves it aside so that the pictures show both.
VISUALIZER_BOX = (400, 50, 1000, 960)
CONTROLLER_SIZE = (520, 240)
CONTROLLER_BOX = (1400, 50) + CONTROLLER_SIZE
RATE = 30            # rows per second typed at the dialogue
JUMP_ROW = 200       # row typed after U
NEW_RATE = 60        # rate typed after R
GIF_FRAMES = 24      # frames of the animated GIF
GIF_INTERVAL = 0.12  # seconds between GIF frames
VIEW_SETTLE = 0.6    # seconds for a view setting to show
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
    x, y, w, h = VISUALIZER_BOX
    start = (x + w // 2, y + h // 2)
    subprocess.run(["xdotool", "mousemove", str(start[0]), str(start[1]), "mousedown", "1"], check=True)
    for i in range(1, 11):
        subprocess.run(["xdotool", "mousemove", str(start[0] + dx * i // 10), str(start[1] + dy * i // 10)],
                       check=True)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)


def capture_view_elements(out_dir):
    """One picture of each element of the view: the trail, the overlay, the cameras."""
    steps = [
        ("pathorb-trail-last.png", [("/pathorb/view/trail", 200)]),
        ("pathorb-trail-whole.png", [("/pathorb/view/trail", -1)]),
        ("pathorb-overlay.png", [("/pathorb/view/overlay", 1)]),
        ("pathorb-camera-fit.png", [("/pathorb/view/camera", "fit")]),
        ("pathorb-camera-orbit.png", [("/pathorb/view/camera", "orbit")]),
        ("pathorb-camera-follow.png", [("/pathorb/view/camera", "follow")]),
    ]
    for name, commands in steps:
        for command in commands:
            view_command(*command)
        if name == "pathorb-camera-orbit.png":
            drag_in_visualizer(-180, 90)
        time.sleep(VIEW_SETTLE)
        capture(VISUALIZER_BOX, os.path.join(out_dir, name))
    for command in [("/pathorb/view/camera", "fixed"), ("/pathorb/view/overlay", 0), ("/pathorb/view/trail", 0)]:
        view_command(*command)


def record_animation(bin_dir, examples_dir, out_dir):
    """pathorb --record, as on a server: DISPLAY unset, a row a frame of the sample path."""
    headless = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
    for name, options in RECORDINGS:
        subprocess.run([os.path.join(bin_dir, "pathorb"), "--record", os.path.join(out_dir, name)] + options +
                       ["--play", "3dpoints.csv"], cwd=examples_dir, env=headless, check=True,
                       stdout=subprocess.DEVNULL)


def capture(box, path):
    """Saves the screen area box = (x, y, width, height) as an image file."""
    x, y, w, h = box
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path],
                   check=True)


def type_line(process, text):
    process.stdin.write((text + "\n").encode())
    process.stdin.flush()


def move_controller_aside():
    """Moves the window of the controller's size to CONTROLLER_BOX's corner."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], check=True, capture_output=True, text=True).stdout
    size = "%dx%d+" % CONTROLLER_SIZE
    window = next(line.split()[0] for line in tree.splitlines() if size in line)
    subprocess.run(["xdotool", "windowmove", window, str(CONTROLLER_BOX[0]), str(CONTROLLER_BOX[1])], check=True)


def press_in_controller(key):
    x, y, w, h = CONTROLLER_BOX
    harness.press_keys(x + w // 2, y + h // 2, key)


def main(bin_dir, examples_dir, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    transcript = os.path.join(out_dir, "cuebox-console.txt")
    with harness.Running([os.path.join(bin_dir, "pathorb")], cwd=examples_dir) as visualizer:
        visualizer.wait_for_output("listening for osc messages on port 12345")
        time.sleep(0.5)
        capture(VISUALIZER_BOX, os.path.join(out_dir, "pathorb-waiting.png"))

        controller = harness.Running([os.path.join(bin_dir, "cuebox")], stdin=subprocess.PIPE)
        with controller:
            console = controller.process
            controller.wait_for_output("press C to start communication..")
            type_line(console, "c")
            controller.wait_for_output("Enter the file name..")
            type_line(console, "3dpoints.csv")
            controller.wait_for_output("Enter the required fps for the animation..")
            type_line(console, str(RATE))
            controller.wait_for_output("Enter S to start animation..")
            type_line(console, "s")
            controller.wait_for_output("Sending Message and starting Animation..")
            # Once the frame loop runs, the window has its own position and can be moved.
            time.sleep(1.0)
            move_controller_aside()
            time.sleep(1.0)

            capture(VISUALIZER_BOX, os.path.join(out_dir, "pathorb-scene.png"))
            capture(CONTROLLER_BOX, os.path.join(out_dir, "cuebox-panel.png"))
            time.sleep(0.7)
            capture(VISUALIZER_BOX, os.path.join(out_dir, "pathorb-scene-later.png"))

            press_in_controller("u")
            controller.wait_for_output("Enter line number..")
            type_line(console, str(JUMP_ROW))
            press_in_controller("r")
            controller.wait_for_output("Enter fps rate..")
            type_line(console, str(NEW_RATE))
            time.sleep(0.5)

            frames = []
            for i in range(GIF_FRAMES):
                frame = os.path.join(out_dir, "frame-%02d.png" % i)
                capture(VISUALIZER_BOX, frame)
                frames.append(frame)
                time.sleep(GIF_INTERVAL)
            subprocess.run(["convert", "-delay", "12", "-loop", "0"] + frames +
                           ["-resize", "50%", os.path.join(out_dir, "pathorb.gif")], check=True)
            for frame in frames:
                os.remove(frame)

            capture_view_elements(out_dir)

            # Escape ends the controller; the visualizer keeps running until it gets its own.
            press_in_controller("Escape")
            controller.wait(timeout=10)
            with open(transcript, "w") as f:
                f.write(controller.stdout())
        x, y, w, h = VISUALIZER_BOX
        harness.press_keys(x + w // 2, y + h // 2, "Escape")
        visualizer.wait(timeout=10)
    record_animation(bin_dir, examples_dir, out_dir)
    print("Demo pictures in %s:" % out_dir)
    for name in sorted(os.listdir(out_dir)):
        print("  " + os.path.join(out_dir, name))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: demo.py BIN_DIR EXAMPLES_DIR OUT_DIR")
    main(*sys.argv[1:])
