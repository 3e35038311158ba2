// Asset server beside nginx (one worker, sendfile, private config on a
// loopback port): req/s from wrk on the same files, interleaved rounds.
import { execFile, spawn } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { promisify } from "node:util";
import { randomBytes } from "node:crypto";

import { startServer } from "../../tests/lib/serve.mjs";

const run = promisify(execFile);
const DOCUMENT_BYTES = 100 * 1024 * 1024;
const RANGE_BYTES = 4096;

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Each request asks for another random 4 KiB range of the document.
function rangeScript(folder) {
  const script = join(folder, "ranges.lua");
  writeFileSync(
    script,
    `local size = ${DOCUMENT_BYTES}
math.randomseed(os.time())
request = function()
  local first = math.random(0, size - ${RANGE_BYTES} - 1)
  wrk.headers["Range"] = "bytes=" .. first .. "-" .. (first + ${RANGE_BYTES - 1})
  return wrk.format("GET")
end
`,
  );
  return script;
}

async function startNginx(folder, root) {
  const port = await freePort();
  const config = join(folder, "nginx.conf");
  writeFileSync(
    config,
    `worker_processes 1;
daemon off;
pid ${folder}/nginx.pid;
error_log ${folder}/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  keepalive_requests 1000000;
  client_body_temp_path ${folder}/body;
  proxy_temp_path ${folder}/proxy;
  fastcgi_temp_path ${folder}/fastcgi;
  uwsgi_temp_path ${folder}/uwsgi;
  scgi_temp_path ${folder}/scgi;
  types { application/javascript js; application/pdf pdf; }
  server {
    listen 127.0.0.1:${port};
    root ${root};
    # The same four headers the asset server sets, so both answers are alike.
    add_header Cache-Control no-store;
    add_header Referrer-Policy no-referrer;
    add_header X-Content-Type-Options nosniff;
    add_header Content-Security-Policy "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; connect-src 'self' blob:; worker-src 'self' blob:; img-src 'self' data: blob:; font-src 'self' data: blob:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";
  }
}
`,
  );
  const child = spawn("nginx", ["-c", config, "-p", folder], { stdio: "ignore" });
  for (let attempt = 0; attempt < 100; attempt++) {
    try {
      await run("curl", ["-sf", "-o", "/dev/null", `http://127.0.0.1:${port}/documento`]);
      break;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  return { base: `http://127.0.0.1:${port}/`, stop: () => child.kill("SIGTERM") };
}

async function wrk(url, connections, seconds, script) {
  const threads = Math.min(4, connections);
  const args = ["-t", String(threads), "-c", String(connections), "-d", `${seconds}s`];
  if (script) args.push("-s", script);
  const { stdout } = await run("wrk", [...args, url], { maxBuffer: 1 << 20 });
  const match = /Requests\/sec:\s+([\d.]+)/.exec(stdout);
  if (!match) throw new Error(`wrk printed no rate: ${stdout}`);
  if (/Non-2xx or 3xx responses/.test(stdout)) throw new Error(`wrk saw failures on ${url}: ${stdout}`);
  return Number(match[1]);
}

// Returns rows { what, ours: [req/s], anchor: [req/s] } over `rounds` interleaved rounds.
export async function serverRows(folder, { rounds, seconds, servedTree }) {
  const root = join(folder, "nginx-root");
  mkdirSync(root, { recursive: true });
  // nginx started as root serves as "nobody", which must reach the files.
  chmodSync(folder, 0o755);
  const documentPath = join(root, "documento");
  // Random bytes: nothing compresses or dedupes; the page cache holds it after the first round.
  const document = Buffer.allocUnsafe(DOCUMENT_BYTES);
  for (let at = 0; at < DOCUMENT_BYTES; at += 1 << 20) randomBytes(1 << 20).copy(document, at);
  writeFileSync(documentPath, document);
  const library = "vendor/pdf-worker.min.js";
  const small = "app.js";
  for (const file of [library, small]) {
    mkdirSync(join(root, file, ".."), { recursive: true });
    copyFileSync(join(servedTree, file), join(root, file));
  }
  const libraryBytes = readFileSync(join(root, library)).length;
  const script = rangeScript(folder);

  const ours = await startServer(documentPath);
  const nginx = await startNginx(folder, root);
  const cases = [
    { what: "Asset server, 4 KiB random ranges of a 100 MB document, 16 connections (req/s vs nginx)", path: "documento", connections: 16, script },
    { what: `Asset server, ${(libraryBytes / 1e6).toFixed(1)} MB library file, 16 connections (req/s vs nginx)`, path: library, connections: 16 },
    { what: "Asset server, small file, 64 connections (req/s vs nginx)", path: small, connections: 64 },
  ];
  const rows = cases.map((entry) => ({ what: entry.what, ours: [], anchor: [], unit: "req/s", higherIsBetter: true }));
  try {
    // Warm both (page cache, connections) before measuring.
    await wrk(ours.url + "documento", 16, 1, script);
    await wrk(nginx.base + "documento", 16, 1, script);
    for (let round = 0; round < rounds; round++) {
      for (const [index, entry] of cases.entries()) {
        const pair = [
          async () => rows[index].ours.push(await wrk(ours.url + entry.path, entry.connections, seconds, entry.script)),
          async () => rows[index].anchor.push(await wrk(nginx.base + entry.path, entry.connections, seconds, entry.script)),
        ];
        // Alternate who goes first, so drift does not favour one side.
        if (round % 2) pair.reverse();
        for (const step of pair) await step();
      }
    }
  } finally {
    nginx.stop();
    await ours.stop();
  }
  return rows;
}
