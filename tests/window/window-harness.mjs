// Drives the real viewer window on the test display (DISPLAY from
// tools/with-display.sh): start the program, find its window, screenshot,
// close it by the ways a user or page can.
import { execFile, spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readlinkSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);
export const buildDir = process.env.FOLVENTO_BUILD_DIR ?? new URL("../../build", import.meta.url).pathname;

// A run of the program with a HOME of its own (or the given one, which then
// stays for its owner to remove).
export function startProgram(args, { executable = "FolventoPDF", executablePath, home: givenHome } = {}) {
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
    },
    stdio: ["ignore", "pipe", "pipe"],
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
      if (!givenHome) rmSync(home, { recursive: true, force: true });
    },
  };
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Visible top-level windows of a process with exactly this title.
export async function windowsOf(pid, title = "Folvento PDF") {
  try {
    const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--pid", String(pid), "--name", `^${title}$`]);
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
