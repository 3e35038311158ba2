// A document reached by a link: the host functions exist here too, and the
// window refuses to leave its origin.
const report = (label, value) => smokeReport(`${label}=${value}`);
const params = new URLSearchParams(location.search);

await report("second", [typeof smokeEcho, typeof smokeReport, typeof smokeDone].join());
await report("second-right", await smokeEcho("hola").then(String, (reason) => `rejected ${reason}`));
location.href = `${params.get("otro")}/fuera.html`;
await new Promise((resolve) => setTimeout(resolve, 1500));
location.href = "file:///etc/hostname";
await new Promise((resolve) => setTimeout(resolve, 500));
await report("stayed", location.pathname);
await smokeDone();
