// Drives a page in headless Chromium over its DevTools protocol (with node's ws), line by
// line for the tests. Usage: node page_driver.mjs DEVTOOLS_PORT
// Standard input, one JSON object a line: {"eval": "expression"} or {"shot": "file.png"}.
// Standard output, one a line: {"ready": true}, {"result": value}, {"saved": file} or
// {"error": text}.
import fs from "node:fs";
import readline from "node:readline";
import WebSocket from "ws";

const say = (object) => process.stdout.write(JSON.stringify(object) + "\n");
const port = process.argv[2];

async function pageSocketUrl() {
  for (;;) {
    try {
      const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      const page = targets.find((target) => target.type === "page");
      if (page) return page.webSocketDebuggerUrl;
    } catch (error) {
      // Not listening yet.
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const socket = new WebSocket(await pageSocketUrl());
let nextId = 1;
const waiting = new Map();
const call = (method, params = {}) =>
  new Promise((resolve) => {
    const id = nextId++;
    waiting.set(id, resolve);
    socket.send(JSON.stringify({ id, method, params }));
  });
socket.on("message", (data) => {
  const message = JSON.parse(data.toString());
  if (message.id && waiting.has(message.id)) {
    waiting.get(message.id)(message);
    waiting.delete(message.id);
  }
});
await new Promise((resolve) => socket.on("open", resolve));
say({ ready: true });

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
  const order = JSON.parse(line);
  if (order.eval !== undefined) {
    const answer = await call("Runtime.evaluate", { expression: order.eval, returnByValue: true, awaitPromise: true });
    if (answer.error || answer.result.exceptionDetails) say({ error: JSON.stringify(answer.error || answer.result.exceptionDetails) });
    else say({ result: answer.result.result.value === undefined ? null : answer.result.result.value });
  } else if (order.shot !== undefined) {
    const answer = await call("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(order.shot, Buffer.from(answer.result.data, "base64"));
    say({ saved: order.shot });
  }
}
socket.close();
