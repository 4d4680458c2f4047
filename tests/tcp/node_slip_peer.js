// A peer of OSC over TCP through node's osc package (npm): its TCPSocketPort, which
// frames with SLIP. Connects to PORT on loopback, sends each message given (osc.js's own
// form, with argument types) on that one connection, and prints what comes back on it as
// JSON lines [address, [values]] (a blob as its bytes) until it has as many as asked.
//
// Usage: node node_slip_peer.js PORT REPLIES MESSAGES_JSON
const osc = require("osc");

const HANG_GUARD_MS = 60000;

const [port, wanted, messages] = process.argv.slice(2);
let replies = Number(wanted);
const tcp = new osc.TCPSocketPort({address: "127.0.0.1", port: Number(port), metadata: true});

function plain(arg) {
    return arg.type === "b" ? Array.from(arg.value) : arg.value;
}

tcp.on("message", (message) => {
    console.log(JSON.stringify([message.address, message.args.map(plain)]));
    if (--replies <= 0) process.exit(0);
});
tcp.on("error", (error) => {
    console.error(String(error));
    process.exit(1);
});
tcp.on("ready", () => {
    for (const message of JSON.parse(messages)) {
        for (const arg of message.args) {
            if (arg.type === "b") arg.value = Uint8Array.from(arg.value);
        }
        tcp.send(message);
    }
});
tcp.open();
setTimeout(() => process.exit(1), HANG_GUARD_MS);
