// OSC 1.0 messages as bytes, written apart from the programs' own codec: i, f, s, T, F.

function padded(buffer) {
  const size = Math.ceil((buffer.length + 1) / 4) * 4;
  const out = Buffer.alloc(size);
  buffer.copy(out);
  return out;
}

const oscString = (text) => padded(Buffer.from(text, "utf8"));

// args: numbers (whole ones as i unless asFloat), strings, booleans, {f: n} for a float, or
// {latin1: text} for a string of the bytes text's characters number (no UTF-8).
export function encodeMessage(address, args = []) {
  let tags = ",";
  const parts = [];
  for (const arg of args) {
    if (typeof arg === "boolean") {
      tags += arg ? "T" : "F";
    } else if (typeof arg === "string") {
      tags += "s";
      parts.push(oscString(arg));
    } else if (typeof arg === "object" && "latin1" in arg) {
      tags += "s";
      parts.push(padded(Buffer.from(arg.latin1, "latin1")));
    } else if (typeof arg === "object" && "f" in arg) {
      tags += "f";
      const b = Buffer.alloc(4);
      b.writeFloatBE(arg.f);
      parts.push(b);
    } else if (Number.isInteger(arg)) {
      tags += "i";
      const b = Buffer.alloc(4);
      b.writeInt32BE(arg);
      parts.push(b);
    } else {
      tags += "f";
      const b = Buffer.alloc(4);
      b.writeFloatBE(arg);
      parts.push(b);
    }
  }
  return Buffer.concat([oscString(address), oscString(tags), ...parts]);
}

// [address, [args]] of a bare message; throws on anything else.
export function decodeMessage(data) {
  let offset = 0;
  const readString = () => {
    const end = data.indexOf(0, offset);
    if (end < 0) throw new Error("unterminated string");
    const text = data.toString("utf8", offset, end);
    offset = (end + 4) & ~3;
    return text;
  };
  const address = readString();
  const tags = readString();
  if (!tags.startsWith(",")) throw new Error("no type tags");
  const args = [];
  for (const tag of tags.slice(1)) {
    if (tag === "i") { args.push(data.readInt32BE(offset)); offset += 4; }
    else if (tag === "f") { args.push(data.readFloatBE(offset)); offset += 4; }
    else if (tag === "s") args.push(readString());
    else if (tag === "T") args.push(true);
    else if (tag === "F") args.push(false);
    else throw new Error("unexpected tag " + tag);
  }
  if (offset !== data.length) throw new Error("trailing bytes");
  return [address, args];
}
