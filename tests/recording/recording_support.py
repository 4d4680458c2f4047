"""What the recording tests share: a path to record, and pictures read as raw RGB."""
import os
import struct
import subprocess
import zlib

# A short zig-zag through the whole view: the sphere moves a long way from frame to
# frame, so a frame out of place shows.
PATH_ROWS = ["%d,%d,%d" % (10 + (row * 37) % 90, 5 + (row * 53) % 95, 1 + (row * 29) % 99) for row in range(40)]


def write_path(folder, name="path.csv"):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("\n".join(PATH_ROWS) + "\n")
    return path


def rgb_of(path):
    """(width, height, RGB bytes rows top-down) of an image file, through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True).stdout
    width, height = (int(n) for n in size.split())
    pixels = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return width, height, pixels


def video_frames(path):
    """(frame count, width, height) of a video, through ffprobe."""
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames,width,height", "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True).stdout.strip()
    width, height, frames = (int(n) for n in out.split(","))
    return frames, width, height


def write_plain_png(path):
    """A valid 1x1 PNG that another program might have written."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\0\xff\0\0")) +
                chunk(b"IEND", b""))
