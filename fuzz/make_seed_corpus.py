#!/usr/bin/env python3
"""Writes the fuzzers' starting corpora: the datagrams the two programs exchange, in
the forms the receiver must take apart; point files from the sample path and the
loader's edge cases; single fields of such files; long-form files from the sample
drone show and the forms spreadsheets write; what OSCQuery clients send its server; and
streams of OSC over TCP in both framings, and the MIDI time code and timecode text other
programs send the outside clock.

Usage: make_seed_corpus.py OSC_DIR POINT_FILE_DIR FIELD_DIR LONG_FORM_DIR OSCQUERY_DIR MANY_PATH_DIR
                          STREAM_DIR TIMECODE_DIR
"""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from harness import osc_bundle, osc_message, osc_string  # noqa: E402

SAMPLE_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "3dpoints.csv")
SAMPLE_SHOW = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "drones.csv")
# Lines of the sample path a seed carries; more adds nothing but length.
SAMPLE_LINES = 40
# The point file fuzzer reads its numbers from the input's last bytes (see
# point_file_fuzzer.cpp); each point file seed is followed by that many.
POINT_FILE_NUMBER_BYTES = 117


def datagrams():
    file_command = osc_message("localhost", "file", "3dpoints.csv", 30.0)
    start = osc_message("localhost", "Start")
    goto = osc_message("localhost", "Goto", 5)
    fps = osc_message("localhost", "fps", 12.0)
    done = osc_message("localhost", "Done")
    yield "file", osc_bundle(file_command)
    yield "start", osc_bundle(start)
    yield "goto", osc_bundle(goto)
    yield "fps", osc_bundle(fps)
    yield "done", osc_bundle(done)
    yield "bare_file", file_command
    yield "bare_goto_negative", osc_message("localhost", "goto", -3)
    yield "file_int_rate", osc_bundle(osc_message("localhost", "File", "x", 25))
    yield "fps_int", osc_bundle(osc_message("localhost", "FPS", 12))
    yield "no_arguments", osc_message("localhost")
    yield "nested", osc_bundle(osc_message("a", "first"), osc_message("b", "second"),
                               osc_bundle(osc_message("c", "third"), time_tag=99), time_tag=7)
    yield "deep", _nested(osc_bundle(start), 30)
    yield "int64_between", osc_bundle(osc_message("a", "kept"), osc_message("odd", ("h", struct.pack(">q", 1))),
                                      osc_message("b", "kept"))
    yield "blob", osc_message("x", ("b", struct.pack(">i", 3) + b"abc\0"))
    yield "no_payload_tags", osc_message("x", ("T", b""), ("F", b""), ("N", b""), ("I", b""))
    yield "empty_element", osc_bundle(b"")
    yield "long_name", osc_bundle(osc_message("localhost", "file", "n" * 4043, 30.0))
    yield "untagged", osc_string("localhost")
    # The player's namespace: a session of commands in one bundle, and refusals.
    yield "player_session", osc_bundle(
        osc_message("/pathorb/subscribe"), osc_message("/pathorb/load", "3dpoints.csv", 24),
        osc_message("/pathorb/loop", "once"), osc_message("/pathorb/clock", "exact"),
        osc_message("/pathorb/seek/fraction", 0.9), osc_message("/pathorb/play"), osc_message("/pathorb/status"),
        osc_message("/pathorb/step", -3.0), osc_message("/pathorb/direction", "backward"),
        osc_message("/pathorb/loop", "pingpong"), osc_message("/pathorb/rate", 1e9), osc_message("/pathorb/toggle"))
    yield "player_discovery", osc_bundle(osc_message("/pathorb/namespace"), osc_message("/pathorb/ping"))
    yield "player_refused", osc_bundle(osc_message("/pathorb/seek", "x"), osc_message("/pathorb/rate", float("nan")),
                                       osc_message("/pathorb/nothing"), osc_message("/pathorb/load", "../x.csv"))


