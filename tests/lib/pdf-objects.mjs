// Reads a PDF's objects with qpdf and checks that a rebuilt copy holds
// nothing but its pages and their page images.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);

// { trailer, objects: [{ id, dict, isStream }] } of `file`, as qpdf reads it.
async function pdfObjects(file) {
  const { stdout } = await run("qpdf", ["--json=2", "--json-key=qpdf", file], { maxBuffer: 256 * 1024 * 1024 });
  const entries = JSON.parse(stdout).qpdf[1];
  const objects = [];
  for (const [key, entry] of Object.entries(entries)) {
    if (!key.startsWith("obj:")) continue;
    const isStream = "stream" in entry;
    objects.push({ id: key.slice(4), dict: isStream ? entry.stream.dict : entry.value, isStream });
  }
  return { trailer: entries.trailer.value, objects };
}

// The file's objects uncompressed and its streams decoded, as one text, for
// searching names and phrases that compression would hide.
async function expandedText(file) {
  const { stdout } = await run("qpdf", ["--qdf", "--object-streams=disable", file, "-"], {
    encoding: "latin1",
    maxBuffer: 256 * 1024 * 1024,
  });
  return stdout;
}

// Decoded data of the stream object `id` ("5 0 R").
async function streamData(file, id) {
  const [number, generation] = id.split(" ");
  const { stdout } = await run("qpdf", [`--show-object=${number},${generation}`, "--filtered-stream-data", file], {
    encoding: "latin1",
    maxBuffer: 64 * 1024 * 1024,
  });
  return stdout;
}

// The operators of every page's content streams, each once.
async function pageContentOperators(file, { objects }) {
  const operators = new Set();
  for (const { dict } of objects) {
    if (dict?.["/Type"] !== "/Page") continue;
    const contents = [dict["/Contents"]].flat();
    for (const id of contents) {
      const text = await streamData(file, id);
      // Numbers and names are operands; whatever else is left is an operator.
      for (const token of text.split(/\s+/)) {
        if (token !== "" && !/^[-+.\d]/.test(token) && !token.startsWith("/")) operators.add(token);
      }
    }
  }
  return operators;
}

const isDict = (value) => value !== null && typeof value === "object" && !Array.isArray(value);
const keysOf = (dict) => Object.keys(dict).sort();

function extraKeys(dict, allowed) {
  return keysOf(dict).filter((key) => !allowed.includes(key));
}

// Everything in a parsed copy that is not part of "pages drawn from one JPEG
// image each": returns descriptions, empty when the copy is clean.
function foreignParts({ trailer, objects }) {
  const found = [];
  const note = (id, what) => found.push(`${id}: ${what}`);
  // Trailer (or cross-reference stream) entries of a file without document
  // information, identifier or encryption.
  const trailerKeys = ["/Filter", "/Index", "/Length", "/Prev", "/Root", "/Size", "/Type", "/W", "/DecodeParms"];
  for (const key of extraKeys(trailer, trailerKeys)) note("trailer", key);

  for (const { id, dict, isStream } of objects) {
    if (!isDict(dict)) {
      note(id, `a loose ${typeof dict}`);
      continue;
    }
    const type = dict["/Type"];
    if (type === "/Catalog") {
      for (const key of extraKeys(dict, ["/Pages", "/Type"])) note(id, `catalog ${key}`);
    } else if (type === "/Pages") {
      for (const key of extraKeys(dict, ["/Count", "/Kids", "/Type"])) note(id, `page tree ${key}`);
    } else if (type === "/Page") {
      for (const key of extraKeys(dict, ["/Contents", "/MediaBox", "/Parent", "/Resources", "/Type"])) note(id, `page ${key}`);
      const resources = dict["/Resources"];
      if (!isDict(resources)) note(id, "page resources not inline");
      else for (const key of extraKeys(resources, ["/XObject"])) note(id, `page resource ${key}`);
    } else if (type === "/XObject") {
      if (dict["/Subtype"] !== "/Image") note(id, `XObject ${dict["/Subtype"]}`);
      if (dict["/Filter"] !== "/DCTDecode") note(id, `image filter ${dict["/Filter"]}`);
      const imageKeys = ["/BitsPerComponent", "/ColorSpace", "/Filter", "/Height", "/Length", "/Subtype", "/Type", "/Width"];
      for (const key of extraKeys(dict, imageKeys)) note(id, `image ${key}`);
    } else if (type === "/ObjStm" || type === "/XRef") {
      // Containers of the writer: their contents are listed as objects themselves.
    } else if (isStream && type === undefined) {
      for (const key of extraKeys(dict, ["/Filter", "/Length"])) note(id, `content stream ${key}`);
    } else {
      note(id, `object of type ${type ?? "none"}: ${keysOf(dict).join(" ")}`);
    }
  }
  return found;
}

export { expandedText, foreignParts, pageContentOperators, pdfObjects, streamData };
