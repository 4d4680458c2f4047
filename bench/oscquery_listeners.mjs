// N WebSocket clients of pathorb's OSCQuery server, each LISTENing to the row and the
// state, counting the values that arrive. Prints {"started": N} at once, {"open": N} once
// all are connected and {"values": count} when standard input closes. Usage: node oscquery_listeners.mjs URL N
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

// The ws package the OSCQuery tests install (tests/oscquery/package.json).
const here = path.dirname(fileURLToPath(import.meta.url));
const WebSocket = createRequire(path.join(here, "..", "tests", "oscquery", "package.json"))("ws");

const [url, count] = [process.argv[2], Number(process.argv[3])];
let values = 0;
let open = 0;
const sockets = [];
// Started before the program, so that node's own start costs no measured frame: each
// client tries again until the server listens.
function connect(index) {
  const socket = new WebSocket(url);
  let opened = false;
  socket.on("open", () => {
    opened = true;
    for (const data of ["/pathorb/row", "/pathorb/state"]) socket.send(JSON.stringify({ COMMAND: "LISTEN", DATA: data }));
    if (++open === count) process.stdout.write(JSON.stringify({ open }) + "\n");
  });
  socket.on("message", (data, isBinary) => { if (isBinary) values++; });
  socket.on("error", () => { if (!opened) setTimeout(() => connect(index), 20); });
  sockets[index] = socket;
}
for (let index = 0; index < count; index++) connect(index);
process.stdout.write(JSON.stringify({ started: count }) + "\n");
process.stdin.resume();
process.stdin.on("end", () => {
  process.stdout.write(JSON.stringify({ values }) + "\n");
  for (const socket of sockets) socket.terminate();
  process.exit(0);
});
