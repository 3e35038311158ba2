// Exercises the host bridge under the pages' content-security policy and
// reports each outcome to the host as "label=value".
const report = (label, value) => smokeReport(`${label}=${value}`);

const outcome = (promise) =>
  promise.then(
    (value) => `resolved:${JSON.stringify(value)}`,
    (reason) => `rejected:${typeof reason}:${reason instanceof Error ? `Error ${reason.message}` : reason}`,
  );

const place = (element, left, top) => {
  Object.assign(element.style, {
    position: "absolute", left: `${left}px`, top: `${top}px`, width: "200px", height: "80px",
    margin: "0", background: "#cde", font: "16px sans-serif",
  });
};

const centre = (element) => {
  const box = element.getBoundingClientRect();
  return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
};

const otherOrigin = new URLSearchParams(location.search).get("otro");
document.getElementById("next").href = `second.html?otro=${encodeURIComponent(otherOrigin)}`;

const source = document.getElementById("source");
const target = document.getElementById("target");
place(source, 100, 100);
place(target, 500, 100);
target.style.background = "#edc";

// The page's own drag and drop, which the host must leave alone.
window.addEventListener("dragover", (event) => event.preventDefault());
window.addEventListener("drop", (event) => event.preventDefault());
source.addEventListener("dragstart", (event) => event.dataTransfer.setData("text/plain", "arrastre interno"));
target.addEventListener("dragover", (event) => event.preventDefault());
target.addEventListener("drop", (event) => {
  event.preventDefault();
  report("internal", event.dataTransfer.getData("text/plain"));
});

window.addEventListener("smoke-event", (event) => {
  report("event", event.detail.name).then(() => document.getElementById("next").click());
});

document.title = "Título que la ventana no sigue";
await report("globals", [typeof smokeEcho, typeof smokeReport, typeof smokeDone].join());
await report("right", await outcome(smokeEcho("hola")));
await report("none", await outcome(smokeEcho()));
await report("two", await outcome(smokeEcho("a", "b")));
await report("number", await outcome(smokeEcho(5)));
await report("failure", await outcome(smokeEcho("fallo")));
await report("whole", await outcome(smokeEcho("QUJD\u0000!!\ud800!\udc00")));
await report("direct", await outcome(window.webkit.messageHandlers.smokeEcho.postMessage("sin lista")));
// Nothing a page does may stay in the browser: each lasting store is off or
// refuses (session storage lives only as long as the window).
const kept = [];
try {
  localStorage.setItem("rastro", "1");
  kept.push("localStorage");
} catch {}
document.cookie = "rastro=1; max-age=3600";
if (document.cookie.includes("rastro")) kept.push("cookie");
const database = await new Promise((resolve) => {
  try {
    const opening = indexedDB.open("rastro");
    opening.onsuccess = () => resolve("indexedDB");
    opening.onerror = () => resolve("");
  } catch {
    resolve("");
  }
});
if (database) kept.push(database);
await report("stored", kept.join(",") || "nothing");
await report("popup", String(window.open(`${otherOrigin}/ventana.html`) === null));
await report("ready", [...centre(source), ...centre(target)].join());
