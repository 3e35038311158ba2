// The host's Windows build under Wine: folvento-serve.exe answering over
// Winsock, and FolventoPDF.exe registering in Wine's registry and reporting
// in a message box on the test display (tools/with-display.sh).
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { makeWinePrefix } from "../lib/wine.mjs";

const run = promisify(execFile);
const root = new URL("../..", import.meta.url).pathname;
const bin = path.join(process.env.FOLVENTO_WINDOWS_BUILD_DIR ?? path.join(root, "build-windows"), "bin");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const work = mkdtempSync(path.join(tmpdir(), "folvento-wine-"));
let prefix;
let wineEnv;
before(async () => {
  prefix = await makeWinePrefix(path.join(work, "prefix"));
  wineEnv = prefix.env;
});
after(async () => {
  await prefix?.stop();
  rmSync(work, { recursive: true, force: true });
});

const windowsPath = (unixPath) => prefix.windowsPath(unixPath);

async function startServe(startFile) {
  const child = spawn("wine", [path.join(bin, "folvento-serve.exe"), ...(startFile ? [startFile] : [])], {
    env: wineEnv,
    stdio: ["pipe", "pipe", "pipe"],
  });
  const exited = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("folvento-serve.exe printed no URL")), 60000);
    createInterface({ input: child.stdout }).once("line", (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
    child.once("exit", (code) => reject(new Error(`folvento-serve.exe ended (${code})`)));
  });
  return { url, exited, child };
}

describe("folvento-serve.exe under Wine", () => {
  const pdf = "%PDF-1.4\n" + "0123456789".repeat(100) + "\n%%EOF\n";
  let server;
  before(async () => {
    const unixPath = path.join(work, "Informe año € 中.pdf");
    writeFileSync(unixPath, pdf);
    server = await startServe(await windowsPath(unixPath));
  });
  after(() => server?.child.kill());

  test("serves the tree, the start file's name from a UTF-16 command line, and ranges of it", async () => {
    assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{48}\/$/);
    const page = await fetch(server.url);
    assert.equal(page.status, 200);
    assert.equal(page.headers.get("content-type"), "text/html; charset=utf-8");
    assert.equal(page.headers.get("cache-control"), "no-store");
    assert.match(page.headers.get("content-security-policy"), /^default-src 'self'/);
    assert.match(await page.text(), /<html lang="es"/);

    const library = await fetch(new URL("vendor/pdf-lib.min.js", server.url));
    assert.equal(library.status, 200);
    assert.ok((await library.arrayBuffer()).byteLength > 100000);

    assert.equal(await (await fetch(new URL("estado", server.url))).text(), "Informe año € 中.pdf");

    const range = await fetch(new URL("documento", server.url), { headers: { Range: "bytes=9-18" } });
    assert.equal(range.status, 206);
    assert.equal(range.headers.get("content-range"), `bytes 9-18/${pdf.length}`);
    assert.equal(await range.text(), "0123456789");
  });

  test("refuses other tokens and unserved names", async () => {
    const origin = new URL(server.url).origin;
    assert.equal((await fetch(`${origin}/${"f".repeat(48)}/`)).status, 404);
    assert.equal((await fetch(new URL("vendor/pdfjs.LICENSE.txt", server.url))).status, 404);
    assert.equal((await fetch(new URL("../etc/passwd", server.url))).status, 404);
  });

  test("a close request from the page's origin ends the run", async () => {
    const origin = new URL(server.url).origin;
    const foreign = await fetch(new URL("cerrar", server.url), { method: "POST", headers: { Origin: "http://example.org" } });
    assert.equal(foreign.status, 405);
    const answer = await fetch(new URL("cerrar", server.url), { method: "POST", headers: { Origin: origin } });
    assert.equal(answer.status, 204);
    assert.equal(await server.exited, 0);
  });
});

async function messageBoxWindow(timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--name", "^Folvento PDF$"]);
      const found = stdout.split("\n").filter(Boolean);
      if (found.length > 0) return found[0];
    } catch {
      // nothing yet
    }
    if (Date.now() > end) throw new Error("no message box appeared");
    await sleep(200);
  }
}

