// What lies over the page canvas: the text layer, search matches, links.
export function connectPageLayers() {
  return { lay() {}, fill() {}, clear() {}, showMatches() {} };
}
