// Drives the real viewer window on the test display (DISPLAY from
// tools/with-display.sh): start the program, find its window, screenshot,
// close it by the ways a user or page can.
import { execFile, spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readlinkSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { promisify } from "node:util";

const run = promisify(execFile);
export const buildDir = process.env.FOLVENTO_BUILD_DIR ?? new URL("../../build", import.meta.url).pathname;

// A run of the program with a HOME of its own (or the given one, which then
// stays for its owner to remove).
export function startProgram(args, { executable = "FolventoPDF", executablePath, home: givenHome, env: extraEnv = {}, cwd } = {}) {
  const home = givenHome ?? mkdtempSync(join(tmpdir(), "folvento-window-"));
  const child = spawn(executablePath ?? join(buildDir, "bin", executable), args, {
    env: {
      ...process.env,
      HOME: home,
      XDG_CACHE_HOME: join(home, "cache"),
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      LANG: "C.UTF-8",
      GSETTINGS_BACKEND: "memory",
      NO_AT_BRIDGE: "1",
      ...extraEnv,
    },
    stdio: ["ignore", "pipe", "pipe"],
    cwd,
  });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (chunk) => (stdout += chunk));
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return {
    child,
    home,
    exited,
    output: () => ({ stdout, stderr }),
    firstLine: async (timeoutMs = 20000) => {
      const end = Date.now() + timeoutMs;
      while (!stdout.includes("\n")) {
        if (Date.now() > end) throw new Error("no output line from the program");
        await sleep(50);
      }
      return stdout.split("\n")[0];
    },
    cleanup: () => {
      if (child.exitCode === null) child.kill("SIGKILL");
      // The browser view's helper process may write its caches for a moment after a kill.
      if (!givenHome) rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },
  };
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Visible top-level windows of a process with exactly this title.
export async function windowsOf(pid, title = "Folvento PDF") {
  try {
    const { stdout } = await run("xdotool", ["search", "--all", "--onlyvisible", "--pid", String(pid), "--name", `^${title}$`]);
    return stdout.split("\n").filter(Boolean);
  } catch {
    return [];  // xdotool exits 1 when nothing matches
  }
}

export async function waitForWindow(pid, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const found = await windowsOf(pid);
    if (found.length > 0) return found[0];
    if (Date.now() > end) throw new Error("the window did not appear");
    await sleep(100);
  }
}

// Client area position on the screen and size (xwininfo reports the
// absolute position; xdotool's is off by the frame on some managers).
export async function windowGeometry(windowId) {
  const { stdout } = await run("xwininfo", ["-id", windowId]);
  const field = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(stdout)[1]);
  return { X: field("Absolute upper-left X"), Y: field("Absolute upper-left Y"), WIDTH: field("Width"), HEIGHT: field("Height") };
}

// The window's X properties, as a dock or task bar reads them.
export async function windowProperties(windowId) {
  const { stdout: wmClass } = await run("xprop", ["-id", windowId, "WM_CLASS"]);
  const { stdout: icon } = await run("xprop", ["-id", windowId, "-notype", "32c", "_NET_WM_ICON"], { maxBuffer: 64 * 1024 * 1024 });
  const numbers = (icon.split("=")[1] ?? "").split(",").map((n) => Number(n.trim())).filter(Number.isFinite);
  // _NET_WM_ICON: width, height, then width × height pixels, repeated per size.
  const sizes = [];
  for (let at = 0; at + 2 <= numbers.length; at += 2 + numbers[at] * numbers[at + 1]) sizes.push(`${numbers[at]}x${numbers[at + 1]}`);
  return { wmClass: wmClass.trim(), iconSizes: sizes };
}

// Outer size including the window manager's frame.
export async function frameExtents(windowId) {
  const { stdout } = await run("xprop", ["-id", windowId, "_NET_FRAME_EXTENTS"]);
  const numbers = stdout.match(/\d+/g)?.map(Number) ?? [0, 0, 0, 0];
  const [left, right, top, bottom] = numbers;
  return { left, right, top, bottom };
}

