// Peak memory of the browser this benchmark started, sampled while a job
// runs, and of a native command, read from the kernel's own account.
import { execFile } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { promisify } from "node:util";

import { processTree } from "./process-tree.mjs";

const run = promisify(execFile);

// The browser's processes: children of this one named like Chromium, and theirs.
function browserPids() {
  const roots = readdirSync("/proc").filter((entry) => {
    if (!/^\d+$/.test(entry)) return false;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      return parent === process.pid && /chrom/i.test(readFileSync(`/proc/${entry}/comm`, "utf8"));
    } catch {
      return false;
    }
  });
  return roots.flatMap((root) => processTree(Number(root)));
}

// PSS of the browser's process tree, in MiB.
export function browserPss() {
  let kib = 0;
  for (const pid of browserPids()) {
    try {
      kib += Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
    } catch {
      // gone meanwhile
    }
  }
  return kib / 1024;
}

// `job`'s wall time in seconds and the browser's peak PSS in MiB, sampled
// every `everyMs`.
export async function measured(job, everyMs = 100) {
  let peak = browserPss();
  const timer = setInterval(() => (peak = Math.max(peak, browserPss())), everyMs);
  const started = performance.now();
  try {
    await job();
  } finally {
    clearInterval(timer);
  }
  const seconds = (performance.now() - started) / 1000;
  return { seconds, peak: Math.max(peak, browserPss()) };
}

// Wall time (s) of a command and the largest peak RSS (MiB) among the
// processes it ran, read by a small Python parent from getrusage.
export async function measuredCommand(argv, { cwd } = {}) {
  const { stdout } = await run(
    "python3",
    [
      "-c",
      "import resource, subprocess, sys, time\n" +
        "t = time.perf_counter(); subprocess.run(sys.argv[1:], check=True)\n" +
        "print(time.perf_counter() - t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)",
      ...argv,
    ],
    { cwd, maxBuffer: 1 << 24 },
  );
  const [seconds, kib] = stdout.trim().split(/\s+/).map(Number);
  return { seconds, peak: kib / 1024 };
}