def _nested(element, depth):
    for _ in range(depth):
        element = osc_bundle(element)
    return element


def point_files():
    with open(SAMPLE_PATH, "rb") as sample:
        yield "sample", b"".join(sample.readlines()[:SAMPLE_LINES])
    yield "two_lines", b"1,2,3\n4,5,6\n"
    yield "no_final_line_feed", b"1,2,3\n4,5,6"
    yield "short_line", b"1,2,3\n5\n"
    yield "one_field", b"7\n"
    yield "empty_field", b"1,,3\n"
    yield "text_fields", b" 2.5 ,abc,1e2\n"
    yield "empty", b""
    yield "negative", b"-5,-1,-2\n-3,-4,-6\n"
    yield "crlf", b"1,2,3\r\n4,5,6\r\n"
    yield "specials", b"nan,inf,-inf\n1e308,1e309,-1e309\n0x1p3,1e-320,.5e+2\n"
    yield "ten_fields", b"1,2,3,4,5,6,7,8,9,10\n"
    yield "only_commas", b",,,,,,\n,\n"
    yield "nul_inside", b"1,2\x003,4\n5,6,7\n"
    yield "header_time_first", b"t,x,y,z\n0,1,2,3\n0.5,4,5,6\n"
    yield "header_drone_log", b"Time [msec],x [m],y [m],z [m]\r\n0,1,2,3\r\n20,4,5,6\r\n"
    yield "header_pandas_index", b",x,y,z\n0,1,,3\n1,4,5,6\n"
    yield "header_capture", b"Frame,Time,LASI:X,LASI:Y,LASI:Z,RASI:X\n,s,mm,mm,mm,mm\n1,0,1,2,3,4\n2,0.01,5,6,7,8\n"
    yield "header_values", b"x;y;z;speed;label\n1,5;2;3;9;a\n4;5;6;;b\n"
    yield "header_names", b"\xef\xbb\xbfa\tb\tc\tup\ttime\n1\t2\t3\t4\t5\n"
    yield "header_short_line", b"pos_x,pos_y,pos_z\n1,2,3\n4\n"
    yield "header_iso_times", b"time;x;y;z\n2026-03-01T12:00:00Z;1;2;3\n2026-03-01 12:00:00,5+01:00;4;5;6\n"
    yield "header_geodetic", b"t,lat,lon,ele\n0,52.5,13.4,34\n1,,13.4,34\n2,91,13,0\n"


def long_form_files():
    with open(SAMPLE_SHOW, "rb") as sample:
        yield "drone_show", b"".join(sample.readlines()[:SAMPLE_LINES])
    yield "mocap_semicolons", b"time;Marker;z;x;y;extra\r\n0;b;3;1,5;2;q\r\n0;a;0;0;0;q\r\n\r\n0,5;b;4;2;2;q\r\n"
    yield "value_columns", b"drone,x,y,z,Battery,mode,rssi,\na,0,0,0,98.5,hover,-40,\nb,1,1,1,77,hover,-41,\n"
    yield "byte_order_mark", b"\xef\xbb\xbfid\tx\ty\tz\ra\t1\t2\t3\r"
    yield "quoted", b'"id","x","y","z","k;v"\n"a,b""c","1.5"," -2 ",3,"4"\n"a,b""c",2,2,2,5\n'
    yield "quote_open", b'id,x,y,z\n"a,1,2,3\n'
    yield "time_back", b"id,t,x,y,z\na,2,0,0,0\na,1,0,0,0\n"
    yield "control_bytes", b"id,x,y,z\na\x1b[2J,1,2,\xff\n"