// RGB pixels of a window, through ImageMagick.
export async function capture(windowId) {
  const { WIDTH: width, HEIGHT: height } = await windowGeometry(windowId);
  const { stdout } = await run("import", ["-window", windowId, "-depth", "8", "rgb:-"], {
    encoding: "buffer",
    maxBuffer: 64 * 1024 * 1024,
  });
  return { width, height, pixels: stdout };
}

export async function savePng(windowId, path) {
  await run("import", ["-window", windowId, path]);
}

export async function pressKeys(windowId, ...keys) {
  await run("xdotool", ["windowactivate", "--sync", windowId]);
  for (const key of keys) {
    await run("xdotool", ["key", "--clearmodifiers", key]);
    await sleep(150);
  }
}

export async function closeByWindowManager(windowId) {
  await run("wmctrl", ["-i", "-c", windowId]);
}

// TCP sockets listening that belong to the process.
export function listeningSocketsOf(pid) {
  const inodes = new Set();
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    try {
      const match = /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`));
      if (match) inodes.add(match[1]);
    } catch {
      // the descriptor closed while we looked
    }
  }
  const listening = [];
  for (const table of ["/proc/net/tcp", "/proc/net/tcp6"]) {
    for (const line of readFileSync(table, "utf8").split("\n").slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields[3] === "0A" && inodes.has(fields[9])) listening.push(fields[1]);
    }
  }
  return listening;
}

// Processes whose parent is pid (the browser view's helper processes).
export function childrenOf(pid) {
  const children = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (parent === pid) children.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return children;
}

export function processAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// What a window shows, read back with OCR (Debian's tesseract, Spanish model):
// enough to tell which message a message box carries.
export async function readWindowText(windowId) {
  const folder = mkdtempSync(join(tmpdir(), "folvento-ocr-"));
  try {
    const picture = join(folder, "window.png");
    // Enlarged: the dialog's small type reads far better at twice the size.
    await run("import", ["-window", windowId, "-resize", "200%", picture]);
    const { stdout } = await run("tesseract", [picture, "-", "-l", "spa"]);
    return stdout.replace(/\s+/g, " ");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The window's text once it matches (a new window may not be drawn yet).
export async function waitForWindowText(windowId, pattern, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const text = await readWindowText(windowId);
    if (pattern.test(text) || Date.now() > end) return text;
    await sleep(300);
  }
}

// Share of pixels in the lower part of the window (the sheet) that are white
// page paper and of those that are dark ink.
export function sheetInk({ width, height, pixels }) {
  let paper = 0;
  let ink = 0;
  const top = Math.floor(height * 0.3);
  for (let y = top; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 3;
      const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
      if (r > 245 && g > 245 && b > 245) paper++;
      else if (r < 60 && g < 60 && b < 60) ink++;
    }
  }
  const total = width * (height - top);
  return { paper: paper / total, ink: ink / total };
}

// The page is drawn once the sheet shows white paper with dark text on it.
export async function waitForPageShown(windowId, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const shown = sheetInk(await capture(windowId));
    if (shown.paper > 0.2 && shown.ink > 0.0005) return shown;
    if (Date.now() > end) throw new Error(`no page drawn: ${JSON.stringify(shown)}`);
    await sleep(250);
  }
}

// Events that FolventoPDF-test reports having dispatched on the page, one
// "event NAME DETAIL" line each: [{ name, detail }].
export function pageEvents(viewer, name) {
  const events = [];
  for (const line of viewer.output().stdout.split("\n")) {
    const match = /^event (\S+) (.*)$/.exec(line);
    if (match && (name === undefined || match[1] === name)) events.push({ name: match[1], detail: JSON.parse(match[2]) });
  }
  return events;
}

export async function waitForPageEvents(viewer, name, count, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const events = pageEvents(viewer, name);
    if (events.length >= count) return events;
    if (Date.now() > end) throw new Error(`${events.length} of ${count} "${name}" events: ${JSON.stringify(viewer.output())}`);
    await sleep(200);
  }
}

// The clipboard in one format, as another program pastes it; null when no
// program offers that format.
export async function readClipboard(target) {
  try {
    const { stdout } = await run("xclip", ["-o", "-selection", "clipboard", "-t", target], { timeout: 5000 });
    return stdout;
  } catch {
    return null;  // xclip exits 1: "target … not available"
  }
}

export async function waitForClipboard(target, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const text = await readClipboard(target);
    if (text !== null) return text;
    if (Date.now() > end) throw new Error(`nothing offers ${target} on the clipboard`);
    await sleep(250);
  }
}

// Presses at (x0, y0), moves in small steps to (x1, y1) and releases, as a
// hand would; drags need several motions to start and to be accepted.
// `beforeRelease` runs while the pointer rests on (x1, y1), still pressed.
export async function dragWithPointer(x0, y0, x1, y1, { beforeRelease } = {}) {
  const steps = 24;
  const args = ["mousemove", x0, y0, "sleep", 0.2, "mousedown", 1, "sleep", 0.2];
  for (let i = 1; i <= steps; i++) {
    args.push("mousemove", Math.round(x0 + ((x1 - x0) * i) / steps), Math.round(y0 + ((y1 - y0) * i) / steps), "sleep", 0.05);
  }
  args.push("sleep", 0.4, "mousemove", x1 + 1, y1, "sleep", 0.4);
  await run("xdotool", args.map(String));
  await beforeRelease?.();
  await run("xdotool", ["mouseup", "1"]);
}

// Drags a file from another program (the platform smoke test's drag source,
// a small window in the screen's top-left corner) to (x, y) on the screen.
// Returns what the source said of its drag: "begun", "accepted" once the
// window under the pointer takes it, "failed" if the drop was refused, and
// "ended". A gesture GTK never took as a drag (the synthetic press can be
// lost while the source settles) is made again.
export async function dropFileAt(path, x, y) {
  for (let attempt = 1; ; attempt++) {
    const said = await dragFromSource(path, x, y);
    if (said.includes("begun") || attempt === 3) return said;
  }
}

async function dragFromSource(path, x, y) {
  const source = spawn(join(buildDir, "bin", "platform_smoke"), ["--drag-source", pathToFileURL(path).href], {
    env: { ...process.env, GSETTINGS_BACKEND: "memory", NO_AT_BRIDGE: "1" },
    stdio: ["ignore", "pipe", "inherit"],
  });
  try {
    let output = "";
    source.stdout.on("data", (chunk) => (output += chunk));
    const end = Date.now() + 10000;
    let ready;
    while (!(ready = /ready (-?\d+) (-?\d+) (\d+) (\d+)/.exec(output))) {
      if (Date.now() > end || source.exitCode !== null) throw new Error(`the drag source did not show: ${output}`);
      await sleep(50);
    }
    const [left, top, width, height] = ready.slice(1).map(Number);
    const said = (line) => new RegExp(`^${line}$`, "m").test(output);
    const waitUntil = async (done) => {
      const until = Date.now() + 5000;
      while (!done() && source.exitCode === null && Date.now() < until) await sleep(50);
    };
    // As a hand waits for the pointer to show the drop is welcome: the
    // window answers only once its page has seen the drag.
    const accepted = () => waitUntil(() => said("accepted") || !said("begun"));
    await dragWithPointer(left + Math.floor(width / 2), top + Math.floor(height / 2), x, y, { beforeRelease: accepted });
    await waitUntil(() => said("ended"));
    return output.split("\n").slice(1).filter(Boolean);
  } finally {
    if (source.exitCode === null) source.kill("SIGTERM");
  }
}
