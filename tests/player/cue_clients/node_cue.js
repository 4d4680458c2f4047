// A show controller's cue through node's osc package (npm): sends each cue as a bundle
// time-tagged that many seconds ahead of now, from a port of its own, then prints what
// comes back there as JSON lines until it has as many replies as asked.
//
// Usage: node node_cue.js PORT REPLIES SECONDS:ADDRESS[:NUMBER] ...
// Prints first one line {"sent": [tag, ...]}: each tag as NTP seconds (a float), as are
// the time tags of what it receives.
const osc = require("osc");

const NTP_TO_UNIX_SECONDS = 2208988800;
const HANG_GUARD_MS = 60000;

const [port, wanted, ...cues] = process.argv.slice(2);
let replies = Number(wanted);
const udp = new osc.UDPPort({localAddress: "127.0.0.1", localPort: 0, remoteAddress: "127.0.0.1",
                             remotePort: Number(port), metadata: true});

// Time tags as NTP seconds, as liblo gives them.
function plain(arg) {
    return arg.type === "t" ? arg.value.raw[0] + arg.value.raw[1] / 4294967296 : arg.value;
}

udp.on("message", (message) => {
    console.log(JSON.stringify([message.address, message.args.map(plain)]));
    if (--replies <= 0) process.exit(0);
});
udp.on("ready", () => {
    const now = Date.now() / 1000;
    const tags = cues.map((cue) => {
        const [seconds, address, number] = cue.split(":");
        const timeTag = osc.timeTag(Number(seconds), now * 1000);
        const args = number === undefined ? [] : [{type: "f", value: Number(number)}];
        udp.send({timeTag, packets: [{address, args}]});
        return timeTag.raw[0] + timeTag.raw[1] / 4294967296;
    });
    console.log(JSON.stringify({sent: tags}));
    if (replies <= 0) process.exit(0);
});
udp.open();
setTimeout(() => process.exit(1), HANG_GUARD_MS);