// Read from the root window: ImageMagick cannot grab Wine's windows by id.
// xwininfo gives the absolute position (xdotool's is off by the frame).
async function readWindowText(windowId) {
  const picture = path.join(work, `box-${windowId}.png`);
  const { stdout: shape } = await run("xwininfo", ["-id", windowId]);
  const field = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(shape)[1]);
  const crop = `${field("Width")}x${field("Height")}+${field("Absolute upper-left X")}+${field("Absolute upper-left Y")}`;
  await run("import", ["-window", "root", "-crop", crop, "-resize", "200%", picture]);
  const { stdout } = await run("tesseract", [picture, "-", "-l", "spa"]);
  return stdout.replace(/\s+/g, " ");
}

// Runs FolventoPDF.exe, reads its message box until it shows `expected` (a
// new box may not be drawn yet), presses its button and returns the box's
// text with the exit code.
async function runWithMessageBox(args, expected, program = path.join(bin, "FolventoPDF.exe")) {
  const child = spawn("wine", [program, ...args], { env: wineEnv, stdio: "ignore" });
  const exited = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  const box = await messageBoxWindow();
  let text = "";
  for (const end = Date.now() + 15000; !expected.test(text) && Date.now() < end; await sleep(300)) {
    text = await readWindowText(box);
  }
  await run("xdotool", ["windowactivate", "--sync", box]).catch(() => {});
  await run("xdotool", ["key", "Return"]);
  return { text, code: await exited };
}

const OPEN_WITH_KEY = "HKCU\\Software\\Classes\\Applications\\FolventoPDF.exe";
const registryValues = () => prefix.registryTree(OPEN_WITH_KEY);

describe("FolventoPDF.exe under Wine", { skip: !process.env.DISPLAY && "needs the test display" }, () => {
  test("--registrar writes the Open-with key, --quitar removes it, each confirmed in a message box", async () => {
    const added = await runWithMessageBox(["--registrar"], /registrado para tu usuario/);
    assert.equal(added.code, 0);
    assert.match(added.text, /Folvento PDF está registrado para tu usuario/);
    const values = await registryValues();
    const exe = await windowsPath(path.join(bin, "FolventoPDF.exe"));
    const key = (name) => values[`HKEY_CURRENT_USER\\Software\\Classes\\Applications\\FolventoPDF.exe${name}`];
    assert.deepEqual(key("").FriendlyAppName, ["REG_SZ", "Folvento PDF"]);
    assert.equal(key("\\SupportedTypes")[".pdf"]?.[0], "REG_SZ");
    assert.deepEqual(key("\\shell\\open\\command")["(Default)"], ["REG_SZ", `"${exe}" "%1"`]);

    const removed = await runWithMessageBox(["--quitar"], /retirado el registro/);
    assert.equal(removed.code, 0);
    assert.match(removed.text, /Se ha retirado el registro de Folvento PDF/);
    assert.equal(await registryValues(), null);
  });

  test("a missing start file and the missing browser view are reported in the box", async () => {
    const missing = await runWithMessageBox([await windowsPath(path.join(work, "no-existe.pdf"))], /abrir el PDF/);
    assert.equal(missing.code, 1);
    assert.match(missing.text, /No se pudo abrir el PDF/);

    const unix = path.join(work, "bueno.pdf");
    writeFileSync(unix, "%PDF-1.4\n%%EOF\n");
    const pdf = await windowsPath(unix);
    // The SDK's real loader sits beside the program; Wine has no runtime for it.
    const noRuntime = await runWithMessageBox([pdf], /Falta Microsoft Edge/);
    assert.equal(noRuntime.code, 1);
    assert.match(noRuntime.text, /Falta Microsoft Edge WebView2 Runtime/);
    // A program copied without its loader says the same.
    const alone = path.join(work, "solo");
    mkdirSync(alone);
    copyFileSync(path.join(bin, "FolventoPDF.exe"), path.join(alone, "FolventoPDF.exe"));
    const noLoader = await runWithMessageBox([pdf], /Falta Microsoft Edge/, path.join(alone, "FolventoPDF.exe"));
    assert.equal(noLoader.code, 1);
    assert.match(noLoader.text, /Falta Microsoft Edge WebView2 Runtime/);
    // Nothing was written for a view that never opened.
    const users = path.join(wineEnv.WINEPREFIX, "drive_c", "users");
    for (const user of readdirSync(users)) {
      assert.equal(existsSync(path.join(users, user, "AppData", "Local", "FolventoPDF", "WebView2")), false, user);
    }
  });
});
