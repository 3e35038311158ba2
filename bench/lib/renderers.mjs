// Chromium's renderer processes started by this benchmark, and their memory.
import { readFile, readdir } from "node:fs/promises";

// Processes under this one whose command line marks them as Chromium renderers.
export async function rendererPids() {
  const parents = new Map();
  const renderers = [];
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const statText = await readFile(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(statText.slice(statText.lastIndexOf(")") + 2).split(" ")[1]));
      if ((await readFile(`/proc/${entry}/cmdline`, "utf8")).includes("--type=renderer")) renderers.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const descends = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at) ?? 0) if (at === process.pid) return true;
    return false;
  };
  return renderers.filter(descends);
}

// A /proc/<pid>/status field in kB (VmRSS, VmHWM …).
export async function statusKb(pid, field) {
  const text = await readFile(`/proc/${pid}/status`, "utf8");
  return Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(text)[1]);
}
