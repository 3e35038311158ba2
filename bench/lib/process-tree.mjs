// A process and all its descendants, read from /proc.
import { readFileSync, readdirSync } from "node:fs";

// pid → { parent, cpuTicks } for every process readable now.
function processTable() {
  const table = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      table.set(Number(entry), { parent: Number(fields[1]), cpuTicks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

function treeIn(table, pid) {
  const tree = [pid];
  for (let i = 0; i < tree.length; i++) for (const [child, { parent }] of table) if (parent === tree[i]) tree.push(child);
  return tree;
}

export function processTree(pid) {
  return treeIn(processTable(), pid);
}

// User and system time of the whole tree, in clock ticks.
export function treeCpuTicks(pid) {
  const table = processTable();
  return treeIn(table, pid).reduce((sum, member) => sum + (table.get(member)?.cpuTicks ?? 0), 0);
}