def many_path_files():
    """The many-path file fuzzer's form: a byte choosing the reader (0 GPX, 1 C3D, 2 TRC),
    then the file."""
    for name, data in gpx_files():
        yield "gpx_" + name, b"\x00" + data
    writer = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "paths", "c3d_writer.py")
    with tempfile.TemporaryDirectory() as folder:
        for processor in ("intel", "dec", "mips"):
            for floats in ([], ["--floats"]):
                path = os.path.join(folder, "capture.c3d")
                subprocess.run([sys.executable, writer, path, "--processor", processor, "--frames", "8"] + floats,
                               check=True)
                with open(path, "rb") as f:
                    yield "c3d_%s%s" % (processor, "_floats" if floats else ""), b"\x01" + f.read()
    yield "trc", (b"\x02PathFileType\t4\t(X/Y/Z)\tf.trc\r\nNumFrames\tNumMarkers\tUnits\r\n2\t2\tmm\r\n"
                  b"Frame#\tTime\tA\t\t\tB\r\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\r\n\r\n"
                  b"1\t0\t1\t2\t3\t4\t5\t6\r\n2\t0.01\t\t\t\t4\t5\t7\r\n")


def gpx_files():
    point = '<trkpt lat="47.6%d" lon="-122.3%d"><ele>%d</ele><time>2026-07-01T10:00:0%dZ</time></trkpt>'
    points = "".join(point % (row, row, 50 + row, row) for row in range(4))
    yield "track_and_route", ('<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" '
                              'xmlns="http://www.topografix.com/GPX/1/1">\n<trk><name>walk</name><trkseg>%s</trkseg>'
                              '<trkseg>%s</trkseg></trk>\n<rte><rtept lat="1" lon="2"/></rte>\n</gpx>\n'
                              % (points, points)).encode()
    yield "prefixed_1_0", (b'<gpx:gpx xmlns:gpx="http://www.topografix.com/GPX/1/0" version="1.0"><gpx:trk>'
                           b'<gpx:trkseg><gpx:trkpt lat="10" lon="20"><gpx:time>2026-07-01T12:00:00+02:00</gpx:time>'
                           b'</gpx:trkpt></gpx:trkseg></gpx:trk></gpx:gpx>')
    yield "entities", (b'<?xml version="1.0"?><!DOCTYPE gpx [<!ENTITY a "aaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>'
                       b'<gpx><trk><name>&b;</name><trkseg><trkpt lat="1" lon="1"/></trkseg></trk></gpx>')
    yield "not_gpx", b'<?xml version="1.0"?>\n<kml>\n</kml>\n'


def fields():
    texts = ["-12.5", " 3e2 ", "3.2000", "0", "-0", "+.5", "5.", "1e", "1e+", ".e5", "1e308", "1e309", "-1e-320",
             "4.9e-324", "2.2250738585072011e-308", "1.7976931348623157e308", "9007199254740993",
             "123456789012345678901234", "0.000000000000000000000000001", "0x1p3", "0X1.8P+1", "nan", "-NaN(12)",
             "inf", "-Infinity", "12abc", " \t\v 7", "1,5", "99999999999999999e-5"]
    for number, text in enumerate(texts):
        yield "field%02d" % number, text.encode()


def oscquery_inputs():
    """The OSCQuery server fuzzer's form: the handler (0 request, 1 text frame, 2 binary
    frame), the status text's length, the text, then the request or frame."""
    def framed(handler, text, rest):
        return bytes([handler, len(text)]) + text + rest

    requests = [b"GET / HTTP/1.1\r\nHost: 127.0.0.1:12347\r\n\r\n",
                b"GET /pathorb/row?VALUE HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: null\r\n\r\n",
                b"GET /?HOST_INFO HTTP/1.0\r\n\r\n",
                b"HEAD /pathorb/loop HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://elsewhere.example\r\n\r\n",
                b"POST /pathorb HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc",
                b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                b"Origin: http://127.0.0.1:12347\r\n\r\n"]
    for number, request in enumerate(requests):
        yield "request%02d" % number, framed(0, b"path.csv", request)
    for number, text in enumerate([b'{"COMMAND": "LISTEN", "DATA": "/pathorb/row"}',
                                   b'{"COMMAND": "IGNORE", "DATA": "/pathorb/row"}',
                                   b'{"COMMAND": "LISTEN", "DATA": "/pathorb/file"}', b'[1, 2]']):
        yield "text%02d" % number, framed(1, b"caf\xe9.csv", text)
    yield "binary00", framed(2, b"", osc_message("/pathorb/seek", 5))
    yield "binary01", framed(2, b"", osc_bundle(osc_message("/pathorb/load", "path.csv")))


