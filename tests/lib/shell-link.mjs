// Reads a Windows shortcut (.lnk, the Shell Link format) as the Start menu
// does: the target's local path, the working folder, the arguments and the
// icon's location, for tests that check what an installer made.
import { readFileSync } from "node:fs";

const HEADER_SIZE = 0x4c;
const flags = {
  targetIdList: 1 << 0,
  linkInfo: 1 << 1,
  name: 1 << 2,
  relativePath: 1 << 3,
  workingDir: 1 << 4,
  arguments: 1 << 5,
  iconLocation: 1 << 6,
  unicode: 1 << 7,
};

function nullTerminated(bytes, start) {
  const end = bytes.indexOf(0, start);
  return bytes.toString("latin1", start, end < 0 ? bytes.length : end);
}

function readShellLink(file) {
  const bytes = readFileSync(file);
  if (bytes.length < HEADER_SIZE || bytes.readUInt32LE(0) !== HEADER_SIZE) throw new Error(`${file}: not a shortcut`);
  const linkFlags = bytes.readUInt32LE(0x14);
  const link = { iconIndex: bytes.readInt32LE(0x38) };
  let offset = HEADER_SIZE;
  if (linkFlags & flags.targetIdList) offset += 2 + bytes.readUInt16LE(offset);
  if (linkFlags & flags.linkInfo) {
    const info = offset;
    // VolumeIDAndLocalBasePath: the target as a local path, then a suffix.
    if (bytes.readUInt32LE(info + 8) & 1) {
      link.target = nullTerminated(bytes, info + bytes.readUInt32LE(info + 16)) + nullTerminated(bytes, info + bytes.readUInt32LE(info + 24));
    }
    offset += bytes.readUInt32LE(info);
  }
  const wide = Boolean(linkFlags & flags.unicode);
  for (const field of ["name", "relativePath", "workingDir", "arguments", "iconLocation"]) {
    if (!(linkFlags & flags[field])) continue;
    const count = bytes.readUInt16LE(offset);
    offset += 2;
    const length = wide ? count * 2 : count;
    // Wine counts a terminating null into the length; Windows does not.
    link[field] = bytes.toString(wide ? "utf16le" : "latin1", offset, offset + length).replace(/\0+$/, "");
    offset += length;
  }
  return link;
}

export { readShellLink };
