// A WebSocket client of pathorb's OSCQuery server, driven line by line for the tests.
// Usage: node ws_peer.mjs URL [ORIGIN]   (ORIGIN: the Origin header a browser would send)
// Standard input, one JSON object a line:
//   {"text": "..."}                      a text frame (LISTEN, IGNORE)
//   {"osc": ["/pathorb/seek", 5]}         a binary frame holding that OSC message
//   {"close": true}                       close and end
// Standard output, one JSON object a line:
//   {"open": true}  {"osc": [address, [args]], "at": ms}  {"text": "..."}  {"closed": code}
//   {"refused": status}  (the server answered the upgrade with that HTTP status)
import readline from "node:readline";
import WebSocket from "ws";
import { decodeMessage, encodeMessage } from "./osc_bytes.mjs";

const say = (object) => process.stdout.write(JSON.stringify(object) + "\n");
const socket = new WebSocket(process.argv[2], process.argv[3] ? { origin: process.argv[3] } : {});
socket.on("unexpected-response", (request, response) => {
  say({ refused: response.statusCode });
  process.exit(0);
});
socket.on("open", () => say({ open: true }));
socket.on("message", (data, isBinary) => {
  if (isBinary) say({ osc: decodeMessage(data), at: Date.now() });
  else say({ text: data.toString() });
});
socket.on("close", (code) => {
  say({ closed: code });
  process.exit(0);
});
socket.on("error", (error) => say({ error: String(error.message) }));

readline.createInterface({ input: process.stdin }).on("line", (line) => {
  const order = JSON.parse(line);
  if (order.text !== undefined) socket.send(order.text);
  if (order.osc !== undefined) socket.send(encodeMessage(order.osc[0], order.osc.slice(1)), { binary: true });
  if (order.close) socket.close();
});
