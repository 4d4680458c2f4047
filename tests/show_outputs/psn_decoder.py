"""A PosiStageNet 2 decoder of the tests' own, written from the protocol's description
(not from the program's encoder): every part is a chunk, a little-endian 32-bit header
(bits 0-15 its id, 16-30 its data's length, bit 31 set when that data is sub-chunks)
before its data.

  data packet 0x6755: packet header 0x0000, tracker list 0x0001 of trackers (chunk id:
                      the tracker's id) holding position 0x0000 and speed 0x0001 (three
                      little-endian floats each)
  info packet 0x6756: packet header 0x0000, system name 0x0001 (bytes), tracker list
                      0x0002 of trackers holding name 0x0000 (bytes)
  packet header:      timestamp (u64 microseconds), version high, version low, frame id,
                      packets in the frame (u8 each)
"""
import struct

DATA_PACKET = 0x6755
INFO_PACKET = 0x6756


def chunks(data, begin=0, end=None):
    """(id, has_subchunks, data bytes) of each chunk from begin to end; raises ValueError
    when a chunk's length runs past its parent's end."""
    end = len(data) if end is None else end
    found = []
    while begin < end:
        if begin + 4 > end:
            raise ValueError("a chunk header cut short")
        (word,) = struct.unpack_from("<I", data, begin)
        ident, length, sub = word & 0xFFFF, (word >> 16) & 0x7FFF, bool(word >> 31)
        start = begin + 4
        if start + length > end:
            raise ValueError("chunk 0x%04x runs past its parent" % ident)
        found.append((ident, sub, data[start:start + length]))
        begin = start + length
    return found


def header(payload):
    timestamp, high, low, frame, count = struct.unpack("<QBBBB", payload)
    return {"timestamp": timestamp, "version": (high, low), "frame": frame, "packets": count}


def decode(datagram):
    """A packet as a dict: kind ("data" or "info"), header, and trackers by id (data:
    position and speed as tuples; info: name), system (info)."""
    top = chunks(datagram)
    if len(top) != 1:
        raise ValueError("a packet is one chunk")
    ident, sub, body = top[0]
    if ident not in (DATA_PACKET, INFO_PACKET) or not sub:
        raise ValueError("not a PSN packet: 0x%04x" % ident)
    packet = {"kind": "data" if ident == DATA_PACKET else "info", "trackers": {}, "size": len(datagram)}
    list_id = 0x0001 if ident == DATA_PACKET else 0x0002
    for part, part_sub, payload in chunks(body):
        if part == 0x0000:
            packet["header"] = header(payload)
        elif ident == INFO_PACKET and part == 0x0001:
            packet["system"] = payload.decode()
        elif part == list_id and part_sub:
            for tracker, _, fields in chunks(payload):
                if tracker in packet["trackers"]:
                    raise ValueError("tracker %d twice in one packet" % tracker)
                entry = {}
                for field, _, value in chunks(fields):
                    if ident == DATA_PACKET and field in (0x0000, 0x0001):
                        entry["position" if field == 0 else "speed"] = struct.unpack("<fff", value)
                    elif ident == INFO_PACKET and field == 0x0000:
                        entry["name"] = value.decode()
                packet["trackers"][tracker] = entry
    if "header" not in packet:
        raise ValueError("no packet header")
    return packet


class Frames:
    """Gathers packets into whole frames: the packets of one kind and frame id, once as
    many arrived as their header counts."""

    def __init__(self):
        self.partial = {}

    def add(self, packet):
        """The whole frame (a list of packets) this packet completes, or None."""
        key = (packet["kind"], packet["header"]["frame"])
        gathered = self.partial.setdefault(key, [])
        if gathered and gathered[0]["header"]["timestamp"] != packet["header"]["timestamp"]:
            # A frame id come round again: the packets before were of an older frame.
            gathered.clear()
        gathered.append(packet)
        if len(gathered) == packet["header"]["packets"]:
            del self.partial[key]
            return gathered
        return None
