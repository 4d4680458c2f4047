#!/usr/bin/env python3
"""Writes C3D motion captures for the tests, from the C3D format's published description
(512-byte blocks: a header, parameter groups, then frames of point words and analog
words), in each processor's number format: Intel (little-endian IEEE), DEC (VAX F floats,
little-endian integers) and SGI/MIPS (big-endian IEEE). Beside FILE it writes
FILE.expected: a line a point and frame, "id frame x y z residual" or "id frame gap".

Usage: c3d_writer.py FILE [--processor intel|dec|mips] [--floats] [--frames N]
       [--lie-frames N] [--cut BYTES]
"""
import argparse
import math
import struct

BLOCK = 512
PROCESSORS = {"intel": 84, "dec": 85, "mips": 86}
LABELS = ["LASI", "R ASI", ""]  # the third point has no label
RATE = 100.0
SCALE = 0.1  # millimetres a unit of the integer form


class Numbers:
    def __init__(self, processor):
        self.processor = processor
        self.order = ">" if processor == "mips" else "<"

    def int16(self, value):
        return struct.pack(self.order + "h", value)

    def uint16(self, value):
        return struct.pack(self.order + "H", value)

    def float32(self, value):
        if self.processor != "dec":
            return struct.pack(self.order + "f", value)
        # VAX F: sign, 8-bit exponent biased by 128 and a fraction 0.1f; as two 16-bit
        # words, the sign and exponent's word first, each word little-endian. Its bits are
        # IEEE's for four times the value.
        bits = struct.unpack(">I", struct.pack(">f", value * 4))[0] if value else 0
        high, low = bits >> 16, bits & 0xFFFF
        return struct.pack("<HH", high, low)


def position(point, frame):
    """Millimetres: each point circles at its own radius and height."""
    angle = frame * 0.05 + point
    return (100 * (point + 1) * math.cos(angle), 100 * (point + 1) * math.sin(angle), 50.0 * point + frame % 200 * 0.5)


def hidden(point, frame):
    return point == 0 and frame % 7 == 3


def residual(point, frame):
    return (point * 3 + frame) % 20  # in units of the scale


def record(numbers, name, id_byte, body, description=b""):
    """One group or parameter record: its name, the offset to the next record, its body."""
    name = name.encode()
    rest = body + bytes([len(description)]) + description
    return bytes([len(name), id_byte & 0xFF]) + name + numbers.int16(2 + len(rest)) + rest


def parameter(numbers, group, name, kind, dimensions, data):
    return record(numbers, name, group, struct.pack("b", kind) + bytes([len(dimensions)] + dimensions) + data)


def header_and_parameters(processor, labels, frames, floats, scale, analog_words, rate=RATE, lie_frames=0):
    """The header block and the parameter blocks of a capture of these points and frames,
    and where its frames begin (their bytes follow at once)."""
    numbers = Numbers(processor)
    points = len(labels)
    header_frames = lie_frames or frames
    scale = -scale if floats else scale
    label_length = max([8] + [len(label) for label in labels])
    encoded = b"".join(label.encode().ljust(label_length) for label in labels)
    records = [
        record(numbers, "POINT", -1, b""),
        parameter(numbers, 1, "USED", 2, [], numbers.int16(points)),
        parameter(numbers, 1, "SCALE", 4, [], numbers.float32(scale)),
        parameter(numbers, 1, "RATE", 4, [], numbers.float32(rate)),
        parameter(numbers, 1, "LABELS", -1, [label_length, points], encoded),
        parameter(numbers, 1, "UNITS", -1, [2], b"mm"),
        record(numbers, "TRIAL", -2, b""),
        parameter(numbers, 2, "ACTUAL_START_FIELD", 2, [2], numbers.uint16(1) + numbers.uint16(0)),
        parameter(numbers, 2, "ACTUAL_END_FIELD", 2, [2],
                  numbers.uint16(header_frames & 0xFFFF) + numbers.uint16(header_frames >> 16)),
    ]
    # The last record points nowhere.
    last = records[-1]
    name_length = last[0]
    records[-1] = last[:2 + name_length] + numbers.int16(0) + last[4 + name_length:]
    parameters = b"".join(records)
    parameter_blocks = (4 + len(parameters) + BLOCK - 1) // BLOCK
    section = bytes([1, 0x50, parameter_blocks, PROCESSORS[processor]]) + parameters
    section = section.ljust(parameter_blocks * BLOCK, b"\0")
    data_block = 2 + parameter_blocks

    header = bytearray(BLOCK)
    header[0], header[1] = 2, 0x50
    header[2:4] = numbers.uint16(points)
    header[4:6] = numbers.uint16(analog_words)
    header[6:8] = numbers.uint16(1)
    header[8:10] = numbers.uint16(min(header_frames, 65535))
    header[12:16] = numbers.float32(scale)
    header[16:18] = numbers.uint16(data_block)
    header[20:24] = numbers.float32(rate)
    return bytes(header) + section


def write(path, processor, floats, frames, lie_frames, cut):
    numbers = Numbers(processor)
    points = len(LABELS)
    analog_words = 2
    head = header_and_parameters(processor, LABELS, frames, floats, SCALE, analog_words, lie_frames=lie_frames)
    data = bytearray()
    expected = []
    for frame in range(frames):
        for point in range(points):
            pid = LABELS[point].replace(" ", "_") or "point-%d" % (point + 1)
            if hidden(point, frame):
                words = [0.0, 0.0, 0.0, -1]
                expected.append("%s %d gap" % (pid, frame + 1))
            else:
                x, y, z = position(point, frame)
                word = 0x0100 | residual(point, frame)  # one camera saw it
                if not floats:
                    x, y, z = (round(v / SCALE) for v in (x, y, z))
                    shown = [v * SCALE for v in (x, y, z)]
                else:
                    shown = [struct.unpack("f", struct.pack("f", v))[0] for v in (x, y, z)]
                words = [x, y, z, word]
                expected.append("%s %d %.9g %.9g %.9g %.9g" % (pid, frame + 1, shown[0], shown[1], shown[2],
                                                               residual(point, frame) * SCALE))
            for value in words:
                data += numbers.float32(float(value)) if floats else numbers.int16(int(value))
        for _ in range(analog_words):
            data += numbers.float32(0.0) if floats else numbers.int16(0)
    content = head + bytes(data)
    if cut:
        content = content[:-cut]
    with open(path, "wb") as f:
        f.write(content)
    with open(path + ".expected", "w") as f:
        f.write("\n".join(expected) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--processor", choices=sorted(PROCESSORS), default="intel")
    parser.add_argument("--floats", action="store_true")
    parser.add_argument("--frames", type=int, default=20)
    parser.add_argument("--lie-frames", type=int, default=0)
    parser.add_argument("--cut", type=int, default=0)
    options = parser.parse_args()
    write(options.file, options.processor, options.floats, options.frames, options.lie_frames, options.cut)


if __name__ == "__main__":
    main()