def streams():
    """The stream fuzzer's form: one byte (framing: 0 size, 1 SLIP, 2 automatic, in its
    low two bits; the bytes a read, in the rest), then the stream."""
    def sized(packet):
        return struct.pack(">i", len(packet)) + packet

    def slip(packet):
        return b"\xc0" + packet.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc") + b"\xc0"

    packets = [packet for _, packet in datagrams() if len(packet) < 4096][:12]
    packets.append(osc_message("/pathorb/append/blob", 3, ("b", struct.pack(">i", 12) + struct.pack("<3f", -2.0, 6.84375, 1.0))))
    for number, packet in enumerate(packets):
        yield "size%02d" % number, bytes([0 | (7 << 2)]) + sized(packet) + sized(packet)
        yield "slip%02d" % number, bytes([1 | (1 << 2)]) + slip(packet) + b"\xc0" + slip(packet)
        yield "auto%02d" % number, bytes([2]) + (slip(packet) if number % 2 else sized(packet))
    yield "size_too_long", bytes([0]) + struct.pack(">i", 1 << 20)
    yield "size_cut_short", bytes([2 | (3 << 2)]) + sized(osc_message("/pathorb/ping"))[:-3]


def timecode_inputs():
    """The timecode fuzzer's form: messages, each a length byte (its length less one, of
    16) and its bytes; or a timecode's text."""
    def messages(*each):
        return b"".join(bytes([len(message) - 1]) + message for message in each)

    quarters = [bytes([0xF1, piece << 4 | nibble]) for piece, nibble in enumerate([4, 0, 3, 0, 2, 0, 1, 1 << 1])]
    yield "forward", messages(*quarters, *quarters)
    yield "reverse", messages(*reversed(quarters), *reversed(quarters))
    yield "full", messages(bytes([0xF0, 0x7F, 0x7F, 0x01, 0x01, 2 << 5 | 1, 10, 0, 2, 0xF7]), *quarters)
    for number, text in enumerate([b"01:00:00:00", b"00:10:00;02", b"23:59:59.29"]):
        yield "text%02d" % number, text


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    osc_dir, point_dir, field_dir, long_form_dir, oscquery_dir, many_path_dir, stream_dir, timecode_dir = sys.argv[1:9]
    for folder in (osc_dir, point_dir, field_dir, long_form_dir, oscquery_dir, many_path_dir, stream_dir, timecode_dir):
        os.makedirs(folder, exist_ok=True)
    for name, data in many_path_files():
        write(many_path_dir, name, data)
    for name, data in streams():
        write(stream_dir, name, data)
    for name, data in timecode_inputs():
        write(timecode_dir, name, data)
    for name, data in oscquery_inputs():
        write(oscquery_dir, name, data)
    for name, data in long_form_files():
        write(long_form_dir, name, data)
    for name, data in fields():
        write(field_dir, name, data)
    for name, data in datagrams():
        write(osc_dir, name, data)
    # The numbers behind each file, read from the end, each in little-endian order: the
    # start row 2, the rate 30, one load, and frames with no Goto and zero readings.
    run = b"\x00" + struct.pack("<d", 30.0) + struct.pack("<i", 2)
    numbers = bytes(POINT_FILE_NUMBER_BYTES - len(run)) + run
    for name, data in point_files():
        write(point_dir, name, data + numbers)


if __name__ == "__main__":
    main()
